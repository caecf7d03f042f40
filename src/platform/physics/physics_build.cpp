// Building Bullet bodies, standalone colliders and joints from the components.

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

namespace {

// Weight of a collider's shape in RebuildBody's automatic centre of mass, in cubic metres at scale
// s. A capsule of radius 0.5 and height 2 at scale 1 has a middle part of length 1, so it gives
// 0.785 + 0.524 = 1.309. Kinds without a branch here weigh 1.
float Volume(const Collider* c, Vector3 s) {
  if (auto* b = dynamic_cast<const BoxCollider*>(c)) {
    Vector3 v = Vector3::Scale(b->size(), s);
    // Mirrored scales or negative sizes would give a negative product; a weight must stay positive
    // or it would push the centre of mass away from the shape.
    return std::fabs(v.x * v.y * v.z);
  }
  float m = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
  if (auto* sp = dynamic_cast<const SphereCollider*>(c)) {
    float r = sp->radius() * m;
    return 4.18879f * r * r * r;
  }
  if (auto* cp = dynamic_cast<const CapsuleCollider*>(c)) {
    float r = cp->radius() * m, h = std::max(0.0f, cp->height() * m - 2 * r);
    return 3.14159f * r * r * h + 4.18879f * r * r * r;
  }
  return 1.0f;
}

}  // namespace

// ---- Building ------------------------------------------------------------------------------
namespace {
// Twelve triangles of a box, for static boxes too large for exact ray casts as a box shape.
void BoxTriangles(btVector3 h, std::vector<btVector3>& v, std::vector<int>& idx) {
  // Bits 0, 1 and 2 of the corner number pick the sign of x, y and z: corner 5 (binary 101) is
  // (+x, -y, +z). The face table below relies on this numbering.
  for (int i = 0; i < 8; ++i)
    v.emplace_back((i & 1) ? h.x() : -h.x(), (i & 2) ? h.y() : -h.y(), (i & 4) ? h.z() : -h.z());
  const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                            {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  for (auto& f : faces) idx.insert(idx.end(), {f[0], f[1], f[2]});
}
}  // namespace

// Makes the Bullet shape of one collider at world scale s, or returns null when it has none. The
// caller owns the result, but a mesh shape reads its vertices and indices straight from r, so
// those arrays must stay untouched for as long as the shape lives.
std::unique_ptr<btCollisionShape> PhysicsSubsystem::Impl::MakeShape(ColliderRec& r, Vector3 s) {
  Collider* c = r.c;
  Vector3 as{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
  float maxS = std::max({as.x, as.y, as.z});
  r.meshData.reset();
  r.meshIndices.clear();
  r.meshVertices.clear();
  auto makeMesh = [&]() -> std::unique_ptr<btCollisionShape> {
    if (r.meshIndices.empty()) return nullptr;
    // Bullet keeps these pointers instead of copying the data. The vertex stride is that of a
    // btVector3, which carries a fourth, padding float.
    r.meshData = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(r.meshIndices.size() / 3), r.meshIndices.data(), 3 * static_cast<int>(sizeof(int)),
        static_cast<int>(r.meshVertices.size()), &r.meshVertices[0].m_floats[0],
        static_cast<int>(sizeof(btVector3)));
    return std::make_unique<btBvhTriangleMeshShape>(r.meshData.get(), true);
  };
  if (auto* b = dynamic_cast<BoxCollider*>(c)) {
    // Bullet takes half extents: size 1 at scale 2 gives 1. The floor of 1 mm keeps a flat or
    // zero-sized box from having no thickness.
    btVector3 h(std::max(1e-3f, std::fabs(b->size().x) * as.x * 0.5f), std::max(1e-3f, std::fabs(b->size().y) * as.y * 0.5f),
                std::max(1e-3f, std::fabs(b->size().z) * as.z * 0.5f));
    // Applies to static boxes with an edge longer than 200 m, such as a 500 x 1 x 500 ground with
    // half extent 250. Triggers and boxes on a body keep the box shape, since a triangle mesh is a
    // hollow surface that Bullet supports only for static geometry.
    if (!r.owner && !c->isTrigger() && std::max({h.x(), h.y(), h.z()}) > 100.0f) {
      BoxTriangles(h, r.meshVertices, r.meshIndices);
      return makeMesh();
    }
    return std::make_unique<btBoxShape>(h);
  }
  if (auto* sp = dynamic_cast<SphereCollider*>(c))
    return std::make_unique<btSphereShape>(std::max(1e-3f, sp->radius() * maxS));
  // The character capsule uses its radius and height as they are, without the object's scale.
  // Bullet's capsule height counts only the part between the cap centres: height 2 and radius 0.5
  // give 1.
  if (auto* cc = dynamic_cast<CharacterController*>(c)) {
    float rad = std::max(1e-3f, cc->radius());
    return std::make_unique<btCapsuleShape>(rad, std::max(0.0f, cc->height() - 2 * rad));
  }
  if (auto* cp = dynamic_cast<CapsuleCollider*>(c)) {
    // Values outside 0 to 2 are pulled to the nearest axis, so a wrong direction still gives a
    // capsule.
    int dir = std::clamp(cp->direction(), 0, 2);
    float axisS = dir == 0 ? as.x : (dir == 1 ? as.y : as.z);
    // Length follows the scale along the capsule's axis, radius the larger scale across it.
    // Upright with scale (1, 3, 2), radius 0.5 and height 2: the radius becomes 1 and the middle
    // part 2 * 3 - 2 = 4.
    float radS = dir == 0 ? std::max(as.y, as.z) : (dir == 1 ? std::max(as.x, as.z) : std::max(as.x, as.y));
    float rad = std::max(1e-3f, cp->radius() * radS);
    // A capsule shorter than its two caps becomes a sphere of its radius rather than getting a
    // negative length.
    float cyl = std::max(0.0f, cp->height() * axisS - 2 * rad);
    if (dir == 0) return std::make_unique<btCapsuleShapeX>(rad, cyl);
    if (dir == 2) return std::make_unique<btCapsuleShapeZ>(rad, cyl);
    return std::make_unique<btCapsuleShape>(rad, cyl);
  }
  if (auto* m = dynamic_cast<MeshCollider*>(c)) {
    if (m->triangles().size() % 3 != 0) {
      Log::Error("MeshCollider on \"" + c->gameObject()->name() + "\": index count is not a multiple of 3");
      return nullptr;
    }
    // Every index is checked before anything is handed over, because Bullet reads the vertices
    // through these indices with no range check of its own.
    for (int i : m->triangles())
      if (i < 0 || static_cast<std::size_t>(i) >= m->vertices().size()) {
        Log::Error("MeshCollider on \"" + c->gameObject()->name() + "\": triangle index out of range");
        return nullptr;
      }
    // The signed scale is baked into the vertices here, so a change of scale needs a new shape.
    for (Vector3 v : m->vertices()) r.meshVertices.push_back(ToBt(Vector3::Scale(v, s)));
    r.meshIndices = m->triangles();
    return makeMesh();
  }
  return nullptr;
}

// Decides which body carries a collider and whether it is a part of that body's compound shape or
// a collision object of its own (standalone). It only records the decision and marks work as due;
// RebuildBody and BuildStandalone make the shapes.
void PhysicsSubsystem::Impl::AssignOwner(ColliderRec& r) {
  BodyRec* owner = FindBody(r.c->attachedRigidbody());
  if (IsCharacter(r.c)) owner = nullptr;
  // Triggers on a body are standalone yet keep their owner, which BuildStandalone needs to place
  // them relative to it. Colliders with no body and characters are standalone with no owner.
  bool standalone = !owner || r.c->isTrigger() || IsCharacter(r.c);
  if (owner && !standalone && IsMesh(r.c)) {
    Log::Warning("MeshCollider on \"" + r.c->gameObject()->name() +
                 "\" belongs to a rigid body; only static meshes collide, so it is ignored");
  }
  if (owner == r.owner && standalone == r.standalone) return;
  // The order matters from here: the old owner must be marked before it is replaced, and
  // DestroyStandalone reads the old owner and standalone values to tell whether the shape may be
  // freed.
  if (r.owner && !r.standalone) r.owner->dirty = true;
  DestroyStandalone(r);
  SetOwner(r, owner);
  r.standalone = standalone;
  ++colliderLayout;
  MarkBuild(r);
  if (owner && !standalone) owner->dirty = true;
}

// Moves the collider between the owned lists of two bodies; either side may be null. Each list
// stays sorted by seq, so 7 joining 2, 5, 9 goes in before 9. RebuildBody adds child shapes and
// sums floats in that order, and a different order could change the results.
void PhysicsSubsystem::Impl::SetOwner(ColliderRec& r, BodyRec* owner) {
  if (r.owner == owner) return;
  ++colliderLayout;
  if (r.owner) std::erase(r.owner->owned, &r);
  r.owner = owner;
  if (!owner) return;
  auto at = std::lower_bound(owner->owned.begin(), owner->owned.end(), r.seq,
                             [](const ColliderRec* x, std::uint64_t seq) { return x->seq < seq; });
  owner->owned.insert(at, &r);
}

void PhysicsSubsystem::Impl::AssignWheelBody(WheelRec& w) {
  BodyRec* body = FindBody(w.w->attachedRigidbody());
  // The list is searched too, as a matching pointer alone does not prove that the body still lists
  // this wheel.
  if (body == w.body && (!body || std::find(body->wheels.begin(), body->wheels.end(), &w) != body->wheels.end())) return;
  if (w.body) std::erase(w.body->wheels, &w);
  w.body = body;
  if (!body) return;
  // A body steps its wheels in the order they joined the world, as a full pass lists them.
  auto at = std::lower_bound(body->wheels.begin(), body->wheels.end(), w.seq,
                             [](const WheelRec* x, std::uint64_t seq) { return x->seq < seq; });
  body->wheels.insert(at, &w);
}

// A body joining the world may own any collider or wheel beneath it.
void PhysicsSubsystem::Impl::MarkSubtreeOwnersPending(const Transform* root) {
  // Walks the tree with an explicit stack instead of recursion. The visiting order does not
  // matter, since AssignOwners sorts the numbers and drops duplicates.
  std::vector<const Transform*> stack{root};
  while (!stack.empty()) {
    const Transform* t = stack.back();
    stack.pop_back();
    for (const auto& c : t->gameObject()->components()) {
      auto it = seqOf.find(c.get());
      if (it != seqOf.end()) ownerPending.push_back(it->second);
    }
    for (int i = 0; i < t->childCount(); ++i) stack.push_back(t->GetChild(i));
  }
}

// Brings the owners of colliders and wheels up to date, at the least cost. Reparenting any
// transform can change the nearest body of everything below it, so a changed reparent count forces
// the full pass; otherwise only the pending entries are looked at.
void PhysicsSubsystem::Impl::AssignOwners() {
  if (ownersAllPending || ownersReparentCount != Transform::reparentCount()) {
    for (auto& [s, r] : colliders) AssignOwner(r);
    // All lists are emptied before any wheel is added again, so none ends up listed twice or left
    // with a former body.
    for (auto& [s, b] : bodies) b.wheels.clear();
    for (auto& [s, w] : wheels) {
      w.body = FindBody(w.w->attachedRigidbody());
      if (w.body) w.body->wheels.push_back(&w);
    }
  } else {
    // In joining order, as the full pass goes (its warnings come out in the same order).
    std::sort(ownerPending.begin(), ownerPending.end());
    ownerPending.erase(std::unique(ownerPending.begin(), ownerPending.end()), ownerPending.end());
    // A number found in neither map, such as that of a component that has since left, is passed
    // over.
    for (std::uint64_t s : ownerPending) {
      if (auto c = colliders.find(s); c != colliders.end()) AssignOwner(c->second);
      else if (auto w = wheels.find(s); w != wheels.end()) AssignWheelBody(w->second);
    }
  }
  ownerPending.clear();
  ownersAllPending = false;
  ownersReparentCount = Transform::reparentCount();
  structureDirty = false;
}

// Takes the body out of the world and frees it with its compound. The colliders' own shapes stay
// in their records, and the owned list is kept, so RebuildBody can use both again.
void PhysicsSubsystem::Impl::DestroyBody(BodyRec& b) {
  if (!b.body) return;
  for (auto& [s, j] : joints)
    if (j.a == &b || j.b == &b) {
      // Constraints go first because Bullet's constraints hold references to their bodies. The
      // dirty mark has the joint built again against the new body.
      DestroyJoint(j);
      j.dirty = true;
    }
  world.removeRigidBody(b.body.get());
  b.body.reset();
  ++bodyLayout;
  b.compound.reset();
  b.placeholder.reset();
  b.children.clear();
}

// Replaces the Bullet body with a new one made from the component's current fields and owned
// colliders. A body that already existed keeps its simulated pose and, unless it is now kinematic,
// its velocities; a new one starts at its transform.
void PhysicsSubsystem::Impl::RebuildBody(BodyRec& b) {
  Rigidbody* rb = b.rb;
  Transform* t = rb->transform();
  btTransform objPose;
  btVector3 lv(0, 0, 0), av(0, 0, 0);
  bool had = b.body != nullptr;
  if (had) {
    // Must be read before DestroyBody, which frees the body they come from. The simulated pose is
    // used because the transform may show an interpolated one.
    objPose = ObjectPose(b);
    lv = b.body->getLinearVelocity();
    av = b.body->getAngularVelocity();
  } else {
    objPose = TransformPose(t);
  }
  DestroyBody(b);

  // Child shapes, placed relative to the body object.
  Quaternion invRot = Quaternion::Inverse(t->rotation());
  Vector3 bodyPos = t->position();
  struct Child {
    ColliderRec* rec;
    Vector3 pos;
    Quaternion rot;
    float volume;
  };
  std::vector<Child> kids;
  for (ColliderRec* owned : b.owned) {
    ColliderRec& r = *owned;
    if (r.standalone || r.shapeKind == 4) continue;
    Transform* ct = r.c->transform();
    Vector3 sc = ct->lossyScale();
    if (r.needsBuild || !r.shape) {
      // The shape is made again only when marked or absent; otherwise the one in the record moves
      // on into the new compound.
      r.shape = MakeShape(r, sc);
      r.key = KeyOf(r.c, r.shapeKind);
      r.needsBuild = false;
    }
    if (!r.shape) continue;
    Quaternion crot = ct->rotation();
    // Only the collider's own scale is applied, and the result is then turned into the body's
    // axes, still in metres. With an unrotated body at (0, 1, 0) and a collider at (0, 1, 2) with
    // scale 2 and centre (0, 0, 0.5), the world centre is (0, 1, 3) and the child position (0, 0,
    // 2).
    Vector3 world = ct->position() + crot * Vector3::Scale(r.c->center(), sc);
    kids.push_back({&r, invRot * (world - bodyPos), invRot * crot, Volume(r.c, sc)});
  }

  // Centre of mass: volume-weighted centre of the shapes unless set from outside.
  Vector3 autoCom;
  float vol = 0;
  for (auto& k : kids) {
    autoCom += k.pos * k.volume;
    vol += k.volume;
  }
  // Volumes 1 and 3 at x = 0 and x = 2 give 6 / 4 = 1.5. With no volume at all the centre stays at
  // the object's origin.
  if (vol > 0) autoCom = autoCom / vol;
  // A value different from the one written here last must have been set by someone else. From then
  // on it counts as explicit, and later rebuilds leave it alone.
  if (rb->centerOfMass != PhysicsAccess::lastCom(*rb)) PhysicsAccess::explicitCom(*rb) = true;
  if (PhysicsAccess::explicitCom(*rb)) {
    b.com = rb->centerOfMass;
  } else {
    b.com = autoCom;
    rb->centerOfMass = autoCom;
  }
  PhysicsAccess::lastCom(*rb) = rb->centerOfMass;

  bool kin = rb->isKinematic;
  // Bullet takes a mass of 0 to mean an immovable body, so a dynamic one must stay above it.
  float mass = std::max(1e-4f, rb->mass);
  btCollisionShape* shape = nullptr;
  btVector3 inertia(0, 0, 0);
  int group = kDynamicGroup, mask = kAllGroups;
  // A body without colliders still needs a shape and an inertia to be able to turn. The
  // placeholder sphere gives 0.4 * m * 0.25, or 0.1 for 1 kg, and the empty group and mask keep it
  // from touching anything.
  if (kids.empty()) {
    b.placeholder = std::make_unique<btSphereShape>(0.5f);
    shape = b.placeholder.get();
    shape->calculateLocalInertia(mass, inertia);
    group = 0;
    mask = 0;
  } else {
    b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(kids.size()));
    for (auto& k : kids) {
      // Bullet puts a body's origin at its centre of mass, so children are shifted by -com here
      // and the start pose below is shifted by +com to match. The compound only points to the
      // shapes; the collider records own them.
      b.compound->addChildShape(MakeTransform(k.pos - b.com, k.rot), k.rec->shape.get());
      b.children.push_back(k.rec);
    }
    shape = b.compound.get();
    // A compound takes its inertia from its bounding box, while a lone shape at the centre with no
    // rotation can give its exact one. For a sphere of 1 m and 1 kg that is 0.4 instead of about
    // 0.67. Both w = 1 and w = -1 mean no rotation.
    const Child& k0 = kids[0];
    if (kids.size() == 1 && (k0.pos - b.com).sqrMagnitude() < 1e-10f &&
        std::fabs(std::fabs(k0.rot.w) - 1.0f) < 1e-6f)
      k0.rec->shape->calculateLocalInertia(mass, inertia);
    else
      b.compound->calculateLocalInertia(mass, inertia);
  }
  btRigidBody::btRigidBodyConstructionInfo ci(kin ? 0.0f : mass, nullptr, shape, kin ? btVector3(0, 0, 0) : inertia);
  ci.m_startWorldTransform = objPose * btTransform(btQuaternion::getIdentity(), ToBt(b.com));
  ci.m_friction = 0.6f;
  ci.m_restitution = 0.0f;
  ci.m_linearDamping = 0.0f;  // drag is applied by us, with the engine's meaning
  ci.m_angularDamping = 0.0f;
  ci.m_linearSleepingThreshold = 0.05f;
  ci.m_angularSleepingThreshold = 0.05f;
  b.body = std::make_unique<btRigidBody>(ci);
  ++bodyLayout;
  btRigidBody* body = b.body.get();
  // Bullet hands this pointer back for anything that hits the body, so the record must not move in
  // memory while the body exists.
  body->setUserPointer(&b.proxy);
  // Without this flag, adding the body to the world would give it the world's gravity, even with
  // useGravity off. Gravity is set per body below instead.
  body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  if (kin) {
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // Kinematic bodies must not fall asleep, or Bullet would stop following their pose.
    body->setActivationState(DISABLE_DEACTIVATION);
  }
  world.addRigidBody(body, group, mask);
  body->setGravity(rb->useGravity && !kin ? gravity : btVector3(0, 0, 0));
  // A factor of 0 keeps torques and contact impulses from turning the body about that axis.
  body->setAngularFactor(btVector3(rb->constraints.freezeRotationX ? 0.0f : 1.0f,
                                   rb->constraints.freezeRotationY ? 0.0f : 1.0f,
                                   rb->constraints.freezeRotationZ ? 0.0f : 1.0f));
  if (!kin && !kids.empty()) {
    // Continuous collision: a step that moves the body further than this sweeps its shapes
    // and stops them at what they would reach (swept_contacts.cpp), so nothing sinks more
    // than a few centimetres into what it hits, nor half its own size for small bodies. The
    // sphere radius serves Bullet's own pass (single convex shapes only; ours are compounds).
    btVector3 mn, mx;
    shape->getAabb(btTransform::getIdentity(), mn, mx);
    btVector3 half = (mx - mn) * 0.5f;
    // A ball of radius 0.06 has a half size of 0.06, so the threshold is 0.03 and the swept radius
    // 0.048. A car with a smallest half extent of 0.7 gets the cap of 0.05.
    float minHalf = std::max(0.01f, std::min({half.x(), half.y(), half.z()}));
    body->setCcdMotionThreshold(std::min(0.05f, minHalf * 0.5f));
    body->setCcdSweptSphereRadius(minHalf * 0.8f);
  }
  if (had && !kin) {
    body->setLinearVelocity(lv);
    body->setAngularVelocity(av);
  }
  // Keeps the field as written, not the mass clamped above.
  b.mass = rb->mass;
  b.kinematic = kin;
  b.gravityOn = rb->useGravity ? 1.0f : 0.0f;
  b.constraints = rb->constraints;
  // Both poses are set alike, so interpolation does not blend from a pose that predates this body.
  b.prevObj = b.currObj = objPose;
  b.chain = ChainVersion(t);
  b.dirty = false;
  // Joints note this number when built (genA, genB), which tells whether they still refer to the
  // current body.
  ++b.generation;
  // Attached triggers take their offset from the new body.
  for (ColliderRec* r : b.owned)
    if (r->standalone) MarkBuild(*r);
}

void PhysicsSubsystem::Impl::DestroyStandalone(ColliderRec& r) {
  // The object points to the shape, so it leaves the world and is freed first.
  if (r.object) {
    world.removeCollisionObject(r.object.get());
    r.object.reset();
  }
  // The shape of a collider that is part of a compound is kept, since the body's compound still
  // points to it.
  if (r.standalone || !r.owner) {
    r.shape.reset();
    r.meshData.reset();
  }
}

// Gives a static collider, trigger or character its own collision object, replacing any earlier
// one. It can run again at any time, as it starts by removing what was there.
void PhysicsSubsystem::Impl::BuildStandalone(ColliderRec& r) {
  DestroyStandalone(r);
  // Cleared before the shape is made, so a collider whose shape fails is not tried again until
  // something marks it.
  r.needsBuild = false;
  r.key = KeyOf(r.c, r.shapeKind);
  r.builtTrigger = r.c->isTrigger();
  Transform* ct = r.c->transform();
  Vector3 sc = ct->lossyScale();
  r.shape = MakeShape(r, sc);
  if (!r.shape) return;
  bool character = IsCharacter(r.c);
  r.object = std::make_unique<btCollisionObject>();
  btCollisionObject* o = r.object.get();
  o->setCollisionShape(r.shape.get());
  // The centre offset is scaled first and then turned with the object.
  btTransform colPose = MakeTransform(ct->position() + ct->rotation() * Vector3::Scale(r.c->center(), sc), ct->rotation());
  if (character) colPose.setRotation(btQuaternion::getIdentity());  // the capsule stays upright
  r.proxy.body = r.owner;
  int group, mask;
  if (character) {
    r.proxy.kind = Proxy::Character;
    // The capsule is moved by code, not by forces. As a trigger it still reports overlaps but
    // pushes nothing back.
    o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT |
                         (r.c->isTrigger() ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    o->setActivationState(DISABLE_DEACTIVATION);
    group = r.c->isTrigger() ? kTriggerGroup : kCharacterGroup;
    mask = kAllGroups;
  } else if (r.c->isTrigger()) {
    r.proxy.kind = Proxy::Trigger;
    // Overlaps are found but not resolved. A trigger carried by a body moves with it, so it is
    // kinematic and kept awake; one without an owner is static.
    o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE |
                         (r.owner ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT));
    if (r.owner) o->setActivationState(DISABLE_DEACTIVATION);
    group = kTriggerGroup;
    mask = kAllGroups;
  } else {
    r.proxy.kind = Proxy::Static;
    o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    o->setFriction(0.6f);
    group = kStaticGroup;
    // The static group is left out, so two static colliders are not paired with each other.
    mask = kDynamicGroup | kTriggerGroup | kCharacterGroup | kQueryGroup;
  }
  if (r.owner && r.owner->body) {
    // The offset comes from the transforms (both drawn the same way); the pose from the
    // body's simulated pose.
    btTransform bodyT = TransformPose(r.owner->rb->transform());
    // With the body drawn at x = 4.9 but simulated at x = 5.0, a trigger drawn at 5.9 gets the
    // offset 1.0 and is placed at 6.0.
    r.localToBody = bodyT.inverse() * colPose;
    colPose = ObjectPose(*r.owner) * r.localToBody;
  }
  o->setWorldTransform(colPose);
  o->setInterpolationWorldTransform(colPose);
  o->setUserPointer(&r.proxy);
  world.addCollisionObject(o, group, mask);
  // A collider nothing carries is static: asleep, as Bullet keeps its static bodies, so the step
  // does not renew its bounding box (Sync does when code moves it).
  if (!r.owner && !character) o->setActivationState(ISLAND_SLEEPING);
  // A static collider's transforms are watched from now on (see Sync).
  r.chain = !r.owner && !character ? WatchedChainVersion(ct) : ChainVersion(ct);
}

// The world holds a plain pointer to the constraint, so it must be removed there before it is
// freed.
void PhysicsSubsystem::Impl::DestroyJoint(JointRec& j) {
  if (!j.constraint) return;
  world.removeConstraint(j.constraint.get());
  j.constraint.reset();
}

// Builds the constraint from the joint's current fields and the poses both bodies have now. The
// joint's axes are those of its own body at this moment, so the present relative rotation is the
// zero angle for the limits.
void PhysicsSubsystem::Impl::RebuildJoint(JointRec& jr) {
  DestroyJoint(jr);
  jr.dirty = false;
  Joint* j = jr.j;
  jr.a = FindBody(j->GetComponent<Rigidbody>());
  Rigidbody* conn = j->connectedBody.get();
  jr.b = FindBody(conn);
  jr.builtConnected = j->connectedBody.handle;
  jr.builtCollision = j->enableCollision;
  // A connected body that is named but not built must not pass for null, or the joint would be
  // tied to the world instead.
  if (!jr.a || !jr.a->body || (conn && (!jr.b || !jr.b->body))) return;
  jr.genA = jr.a->generation;
  jr.genB = jr.b ? jr.b->generation : 0;
  btTransform objA = ObjectPose(*jr.a);
  // Bullet measures frames from the centre of mass: anchor (0, 0, -2) with a centre at (0, 0.5, 0)
  // gives (0, -0.5, -2).
  btTransform frameA(btQuaternion::getIdentity(), ToBt(j->anchor - jr.a->com));
  btTransform worldAnchor = objA * btTransform(btQuaternion::getIdentity(), ToBt(j->anchor));
  std::unique_ptr<btGeneric6DofSpring2Constraint> c;
  if (jr.b) {
    btTransform objB = ObjectPose(*jr.b);
    btTransform inB = objB.inverse() * worldAnchor;  // anchor frame in B's object frame
    // A given connected anchor replaces only the position; the rotation still comes from the own
    // body. In the automatic case the computed anchor is written back to the component.
    if (!j->autoConfigureConnectedAnchor) inB.setOrigin(ToBt(j->connectedAnchor));
    else j->connectedAnchor = FromBt(inB.getOrigin());
    inB.setOrigin(inB.getOrigin() - ToBt(jr.b->com));
    c = std::make_unique<btGeneric6DofSpring2Constraint>(*jr.a->body, *jr.b->body, frameA, inB);
  } else {
    // To the world: the single-body form keeps the anchor frame where it is now.
    btTransform inA = frameA;
    c = std::make_unique<btGeneric6DofSpring2Constraint>(*jr.a->body, inA);
    if (!j->autoConfigureConnectedAnchor) {
      btTransform fixedFrame = worldAnchor;
      fixedFrame.setOrigin(ToBt(j->connectedAnchor));
      // Bullet counts the lone body as the second one in this form, so the fixed world frame comes
      // first.
      c->setFrames(fixedFrame, inA);
    } else {
      j->connectedAnchor = FromBt(worldAnchor.getOrigin());
    }
  }
  // Turns a motion setting into Bullet's limit pair. With limits -0.2 and 0.2, Locked gives 0 and
  // 0, Limited gives -0.2 and 0.2, and Free gives 1 and -1.
  auto range = [](JointMotion m, float lo, float hi, float& outLo, float& outHi) {
    if (m == JointMotion::Locked) outLo = outHi = 0;
    else if (m == JointMotion::Limited) outLo = lo, outHi = hi;
    else outLo = 1, outHi = -1;  // lower above upper: free
  };
  // Zero limits lock all six axes. A FixedJoint keeps them, as only a ConfigurableJoint changes
  // them below.
  btVector3 linLo(0, 0, 0), linHi(0, 0, 0), angLo(0, 0, 0), angHi(0, 0, 0);
  if (auto* cj = dynamic_cast<ConfigurableJoint*>(j)) {
    // A negative limit would put the lower bound above the upper one, which Bullet reads as a free
    // axis.
    float l = std::fabs(cj->linearLimit);
    float lo, hi;
    range(cj->xMotion, -l, l, lo, hi), linLo.setX(lo), linHi.setX(hi);
    range(cj->yMotion, -l, l, lo, hi), linLo.setY(lo), linHi.setY(hi);
    range(cj->zMotion, -l, l, lo, hi), linLo.setZ(lo), linHi.setZ(hi);
    const float d2r = Mathf::Deg2Rad;
    range(cj->angularXMotion, cj->lowAngularXLimit * d2r, cj->highAngularXLimit * d2r, lo, hi), angLo.setX(lo), angHi.setX(hi);
    float y = std::fabs(cj->angularYLimit) * d2r, z = std::fabs(cj->angularZLimit) * d2r;
    range(cj->angularYMotion, -y, y, lo, hi), angLo.setY(lo), angHi.setY(hi);
    range(cj->angularZMotion, -z, z, lo, hi), angLo.setZ(lo), angHi.setZ(hi);
  }
  c->setLinearLowerLimit(linLo);
  c->setLinearUpperLimit(linHi);
  c->setAngularLowerLimit(angLo);
  c->setAngularUpperLimit(angHi);
  // Stiff position correction: a tow hitch must not stretch.
  for (int axis = 0; axis < 6; ++axis) {
    // Axes 0 to 2 are linear and 3 to 5 angular. An ERP of 0.8 corrects about 8 mm of a 10 mm
    // error in one step, and a CFM of 0 adds no softness.
    c->setParam(BT_CONSTRAINT_STOP_ERP, 0.8f, axis);
    c->setParam(BT_CONSTRAINT_STOP_CFM, 0.0f, axis);
  }
  std::unique_ptr<btTypedConstraint> built = std::move(c);
  // All linear axes locked and all angular free is a ball joint: the point-to-point
  // constraint holds it without the drift of the general one.
  auto* cj = dynamic_cast<ConfigurableJoint*>(j);
  if (cj && cj->xMotion == JointMotion::Locked && cj->yMotion == JointMotion::Locked &&
      cj->zMotion == JointMotion::Locked && cj->angularXMotion == JointMotion::Free &&
      cj->angularYMotion == JointMotion::Free && cj->angularZMotion == JointMotion::Free) {
    if (jr.b) {
      btTransform objB = ObjectPose(*jr.b);
      // The pivot is found in the object frame of the connected body first, then shifted to be
      // relative to its centre of mass.
      btVector3 pivotB = j->autoConfigureConnectedAnchor ? objB.inverse() * worldAnchor.getOrigin() : ToBt(j->connectedAnchor);
      built = std::make_unique<btPoint2PointConstraint>(*jr.a->body, *jr.b->body, frameA.getOrigin(),
                                                        pivotB - ToBt(jr.b->com));
    } else {
      built = std::make_unique<btPoint2PointConstraint>(*jr.a->body, frameA.getOrigin());
    }
  }
  // Bullet's flag has the opposite sense: it disables collisions between the linked bodies.
  world.addConstraint(built.get(), !j->enableCollision);
  jr.constraint = std::move(built);
  // Sleeping bodies are woken, since Bullet does not solve constraints between bodies that are
  // asleep.
  jr.a->body->activate(true);
  if (jr.b) jr.b->body->activate(true);
}


}  // namespace qm
