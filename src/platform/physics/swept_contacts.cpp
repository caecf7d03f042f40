// Speculative contacts for compound bodies.
//
// Bullet's own continuous collision sweeps one sphere around the centre of mass, and only for
// bodies with a single convex shape; our bodies are always compounds, so a car at 100 km/h
// (0.56 m per step) met a thin wall only after its nose was already inside. Here, before the
// solver runs, every fast body sweeps each of its convex child shapes over the step's
// predicted motion. A hit becomes a contact point with a positive distance: the solver lets the
// two sides close that gap within the step and no more, so the body stops at the surface
// instead of sinking into it and being pushed back over several steps.
//
// A box that meets a flat face with its leading face or edge gets a point at each of the
// leading corners that reaches the same object along the motion, so the stop acts across the
// face (no spurious spin from a single arbitrary point), while a corner that would pass beside a
// narrow obstacle gets none.

#include <algorithm>

#include "platform/physics/physics_impl.h"

namespace qm {
namespace physics_detail {

namespace {

constexpr btScalar kSweepBackoff = 0.05f;  // m

// Closest hit of a swept child against everything it can touch: not itself, not parts of its
// own body, not triggers, not what it is already in contact with (the discrete contacts handle
// that), and only surfaces the motion closes in on.
struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
  btRigidBody* me;
  btOverlappingPairCache* pairs;
  btVector3 motion;
  int otherChild = -1;  // child of a compound hit, else -1
  SweepCallback(btRigidBody* body, const btVector3& from, const btVector3& to, btOverlappingPairCache* cache)
      : ClosestConvexResultCallback(from, to), me(body), pairs(cache), motion(to - from) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ClosestConvexResultCallback::needsCollision(proxy)) return false;
    auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (other == me || !other->hasContactResponse() || !me->checkCollideWith(other)) return false;
    auto* pm = static_cast<const Proxy*>(me->getUserPointer());
    auto* po = static_cast<const Proxy*>(other->getUserPointer());
    if (pm && po && pm->body && pm->body == po->body) return false;
    if (btBroadphasePair* pair = pairs->findPair(me->getBroadphaseHandle(), proxy)) {
      if (pair->m_algorithm) {
        btManifoldArray manifolds;
        pair->m_algorithm->getAllContactManifolds(manifolds);
        for (int i = 0; i < manifolds.size(); ++i)
          if (manifolds[i]->getNumContacts() > 0) return false;
      }
    }
    return true;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.dot(motion) >= 0) return 1.0f;  // moving away from it, or along it
    otherChild = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

}  // namespace

bool SweptWorld::IsPredictive(const btPersistentManifold* m) const {
  for (int i = 0; i < m_predictiveManifolds.size(); ++i)
    if (m_predictiveManifolds[i] == m) return true;
  return false;
}

void SweptWorld::createPredictiveContacts(btScalar dt) {
  // Instead of Bullet's pass: every body with a shape is a compound here, and those it skips.
  releasePredictiveContacts();
  if (!getDispatchInfo().m_useContinuous) return;
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
    btScalar threshold = body->getCcdSquareMotionThreshold();
    if (threshold <= 0 || !body->getCollisionShape()->isCompound()) continue;
    // The velocity already holds this step's forces: a cheap first test of the travel.
    if (body->getLinearVelocity().length2() * dt * dt <= threshold) continue;
    SweepBody(body, dt);
  }
}

void SweptWorld::SweepBody(btRigidBody* body, btScalar dt) {
  btTransform predicted;
  body->predictIntegratedTransform(dt, predicted);
  const btTransform& now = body->getWorldTransform();
  if ((predicted.getOrigin() - now.getOrigin()).length2() <= body->getCcdSquareMotionThreshold()) return;
  auto* compound = static_cast<btCompoundShape*>(body->getCollisionShape());
  const btBroadphaseProxy* own = body->getBroadphaseHandle();
  for (int c = 0; c < compound->getNumChildShapes(); ++c) {
    btCollisionShape* shape = compound->getChildShape(c);
    if (!shape->isConvex()) continue;
    const btTransform& local = compound->getChildTransform(c);
    btTransform from = now * local;
    btTransform to = predicted * local;
    to.setBasis(from.getBasis());  // a swept translation; one step's turn is small beside it
    btVector3 motion = to.getOrigin() - from.getOrigin();
    btScalar length = motion.length();
    if (length < 1e-5f) continue;
    btVector3 dir = motion / length;
    // The sweep starts a little behind the shape: a shape that already touches (the step after
    // a swept stop, when the discrete contact has not yet formed) still gets a clean hit.
    btTransform back = from;
    back.setOrigin(from.getOrigin() - dir * kSweepBackoff);
    SweepCallback sweep(body, back.getOrigin(), to.getOrigin(), getPairCache());
    sweep.m_collisionFilterGroup = own->m_collisionFilterGroup;
    sweep.m_collisionFilterMask = own->m_collisionFilterMask;
    convexSweepTest(static_cast<btConvexShape*>(shape), back, to, sweep, 0.0f);
    if (!sweep.hasHit() || sweep.m_closestHitFraction >= 1.0f) continue;

    const btCollisionObject* other = sweep.m_hitCollisionObject;
    btPersistentManifold* manifold = m_dispatcher1->getNewManifold(body, other);
    m_predictiveManifolds.push_back(manifold);
    const btScalar combinedFriction = btManifoldResult::calculateCombinedFriction(body, other);
    auto addPoint = [&](const btVector3& onA, const btVector3& onB, const btVector3& normal, btScalar distance) {
      for (int k = 0; k < manifold->getNumContacts(); ++k)
        if ((manifold->getContactPoint(k).m_positionWorldOnA - onA).length2() < 4e-4f) return;
      btManifoldPoint p(now.invXform(onA), other->getWorldTransform().invXform(onB), normal, std::max(btScalar(0), distance));
      p.m_positionWorldOnA = onA;
      p.m_positionWorldOnB = onB;
      p.m_combinedFriction = combinedFriction;
      p.m_combinedRestitution = 0;
      p.m_index0 = c;
      p.m_partId0 = c;
      p.m_index1 = sweep.otherChild;
      manifold->addManifoldPoint(p, true);
    };

    btVector3 n = sweep.m_hitNormalWorld.normalized();
    // Signed travel from the real start to the hit (negative: it already overlaps).
    btVector3 travelled = dir * (sweep.m_closestHitFraction * (length + kSweepBackoff) - kSweepBackoff);
    btVector3 hitB = sweep.m_hitPointWorld;
    addPoint(hitB - travelled, hitB, n, travelled.dot(-n));

    if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) continue;
    // The leading corners that reach the same object within this step.
    btVector3 h = static_cast<btBoxShape*>(shape)->getHalfExtentsWithMargin();
    btScalar closing = -motion.dot(n);
    for (int k = 0; k < 8; ++k) {
      btVector3 corner = from * btVector3((k & 1) ? h.x() : -h.x(), (k & 2) ? h.y() : -h.y(), (k & 4) ? h.z() : -h.z());
      btScalar ahead = (corner - hitB).dot(n);
      if (ahead < -0.02f || ahead > closing + 0.02f) continue;
      btVector3 start = corner - dir * kSweepBackoff;
      btVector3 end = corner + motion * 1.05f;
      btCollisionWorld::ClosestRayResultCallback ray(start, end);
      btTransform rf(btQuaternion::getIdentity(), start), rt(btQuaternion::getIdentity(), end);
      rayTestSingle(rf, rt, const_cast<btCollisionObject*>(other), other->getCollisionShape(), other->getWorldTransform(), ray);
      if (!ray.hasHit()) continue;
      btVector3 rn = ray.m_hitNormalWorld.normalized();
      if (rn.dot(motion) >= 0) continue;
      btVector3 run = ray.m_hitPointWorld - corner;
      addPoint(corner, ray.m_hitPointWorld, rn, run.dot(-rn));
    }
  }
}

}  // namespace physics_detail
}  // namespace qm
