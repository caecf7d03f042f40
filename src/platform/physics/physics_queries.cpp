// Queries against the Bullet world: ray casts, overlaps and convex sweeps.

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_impl.h"

namespace qm {

using namespace physics_detail;

// ---- Queries -------------------------------------------------------------------------------
namespace {
// AllLayers is answered before the layer is read, so it also accepts a collider whose layer lies
// outside 0 to 31. For other masks the range test must come before the shift, which is undefined
// for a negative or too large count. Layer 3 gives 1 << 3 = 8, so it passes mask 12 and fails mask
// 4.
bool LayerPasses(const Collider* c, int mask) {
  if (mask == Physics::AllLayers) return true;
  int layer = c->gameObject()->layer();
  return layer >= 0 && layer < 32 && (mask & (1 << layer)) != 0;
}

// Gathers hits for RayCast in one of two modes: with all set each accepted hit is appended,
// otherwise hits holds at most the nearest one so far.
struct RayCallback final : btCollisionWorld::RayResultCallback {
  bool all = false;
  int layerMask = -1;
  const btCollisionObject* ignore = nullptr;
  btVector3 from, to;
  std::vector<PhysicsSubsystem::Impl::RayHitRaw> hits;

  bool needsCollision(btBroadphaseProxy* p) const override {
    if (!RayResultCallback::needsCollision(p)) return false;
    // With ignore left null this turns away no real object.
    return static_cast<btCollisionObject*>(p->m_clientObject) != ignore;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = PhysicsSubsystem::Impl::ColliderOf(r.m_collisionObject, child);
    // Returning the fraction unchanged leaves the ray at its present length, so a filtered
    // collider does not hide what lies behind it.
    if (!c || !LayerPasses(c, layerMask)) return m_closestHitFraction;
    btVector3 nrm = normalInWorldSpace ? r.m_hitNormalLocal
                                       : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    PhysicsSubsystem::Impl::RayHitRaw h{r.m_hitFraction, from.lerp(to, r.m_hitFraction), nrm.normalized(), c};
    m_collisionObject = r.m_collisionObject;
    if (all) {
      hits.push_back(h);
      // The fraction is not lowered here, so colliders further along the ray are still reported.
      return m_closestHitFraction;
    }
    if (hits.empty()) hits.push_back(h);
    else hits[0] = h;
    // Shortening the ray makes Bullet look only for nearer hits, which is why a later report may
    // overwrite hits[0].
    m_closestHitFraction = r.m_hitFraction;
    return m_closestHitFraction;
  }
};

// Writes into a map owned by Overlap, keyed by sequence number, so a collider touched at several
// points appears once. Both found and seqOf must be set before the test runs.
struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* self = nullptr;
  int layerMask = -1;
  std::map<std::uint64_t, Collider*>* found = nullptr;
  const std::unordered_map<const Object*, std::uint64_t>* seqOf = nullptr;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    // A positive distance means the shapes are still apart; exact touching, at 0, counts as
    // overlap.
    if (cp.getDistance() > 0.0f) return 0;
    // The probe can arrive on either side of the pair, so the object and its child index must both
    // come from the opposite side.
    bool firstIsSelf = w0->getCollisionObject() == self;
    const btCollisionObject* other = firstIsSelf ? w1->getCollisionObject() : w0->getCollisionObject();
    Collider* c = PhysicsSubsystem::Impl::ColliderOf(other, firstIsSelf ? index1 : index0);
    if (!c || !LayerPasses(c, layerMask)) return 0;
    auto it = seqOf->find(c);
    if (it != seqOf->end()) (*found)[it->second] = c;
    return 0;
  }
};
}  // namespace

std::vector<PhysicsSubsystem::Impl::RayHitRaw> PhysicsSubsystem::Impl::RayCast(
    const btVector3& from, const btVector3& to, int layerMask, bool triggers, bool all,
    const btCollisionObject* ignore) {
  RayCallback cb;
  cb.all = all;
  cb.layerMask = layerMask;
  cb.ignore = ignore;
  cb.from = from;
  cb.to = to;
  cb.m_collisionFilterGroup = kQueryGroup;
  cb.m_collisionFilterMask = kSolidGroups | (triggers ? kTriggerGroup : 0);
  world.rayTest(from, to, cb);
  // Bullet reports hits in no promised order: fractions 0.7, 0.2 become 0.2, 0.7. Equal fractions
  // keep the order they were reported in.
  if (all)
    std::stable_sort(cb.hits.begin(), cb.hits.end(), [](auto& a, auto& b) { return a.fraction < b.fraction; });
  // A member of a local is not moved implicitly, so without std::move the vector would be copied.
  return std::move(cb.hits);
}

// The probe lives only for this call and is not added to the world. It does not own the shape,
// which the caller must keep alive until the return.
std::vector<Collider*> PhysicsSubsystem::Impl::Overlap(btCollisionShape* shape, const btTransform& pose,
                                                        int layerMask, bool triggers) {
  btCollisionObject probe;
  probe.setCollisionShape(shape);
  probe.setWorldTransform(pose);
  std::map<std::uint64_t, Collider*> found;
  OverlapCallback cb;
  cb.self = &probe;
  cb.layerMask = layerMask;
  cb.found = &found;
  cb.seqOf = &seqOf;
  cb.m_collisionFilterGroup = kQueryGroup;
  cb.m_collisionFilterMask = kSolidGroups | (triggers ? kTriggerGroup : 0);
  world.contactTest(&probe, cb);
  std::vector<Collider*> out;
  // The map iterates by ascending sequence number, so the result order does not depend on the
  // order of contacts.
  for (auto& [s, c] : found) out.push_back(c);
  return out;
}

namespace {
struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
  const btCollisionObject* ignore;
  btVector3 motion;
  SweepCallback(const btVector3& a, const btVector3& b, const btCollisionObject* ig)
      : ClosestConvexResultCallback(a, b), ignore(ig), motion(b - a) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    if (!ClosestConvexResultCallback::needsCollision(p)) return false;
    auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
    // Objects without contact response do not stop a sweep, even when their group passes the
    // filter.
    return o != ignore && o->hasContactResponse();
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    btVector3 nrm = normalInWorldSpace ? r.m_hitNormalLocal
                                       : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Moving away from a surface already touched is no hit.
    if (nrm.dot(motion) > 0) return 1.0f;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};
}  // namespace

// The three outputs are written only when true is returned. The fraction is the share of the move
// done before the hit: 0.25 of a 4 unit move is 1 unit.
bool PhysicsSubsystem::Impl::Sweep(btConvexShape* shape, const btTransform& from, const btTransform& to,
                                   const btCollisionObject* ignore, float& fraction, btVector3& normal,
                                   btVector3& point) {
  SweepCallback cb(from.getOrigin(), to.getOrigin(), ignore);
  cb.m_collisionFilterGroup = kQueryGroup;
  cb.m_collisionFilterMask = kSolidGroups;
  world.convexSweepTest(shape, from, to, cb, 0.0f);
  if (!cb.hasHit()) return false;
  fraction = cb.m_closestHitFraction;
  normal = cb.m_hitNormalWorld.normalized();
  point = cb.m_hitPointWorld;
  return true;
}

}  // namespace qm
