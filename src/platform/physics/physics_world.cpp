// The Bullet world behind PhysicsSubsystem: building bodies from components, the fixed step,
// pose write-back, contact folding into enter/stay/exit callbacks, and queries.
//
// Determinism: every record is kept in maps keyed by a sequence number handed out in
// registration order, so Bullet sees insertions in the same order on every run, and callbacks
// are sent in key order. Nothing reads a clock.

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

namespace physics_detail {

std::uint64_t ChainVersion(const Transform* t) {
  std::uint64_t sum = 0;
  for (; t; t = t->parent()) sum += t->version();
  return sum;
}

namespace {

// Broadphase pairing: groups both ways, at least one side that moves, never two parts of the
// same body.
struct PairFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
    if (!(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) return false;
    auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
    auto* x0 = o0 ? static_cast<Proxy*>(o0->getUserPointer()) : nullptr;
    auto* x1 = o1 ? static_cast<Proxy*>(o1->getUserPointer()) : nullptr;
    if (!x0 || !x1) return true;  // query objects
    if (!x0->movable() && !x1->movable()) return false;
    if (x0->body && x0->body == x1->body) return false;
    return true;
  }
};

Transform* BodyTransform(const BodyRec& b) { return b.rb->transform(); }

btTransform ObjectPose(const BodyRec& b) {
  return b.body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), ToBt(-b.com));
}

btTransform TransformPose(const Transform* t) { return MakeTransform(t->position(), t->rotation()); }

float Volume(const Collider* c, Vector3 s) {
  if (auto* b = dynamic_cast<const BoxCollider*>(c)) {
    Vector3 v = Vector3::Scale(b->size, s);
    return std::fabs(v.x * v.y * v.z);
  }
  float m = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
  if (auto* sp = dynamic_cast<const SphereCollider*>(c)) {
    float r = sp->radius * m;
    return 4.18879f * r * r * r;
  }
  if (auto* cp = dynamic_cast<const CapsuleCollider*>(c)) {
    float r = cp->radius * m, h = std::max(0.0f, cp->height * m - 2 * r);
    return 3.14159f * r * r * h + 4.18879f * r * r * r;
  }
  return 1.0f;
}

ShapeKey KeyOf(const Collider* c) {
  ShapeKey k;
  k.v[0] = c->center.x;
  k.v[1] = c->center.y;
  k.v[2] = c->center.z;
  k.v[7] = c->isTrigger ? 1.0f : 0.0f;
  if (auto* b = dynamic_cast<const BoxCollider*>(c)) {
    k.kind = 1;
    k.v[3] = b->size.x;
    k.v[4] = b->size.y;
    k.v[5] = b->size.z;
  } else if (auto* s = dynamic_cast<const SphereCollider*>(c)) {
    k.kind = 2;
    k.v[3] = s->radius;
  } else if (auto* cc = dynamic_cast<const CharacterController*>(c)) {
    k.kind = 5;
    k.v[3] = cc->radius;
    k.v[4] = cc->height;
  } else if (auto* cp = dynamic_cast<const CapsuleCollider*>(c)) {
    k.kind = 3;
    k.v[3] = cp->radius;
    k.v[4] = cp->height;
    k.v[5] = static_cast<float>(cp->direction);
  } else if (auto* m = dynamic_cast<const MeshCollider*>(c)) {
    k.kind = 4;
    k.v[3] = static_cast<float>(m->vertices.size());
    k.v[4] = static_cast<float>(m->triangles.size());
  }
  return k;
}

bool IsMesh(const Collider* c) { return dynamic_cast<const MeshCollider*>(c) != nullptr; }
bool IsCharacter(const Collider* c) { return dynamic_cast<const CharacterController*>(c) != nullptr; }

// Calls `fn` on every enabled component of the object and, when different, of the second one.
template <class Fn>
void ForReceivers(GameObject* a, GameObject* b, Fn fn) {
  std::vector<Ref<Component>> list;
  if (a)
    for (const auto& c : a->components()) list.emplace_back(c.get());
  if (b && b != a)
    for (const auto& c : b->components()) list.emplace_back(c.get());
  for (auto& r : list) {
    Component* c = r.get();
    if (c && c->isActiveAndEnabled()) fn(c);
  }
}

}  // namespace
}  // namespace physics_detail

// ---- Impl ------------------------------------------------------------------------------------
namespace physics_detail {
namespace {
std::atomic<std::uint64_t> bodyEpoch{1};
}  // namespace
std::uint64_t BodyEpoch() { return bodyEpoch.load(std::memory_order_relaxed); }
void BumpBodyEpoch() { bodyEpoch.fetch_add(1, std::memory_order_relaxed); }
}  // namespace physics_detail

PhysicsSubsystem::Impl::Impl() {
  BumpBodyEpoch();
  filter = std::make_unique<PairFilter>();
  world.getPairCache()->setOverlapFilterCallback(filter.get());
  world.setGravity(btVector3(0, 0, 0));  // bodies carry their own gravity (useGravity)
  world.getSolverInfo().m_numIterations = 10;
  // Repeated runs must not depend on an internal random order.
  world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
}

PhysicsSubsystem::Impl::~Impl() {
  BumpBodyEpoch();
  for (auto& [s, j] : joints) DestroyJoint(j);
  for (auto& [s, c] : colliders) DestroyStandalone(c);
  for (auto& [s, b] : bodies) DestroyBody(b);
}

BodyRec* PhysicsSubsystem::Impl::FindBody(const Rigidbody* rb) {
  if (!rb) return nullptr;
  auto it = seqOf.find(rb);
  if (it == seqOf.end()) return nullptr;
  auto b = bodies.find(it->second);
  return b == bodies.end() ? nullptr : &b->second;
}

ColliderRec* PhysicsSubsystem::Impl::FindCollider(const Collider* c) {
  auto it = seqOf.find(c);
  if (it == seqOf.end()) return nullptr;
  auto r = colliders.find(it->second);
  return r == colliders.end() ? nullptr : &r->second;
}

btRigidBody* PhysicsSubsystem::Impl::BodyOf(const Rigidbody* rb) {
  BodyRec* b = FindBody(rb);
  if (!b) return nullptr;
  if (structureDirty || b->dirty || !b->body) Sync();
  return b->body.get();
}

void PhysicsSubsystem::Impl::AddBody(Rigidbody* rb) {
  if (seqOf.count(rb)) return;
  std::uint64_t s = nextSeq++;
  seqOf[rb] = s;
  BumpBodyEpoch();
  BodyRec& b = bodies[s];
  b.rb = rb;
  b.seq = s;
  b.proxy.kind = Proxy::Body;
  b.proxy.body = &b;
  structureDirty = true;
}

void PhysicsSubsystem::Impl::RemoveBody(Rigidbody* rb) {
  auto it = seqOf.find(rb);
  if (it == seqOf.end()) return;
  std::uint64_t s = it->second;
  seqOf.erase(it);
  BumpBodyEpoch();
  auto bi = bodies.find(s);
  if (bi == bodies.end()) return;
  BodyRec& b = bi->second;
  // Collisions of the body end with it; the other sides hear of it once it is gone.
  std::vector<LostCollision> lost = TakeCollisionsOf(s, nullptr);
  DestroyBody(b);
  for (auto& [cs, c] : colliders)
    if (c.owner == &b) {
      DestroyStandalone(c);
      c.owner = nullptr;
      c.standalone = false;
      c.needsBuild = true;
    }
  for (auto& [ws, w] : wheels)
    if (w.body == &b) w.body = nullptr;
  for (auto& [js, j] : joints) {
    if (j.a == &b || j.b == &b) {
      DestroyJoint(j);
      j.a = j.b = nullptr;
      j.dirty = true;
    }
  }
  bodies.erase(bi);
  structureDirty = true;
  SendLost(lost);
}

void PhysicsSubsystem::Impl::AddCollider(Collider* c) {
  if (seqOf.count(c)) return;
  std::uint64_t s = nextSeq++;
  seqOf[c] = s;
  ColliderRec& r = colliders[s];
  r.c = c;
  r.seq = s;
  r.key = KeyOf(c);
  r.proxy.col = &r;
  structureDirty = true;
}

void PhysicsSubsystem::Impl::RemoveCollider(Collider* c) {
  auto it = seqOf.find(c);
  if (it == seqOf.end()) return;
  std::uint64_t s = it->second;
  auto ri = colliders.find(s);
  DropPairsOf(c, true);
  seqOf.erase(c);
  if (ri == colliders.end()) return;
  ColliderRec& r = ri->second;
  if (r.owner && !r.standalone) {
    // The compound points at the shape: rebuild the body without it before freeing it.
    BodyRec* owner = r.owner;
    r.owner = nullptr;
    RebuildBody(*owner);
  }
  DestroyStandalone(r);
  colliders.erase(ri);
}

void PhysicsSubsystem::Impl::AddWheel(WheelCollider* w) {
  if (seqOf.count(w)) return;
  std::uint64_t s = nextSeq++;
  seqOf[w] = s;
  wheels[s] = WheelRec{w, s, nullptr};
  structureDirty = true;
}

void PhysicsSubsystem::Impl::RemoveWheel(WheelCollider* w) {
  auto it = seqOf.find(w);
  if (it == seqOf.end()) return;
  auto wi = wheels.find(it->second);
  if (wi != wheels.end()) {
    if (BodyRec* b = wi->second.body) std::erase(b->wheels, &wi->second);
    wheels.erase(wi);
  }
  seqOf.erase(it);
}

void PhysicsSubsystem::Impl::AddJoint(Joint* j) {
  if (seqOf.count(j)) return;
  std::uint64_t s = nextSeq++;
  seqOf[j] = s;
  JointRec& r = joints[s];
  r.j = j;
  r.seq = s;
}

void PhysicsSubsystem::Impl::RemoveJoint(Joint* j) {
  auto it = seqOf.find(j);
  if (it == seqOf.end()) return;
  auto ji = joints.find(it->second);
  if (ji != joints.end()) {
    DestroyJoint(ji->second);
    joints.erase(ji);
  }
  seqOf.erase(it);
}

// ---- Building ------------------------------------------------------------------------------
namespace {
// Twelve triangles of a box, for static boxes too large for exact ray casts as a box shape.
void BoxTriangles(btVector3 h, std::vector<btVector3>& v, std::vector<int>& idx) {
  for (int i = 0; i < 8; ++i)
    v.emplace_back((i & 1) ? h.x() : -h.x(), (i & 2) ? h.y() : -h.y(), (i & 4) ? h.z() : -h.z());
  const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                            {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  for (auto& f : faces) idx.insert(idx.end(), {f[0], f[1], f[2]});
}
}  // namespace

std::unique_ptr<btCollisionShape> PhysicsSubsystem::Impl::MakeShape(ColliderRec& r, Vector3 s) {
  Collider* c = r.c;
  Vector3 as{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
  float maxS = std::max({as.x, as.y, as.z});
  r.meshData.reset();
  r.meshIndices.clear();
  r.meshVertices.clear();
  auto makeMesh = [&]() -> std::unique_ptr<btCollisionShape> {
    if (r.meshIndices.empty()) return nullptr;
    r.meshData = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(r.meshIndices.size() / 3), r.meshIndices.data(), 3 * static_cast<int>(sizeof(int)),
        static_cast<int>(r.meshVertices.size()), &r.meshVertices[0].m_floats[0],
        static_cast<int>(sizeof(btVector3)));
    return std::make_unique<btBvhTriangleMeshShape>(r.meshData.get(), true);
  };
  if (auto* b = dynamic_cast<BoxCollider*>(c)) {
    btVector3 h(std::max(1e-3f, std::fabs(b->size.x) * as.x * 0.5f), std::max(1e-3f, std::fabs(b->size.y) * as.y * 0.5f),
                std::max(1e-3f, std::fabs(b->size.z) * as.z * 0.5f));
    if (!r.owner && !c->isTrigger && std::max({h.x(), h.y(), h.z()}) > 100.0f) {
      BoxTriangles(h, r.meshVertices, r.meshIndices);
      return makeMesh();
    }
    return std::make_unique<btBoxShape>(h);
  }
  if (auto* sp = dynamic_cast<SphereCollider*>(c))
    return std::make_unique<btSphereShape>(std::max(1e-3f, sp->radius * maxS));
  if (auto* cc = dynamic_cast<CharacterController*>(c)) {
    float rad = std::max(1e-3f, cc->radius);
    return std::make_unique<btCapsuleShape>(rad, std::max(0.0f, cc->height - 2 * rad));
  }
  if (auto* cp = dynamic_cast<CapsuleCollider*>(c)) {
    int dir = std::clamp(cp->direction, 0, 2);
    float axisS = dir == 0 ? as.x : (dir == 1 ? as.y : as.z);
    float radS = dir == 0 ? std::max(as.y, as.z) : (dir == 1 ? std::max(as.x, as.z) : std::max(as.x, as.y));
    float rad = std::max(1e-3f, cp->radius * radS);
    float cyl = std::max(0.0f, cp->height * axisS - 2 * rad);
    if (dir == 0) return std::make_unique<btCapsuleShapeX>(rad, cyl);
    if (dir == 2) return std::make_unique<btCapsuleShapeZ>(rad, cyl);
    return std::make_unique<btCapsuleShape>(rad, cyl);
  }
  if (auto* m = dynamic_cast<MeshCollider*>(c)) {
    if (m->triangles.size() % 3 != 0) {
      Log::Error("MeshCollider on \"" + c->gameObject()->name() + "\": index count is not a multiple of 3");
      return nullptr;
    }
    for (int i : m->triangles)
      if (i < 0 || static_cast<std::size_t>(i) >= m->vertices.size()) {
        Log::Error("MeshCollider on \"" + c->gameObject()->name() + "\": triangle index out of range");
        return nullptr;
      }
    for (Vector3 v : m->vertices) r.meshVertices.push_back(ToBt(Vector3::Scale(v, s)));
    r.meshIndices = m->triangles;
    return makeMesh();
  }
  return nullptr;
}

void PhysicsSubsystem::Impl::AssignOwners() {
  for (auto& [s, r] : colliders) {
    BodyRec* owner = FindBody(r.c->attachedRigidbody());
    if (IsCharacter(r.c)) owner = nullptr;
    bool standalone = !owner || r.c->isTrigger || IsCharacter(r.c);
    if (owner && !standalone && IsMesh(r.c)) {
      Log::Warning("MeshCollider on \"" + r.c->gameObject()->name() +
                   "\" belongs to a rigid body; only static meshes collide, so it is ignored");
    }
    if (owner == r.owner && standalone == r.standalone) continue;
    if (r.owner && !r.standalone) r.owner->dirty = true;
    DestroyStandalone(r);
    r.owner = owner;
    r.standalone = standalone;
    r.needsBuild = true;
    if (owner && !standalone) owner->dirty = true;
  }
  for (auto& [s, b] : bodies) b.wheels.clear();
  for (auto& [s, w] : wheels) {
    w.body = FindBody(w.w->attachedRigidbody());
    if (w.body) w.body->wheels.push_back(&w);
  }
  structureDirty = false;
}

void PhysicsSubsystem::Impl::DestroyBody(BodyRec& b) {
  if (!b.body) return;
  for (auto& [s, j] : joints)
    if (j.a == &b || j.b == &b) {
      DestroyJoint(j);
      j.dirty = true;
    }
  world.removeRigidBody(b.body.get());
  b.body.reset();
  b.compound.reset();
  b.placeholder.reset();
  b.children.clear();
}

void PhysicsSubsystem::Impl::RebuildBody(BodyRec& b) {
  Rigidbody* rb = b.rb;
  Transform* t = rb->transform();
  btTransform objPose;
  btVector3 lv(0, 0, 0), av(0, 0, 0);
  bool had = b.body != nullptr;
  if (had) {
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
  for (auto& [s, r] : colliders) {
    if (r.owner != &b || r.standalone || IsMesh(r.c)) continue;
    Transform* ct = r.c->transform();
    Vector3 sc = ct->lossyScale();
    if (r.needsBuild || !r.shape) {
      r.shape = MakeShape(r, sc);
      r.key = KeyOf(r.c);
      r.needsBuild = false;
    }
    if (!r.shape) continue;
    Quaternion crot = ct->rotation();
    Vector3 world = ct->position() + crot * Vector3::Scale(r.c->center, sc);
    kids.push_back({&r, invRot * (world - bodyPos), invRot * crot, Volume(r.c, sc)});
  }

  // Centre of mass: volume-weighted centre of the shapes unless set from outside.
  Vector3 autoCom;
  float vol = 0;
  for (auto& k : kids) {
    autoCom += k.pos * k.volume;
    vol += k.volume;
  }
  if (vol > 0) autoCom = autoCom / vol;
  if (rb->centerOfMass != PhysicsAccess::lastCom(*rb)) PhysicsAccess::explicitCom(*rb) = true;
  if (PhysicsAccess::explicitCom(*rb)) {
    b.com = rb->centerOfMass;
  } else {
    b.com = autoCom;
    rb->centerOfMass = autoCom;
  }
  PhysicsAccess::lastCom(*rb) = rb->centerOfMass;

  bool kin = rb->isKinematic;
  float mass = std::max(1e-4f, rb->mass);
  btCollisionShape* shape = nullptr;
  btVector3 inertia(0, 0, 0);
  int group = kDynamicGroup, mask = kAllGroups;
  if (kids.empty()) {
    b.placeholder = std::make_unique<btSphereShape>(0.5f);
    shape = b.placeholder.get();
    shape->calculateLocalInertia(mass, inertia);
    group = 0;
    mask = 0;
  } else {
    b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(kids.size()));
    for (auto& k : kids) {
      b.compound->addChildShape(MakeTransform(k.pos - b.com, k.rot), k.rec->shape.get());
      b.children.push_back(k.rec);
    }
    shape = b.compound.get();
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
  btRigidBody* body = b.body.get();
  body->setUserPointer(&b.proxy);
  body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  if (kin) {
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body->setActivationState(DISABLE_DEACTIVATION);
  }
  world.addRigidBody(body, group, mask);
  body->setGravity(rb->useGravity && !kin ? gravity : btVector3(0, 0, 0));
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
    float minHalf = std::max(0.01f, std::min({half.x(), half.y(), half.z()}));
    body->setCcdMotionThreshold(std::min(0.05f, minHalf * 0.5f));
    body->setCcdSweptSphereRadius(minHalf * 0.8f);
  }
  if (had && !kin) {
    body->setLinearVelocity(lv);
    body->setAngularVelocity(av);
  }
  b.mass = rb->mass;
  b.kinematic = kin;
  b.gravityOn = rb->useGravity ? 1.0f : 0.0f;
  b.constraints = rb->constraints;
  b.prevObj = b.currObj = objPose;
  b.chain = ChainVersion(t);
  b.dirty = false;
  ++b.generation;
  // Attached triggers take their offset from the new body.
  for (auto& [s, r] : colliders)
    if (r.owner == &b && r.standalone) r.needsBuild = true;
}

void PhysicsSubsystem::Impl::DestroyStandalone(ColliderRec& r) {
  if (r.object) {
    world.removeCollisionObject(r.object.get());
    r.object.reset();
  }
  if (r.standalone || !r.owner) {
    r.shape.reset();
    r.meshData.reset();
  }
}

void PhysicsSubsystem::Impl::BuildStandalone(ColliderRec& r) {
  DestroyStandalone(r);
  r.needsBuild = false;
  r.key = KeyOf(r.c);
  r.builtTrigger = r.c->isTrigger;
  Transform* ct = r.c->transform();
  Vector3 sc = ct->lossyScale();
  r.shape = MakeShape(r, sc);
  if (!r.shape) return;
  bool character = IsCharacter(r.c);
  r.object = std::make_unique<btCollisionObject>();
  btCollisionObject* o = r.object.get();
  o->setCollisionShape(r.shape.get());
  btTransform colPose = MakeTransform(ct->position() + ct->rotation() * Vector3::Scale(r.c->center, sc), ct->rotation());
  if (character) colPose.setRotation(btQuaternion::getIdentity());  // the capsule stays upright
  r.proxy.body = r.owner;
  int group, mask;
  if (character) {
    r.proxy.kind = Proxy::Character;
    o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT |
                         (r.c->isTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    o->setActivationState(DISABLE_DEACTIVATION);
    group = r.c->isTrigger ? kTriggerGroup : kCharacterGroup;
    mask = kAllGroups;
  } else if (r.c->isTrigger) {
    r.proxy.kind = Proxy::Trigger;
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
    mask = kDynamicGroup | kTriggerGroup | kCharacterGroup | kQueryGroup;
  }
  if (r.owner && r.owner->body) {
    // The offset comes from the transforms (both drawn the same way); the pose from the
    // body's simulated pose.
    btTransform bodyT = TransformPose(r.owner->rb->transform());
    r.localToBody = bodyT.inverse() * colPose;
    colPose = ObjectPose(*r.owner) * r.localToBody;
  }
  o->setWorldTransform(colPose);
  o->setInterpolationWorldTransform(colPose);
  o->setUserPointer(&r.proxy);
  world.addCollisionObject(o, group, mask);
  r.chain = ChainVersion(ct);
}

void PhysicsSubsystem::Impl::DestroyJoint(JointRec& j) {
  if (!j.constraint) return;
  world.removeConstraint(j.constraint.get());
  j.constraint.reset();
}

void PhysicsSubsystem::Impl::RebuildJoint(JointRec& jr) {
  DestroyJoint(jr);
  jr.dirty = false;
  Joint* j = jr.j;
  jr.a = FindBody(j->GetComponent<Rigidbody>());
  Rigidbody* conn = j->connectedBody.get();
  jr.b = FindBody(conn);
  jr.builtConnected = j->connectedBody.handle;
  jr.builtCollision = j->enableCollision;
  if (!jr.a || !jr.a->body || (conn && (!jr.b || !jr.b->body))) return;
  jr.genA = jr.a->generation;
  jr.genB = jr.b ? jr.b->generation : 0;
  btTransform objA = ObjectPose(*jr.a);
  btTransform frameA(btQuaternion::getIdentity(), ToBt(j->anchor - jr.a->com));
  btTransform worldAnchor = objA * btTransform(btQuaternion::getIdentity(), ToBt(j->anchor));
  std::unique_ptr<btGeneric6DofSpring2Constraint> c;
  if (jr.b) {
    btTransform objB = ObjectPose(*jr.b);
    btTransform inB = objB.inverse() * worldAnchor;  // anchor frame in B's object frame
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
      c->setFrames(fixedFrame, inA);
    } else {
      j->connectedAnchor = FromBt(worldAnchor.getOrigin());
    }
  }
  auto range = [](JointMotion m, float lo, float hi, float& outLo, float& outHi) {
    if (m == JointMotion::Locked) outLo = outHi = 0;
    else if (m == JointMotion::Limited) outLo = lo, outHi = hi;
    else outLo = 1, outHi = -1;  // lower above upper: free
  };
  btVector3 linLo(0, 0, 0), linHi(0, 0, 0), angLo(0, 0, 0), angHi(0, 0, 0);
  if (auto* cj = dynamic_cast<ConfigurableJoint*>(j)) {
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
      btVector3 pivotB = j->autoConfigureConnectedAnchor ? objB.inverse() * worldAnchor.getOrigin() : ToBt(j->connectedAnchor);
      built = std::make_unique<btPoint2PointConstraint>(*jr.a->body, *jr.b->body, frameA.getOrigin(),
                                                        pivotB - ToBt(jr.b->com));
    } else {
      built = std::make_unique<btPoint2PointConstraint>(*jr.a->body, frameA.getOrigin());
    }
  }
  world.addConstraint(built.get(), !j->enableCollision);
  jr.constraint = std::move(built);
  jr.a->body->activate(true);
  if (jr.b) jr.b->body->activate(true);
}

// ---- Sync ----------------------------------------------------------------------------------
void PhysicsSubsystem::Impl::Sync() {
  if (structureDirty) AssignOwners();
  // Collider parameters changed from code.
  bool reassign = false;
  for (auto& [s, r] : colliders) {
    ShapeKey k = KeyOf(r.c);
    if (k == r.key) continue;
    bool triggerChanged = (k.v[7] != 0) != (r.key.v[7] != 0);
    r.key = k;
    if (triggerChanged) reassign = true;
    r.needsBuild = true;
    if (r.owner && !r.standalone) r.owner->dirty = true;
  }
  if (reassign) {
    structureDirty = true;
    AssignOwners();
  }
  for (auto& [s, b] : bodies) {
    Rigidbody* rb = b.rb;
    if (rb->isKinematic != b.kinematic || rb->centerOfMass != PhysicsAccess::lastCom(*rb)) b.dirty = true;
    if (b.dirty || !b.body) {
      RebuildBody(b);
    }
    btRigidBody* body = b.body.get();
    if (rb->mass != b.mass) {
      btVector3 inertia(0, 0, 0);
      float m = std::max(1e-4f, rb->mass);
      if (!b.kinematic) {
        body->getCollisionShape()->calculateLocalInertia(m, inertia);
        body->setMassProps(m, inertia);
        body->updateInertiaTensor();
      }
      b.mass = rb->mass;
    }
    float g = rb->useGravity ? 1.0f : 0.0f;
    if (g != b.gravityOn) {
      b.gravityOn = g;
      body->activate(true);
    }
    body->setGravity(rb->useGravity && !b.kinematic ? gravity : btVector3(0, 0, 0));
    if (!(rb->constraints.freezeRotationX == b.constraints.freezeRotationX &&
          rb->constraints.freezeRotationY == b.constraints.freezeRotationY &&
          rb->constraints.freezeRotationZ == b.constraints.freezeRotationZ)) {
      b.constraints = rb->constraints;
      body->setAngularFactor(btVector3(b.constraints.freezeRotationX ? 0.0f : 1.0f,
                                       b.constraints.freezeRotationY ? 0.0f : 1.0f,
                                       b.constraints.freezeRotationZ ? 0.0f : 1.0f));
    }
    // Teleports: the transform (or a parent) was moved by code since we last wrote it.
    Transform* t = BodyTransform(b);
    std::uint64_t chain = ChainVersion(t);
    if (chain != b.chain) {
      btTransform obj = TransformPose(t);
      btTransform com = obj * btTransform(btQuaternion::getIdentity(), ToBt(b.com));
      body->setWorldTransform(com);
      body->setInterpolationWorldTransform(com);
      body->activate(true);
      b.prevObj = b.currObj = obj;
      b.chain = chain;
    }
    if (b.hasMovePos || b.hasMoveRot) {
      btTransform obj = ObjectPose(b);
      if (b.hasMovePos) obj.setOrigin(ToBt(b.movePos));
      if (b.hasMoveRot) obj.setRotation(ToBt(b.moveRot));
      btTransform com = obj * btTransform(btQuaternion::getIdentity(), ToBt(b.com));
      body->setWorldTransform(com);
      if (!b.kinematic) {
        body->setInterpolationWorldTransform(com);
        b.prevObj = b.currObj = obj;
      }
      body->activate(true);
      b.hasMovePos = b.hasMoveRot = false;
    }
  }
  for (auto& [s, r] : colliders) {
    if (!r.standalone) continue;
    if (r.needsBuild) {
      BuildStandalone(r);
      continue;
    }
    if (!r.object || r.owner) continue;
    // A static collider (or a character) moved by code.
    Transform* ct = r.c->transform();
    std::uint64_t chain = ChainVersion(ct);
    if (chain == r.chain) continue;
    r.chain = chain;
    Vector3 sc = ct->lossyScale();
    btTransform pose = MakeTransform(ct->position() + ct->rotation() * Vector3::Scale(r.c->center, sc), ct->rotation());
    if (IsCharacter(r.c)) pose = btTransform(btQuaternion::getIdentity(), ToBt(ct->position() + r.c->center));
    r.object->setWorldTransform(pose);
    r.object->setInterpolationWorldTransform(pose);
    world.updateSingleAabb(r.object.get());
  }
  for (auto& [s, j] : joints) {
    Joint* jc = j.j;
    BodyRec* a = FindBody(jc->GetComponent<Rigidbody>());
    BodyRec* b = FindBody(jc->connectedBody.get());
    bool stale = j.dirty || a != j.a || b != j.b || jc->connectedBody.handle != j.builtConnected ||
                 jc->enableCollision != j.builtCollision || (a && a->generation != j.genA) ||
                 (b && b->generation != j.genB) || (!j.constraint && a && a->body);
    if (stale) RebuildJoint(j);
  }
}

// ---- Step ----------------------------------------------------------------------------------
void PhysicsSubsystem::Impl::Step(float dt) {
  Sync();
  ++steps;
  for (auto& [s, b] : bodies) {
    btRigidBody* body = b.body.get();
    b.prevObj = b.currObj;
    if (b.kinematic) {
      b.preStepVelocity = body->getLinearVelocity();
      continue;
    }
    if (body->isActive()) {
      // Drag as the engine means it: a fraction drag*dt of the velocity is lost each step.
      if (b.rb->drag > 0) body->setLinearVelocity(body->getLinearVelocity() * std::max(0.0f, 1.0f - b.rb->drag * dt));
      if (b.rb->angularDrag > 0)
        body->setAngularVelocity(body->getAngularVelocity() * std::max(0.0f, 1.0f - b.rb->angularDrag * dt));
    }
    b.preStepVelocity = body->getLinearVelocity();
  }
  // Triggers carried by bodies follow them.
  for (auto& [s, r] : colliders) {
    if (!r.standalone || !r.owner || !r.object || !r.owner->body) continue;
    btTransform pose = ObjectPose(*r.owner) * r.localToBody;
    r.object->setWorldTransform(pose);
  }
  StepWheels(dt);
  world.stepSimulation(dt, 0, dt);

  // Write poses back, parents before children so nested bodies land where they are.
  std::vector<std::pair<int, BodyRec*>> order = WriteOrder();
  for (auto& [d, b] : order) {
    b->currObj = ObjectPose(*b);
    // A nested body is written even when still: its parent may have carried it off.
    if (d == 0 && b->hasWritten && b->currObj == b->written) continue;
    b->written = b->currObj;
    b->hasWritten = true;
    b->rb->transform()->SetPositionAndRotation(FromBt(b->currObj.getOrigin()), FromBt(b->currObj.getRotation()));
  }
  for (auto& [d, b] : order) b->chain = ChainVersion(b->rb->transform());
  CollectContacts();
  world.ReleaseSwept();
}

std::vector<std::pair<int, BodyRec*>> PhysicsSubsystem::Impl::WriteOrder() {
  std::vector<std::pair<int, BodyRec*>> order;
  order.reserve(bodies.size());
  for (auto& [s, b] : bodies) {
    if (!b.body) continue;
    int depth = 0;
    for (Transform* t = b.rb->transform()->parent(); t; t = t->parent()) ++depth;
    order.emplace_back(depth, &b);
  }
  std::stable_sort(order.begin(), order.end(), [](auto& x, auto& y) { return x.first < y.first; });
  return order;
}

void PhysicsSubsystem::Impl::Interpolate() {
  double dt = Time::fixedDeltaTime();
  if (dt <= 0) return;
  float alpha = static_cast<float>(std::clamp((Time::timeAsDouble() - Time::fixedTimeAsDouble()) / dt, 0.0, 1.0));
  bool any = false;
  for (auto& [d, bp] : WriteOrder()) {
    BodyRec& b = *bp;
    if (!b.rb->interpolate || b.kinematic || !b.body || b.prevObj == b.currObj) continue;
    btVector3 p = b.prevObj.getOrigin().lerp(b.currObj.getOrigin(), alpha);
    btQuaternion q = b.prevObj.getRotation().slerp(b.currObj.getRotation(), alpha);
    btTransform pose(q, p);
    if (d == 0 && pose == b.written) continue;
    b.written = pose;
    b.rb->transform()->SetPositionAndRotation(FromBt(p), FromBt(q));
    any = true;
  }
  if (any)
    for (auto& [s, b] : bodies) b.chain = ChainVersion(b.rb->transform());
}

// ---- Contacts and callbacks ----------------------------------------------------------------
Collider* PhysicsSubsystem::Impl::ColliderOf(const btCollisionObject* obj, int childIndex) {
  auto* p = obj ? static_cast<Proxy*>(obj->getUserPointer()) : nullptr;
  if (!p) return nullptr;
  if (p->kind == Proxy::Body) {
    auto& kids = p->body->children;
    if (kids.empty()) return nullptr;
    std::size_t i = (childIndex >= 0 && static_cast<std::size_t>(childIndex) < kids.size()) ? static_cast<std::size_t>(childIndex) : 0;
    return kids[i] ? kids[i]->c : nullptr;
  }
  return p->col ? p->col->c : nullptr;
}

namespace {
struct PendingEvent {
  enum Type { CEnter, CStay, CExit, TEnter, TStay, TExit } type;
  Ref<Collider> self, other;
  Collision collision;
};

GameObject* BodyObject(Collider* c) {
  if (!c) return nullptr;
  Rigidbody* rb = c->attachedRigidbody();
  return rb ? rb->gameObject() : c->gameObject();
}

void Deliver(const PendingEvent& e) {
  Collider* self = e.self.get();
  if (!self) return;
  GameObject* bodyGo = BodyObject(self);
  GameObject* colGo = self->gameObject();
  Collider* other = e.other.get();
  switch (e.type) {
    case PendingEvent::TEnter:
    case PendingEvent::TStay:
    case PendingEvent::TExit:
      if (!other) return;
      ForReceivers(colGo, bodyGo, [&](Component* c) {
        if (e.type == PendingEvent::TEnter) c->OnTriggerEnter(other);
        else if (e.type == PendingEvent::TStay) c->OnTriggerStay(other);
        else c->OnTriggerExit(other);
      });
      break;
    default:
      ForReceivers(bodyGo, colGo, [&](Component* c) {
        if (e.type == PendingEvent::CEnter) c->OnCollisionEnter(e.collision);
        else if (e.type == PendingEvent::CStay) c->OnCollisionStay(e.collision);
        else c->OnCollisionExit(e.collision);
      });
  }
}

Vector3 VelocityOf(Rigidbody* rb, const BodyRec* b, bool preStep) {
  if (!rb || !b || !b->body) return {};
  return FromBt(preStep ? b->preStepVelocity : b->body->getLinearVelocity());
}
}  // namespace

void PhysicsSubsystem::Impl::DropPairsOf(const Collider* c, bool notify) {
  auto it = seqOf.find(c);
  if (it == seqOf.end()) return;
  std::uint64_t s = it->second;
  std::vector<PendingEvent> exits;
  for (auto p = triggerPairs.begin(); p != triggerPairs.end();) {
    if (p->first.a != s && p->first.b != s) {
      ++p;
      continue;
    }
    if (notify && p->second.a.get() && p->second.b.get()) {
      exits.push_back({PendingEvent::TExit, p->second.a, p->second.b, {}});
      exits.push_back({PendingEvent::TExit, p->second.b, p->second.a, {}});
    }
    p = triggerPairs.erase(p);
  }
  std::vector<LostCollision> lost = TakeCollisionsOf(0, c);
  if (!notify) lost.clear();
  // Leaving a volume by being switched off or destroyed is still leaving it.
  for (auto& e : exits) Deliver(e);
  SendLost(lost);
}

std::vector<LostCollision> PhysicsSubsystem::Impl::TakeCollisionsOf(std::uint64_t bodySeq, const Collider* c) {
  std::vector<LostCollision> lost;
  for (auto p = collisionPairs.begin(); p != collisionPairs.end();) {
    CollisionPair& pair = p->second;
    bool goneA = (bodySeq && p->first.a == bodySeq) || (c && pair.colA.get() == c);
    bool goneB = (bodySeq && p->first.b == bodySeq) || (c && pair.colB.get() == c);
    if (!goneA && !goneB) {
      ++p;
      continue;
    }
    // The side that stays is told, with what it last knew of the contact.
    if (goneA && !goneB && pair.colB.get()) lost.push_back({pair.colB, pair.colA, pair.lastB});
    if (goneB && !goneA && pair.colA.get()) lost.push_back({pair.colA, pair.colB, pair.lastA});
    p = collisionPairs.erase(p);
  }
  return lost;
}

void PhysicsSubsystem::Impl::SendLost(std::vector<LostCollision>& lost) {
  for (LostCollision& l : lost) Deliver({PendingEvent::CExit, l.self, l.other, std::move(l.collision)});
}

void PhysicsSubsystem::Impl::CollectContacts() {
  constexpr float kTouch = 0.01f;      // m: a new contact begins within this distance
  constexpr float kKeepTouch = 0.03f;  // m: a running contact lasts while within this
  struct NowCollision {
    Collider* colA;
    Collider* colB;
    const btPersistentManifold* m;
    bool swapped;  // manifold body0 is side B
  };
  std::map<PairKey, std::pair<Collider*, Collider*>> nowTriggers;
  std::map<PairKey, NowCollision> nowCollisions;
  // A swept contact point that had to push this step brought the two sides together: they
  // touch at the end of the step (its stored distance is the gap before it).
  auto SeparationOf = [&](const btPersistentManifold* m, int k) {
    const btManifoldPoint& pt = m->getContactPoint(k);
    if (pt.m_appliedImpulse > 0 && pt.getDistance() > 0 && world.IsPredictive(m)) return 0.0f;
    return static_cast<float>(pt.getDistance());
  };

  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    int nc = m->getNumContacts();
    if (nc == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    auto* p0 = static_cast<Proxy*>(o0->getUserPointer());
    auto* p1 = static_cast<Proxy*>(o1->getUserPointer());
    if (!p0 || !p1) continue;
    bool trig = p0->kind == Proxy::Trigger || p1->kind == Proxy::Trigger ||
                !o0->hasContactResponse() || !o1->hasContactResponse();
    if (trig) {
      for (int k = 0; k < nc; ++k) {
        const btManifoldPoint& pt = m->getContactPoint(k);
        if (pt.getDistance() > 0.0f) continue;
        Collider* c0 = ColliderOf(o0, pt.m_index0);
        Collider* c1 = ColliderOf(o1, pt.m_index1);
        if (!c0 || !c1) continue;
        auto s0 = seqOf.find(c0), s1 = seqOf.find(c1);
        if (s0 == seqOf.end() || s1 == seqOf.end()) continue;
        PairKey key = s0->second < s1->second ? PairKey{s0->second, s1->second} : PairKey{s1->second, s0->second};
        nowTriggers[key] = s0->second < s1->second ? std::make_pair(c0, c1) : std::make_pair(c1, c0);
      }
      continue;
    }
    bool dyn0 = p0->kind == Proxy::Body && !p0->body->kinematic;
    bool dyn1 = p1->kind == Proxy::Body && !p1->body->kinematic;
    if (!dyn0 && !dyn1) continue;
    std::uint64_t k0 = p0->kind == Proxy::Body ? p0->body->seq : p0->col->seq;
    std::uint64_t k1 = p1->kind == Proxy::Body ? p1->body->seq : p1->col->seq;
    PairKey key = k0 < k1 ? PairKey{k0, k1} : PairKey{k1, k0};
    float minDist = 1e30f;
    int deepest = 0;
    for (int k = 0; k < nc; ++k)
      if (float d = SeparationOf(m, k); d < minDist) minDist = d, deepest = k;
    bool running = collisionPairs.count(key) != 0;
    if (minDist > (running ? kKeepTouch : kTouch)) continue;
    const btManifoldPoint& pt = m->getContactPoint(deepest);
    Collider* c0 = ColliderOf(o0, pt.m_index0);
    Collider* c1 = ColliderOf(o1, pt.m_index1);
    if (!c0 || !c1) continue;
    bool swapped = k0 > k1;
    nowCollisions[key] = swapped ? NowCollision{c1, c0, m, true} : NowCollision{c0, c1, m, false};
  }

  std::vector<PendingEvent> events;
  auto makeCollision = [&](Collider* self, Collider* other, const btPersistentManifold* m, bool selfIsBody0,
                           bool preStep) {
    Collision col;
    col.collider = other;
    col.rigidbody = other ? other->attachedRigidbody() : nullptr;
    col.gameObject = BodyObject(other);
    Rigidbody* selfRb = self->attachedRigidbody();
    col.relativeVelocity = VelocityOf(col.rigidbody, FindBody(col.rigidbody), preStep) -
                           VelocityOf(selfRb, FindBody(selfRb), preStep);
    if (m) {
      for (int k = 0; k < m->getNumContacts(); ++k) {
        const btManifoldPoint& pt = m->getContactPoint(k);
        float sep = SeparationOf(m, k);
        if (sep > kKeepTouch) continue;
        // Bullet's normal points from body1 towards body0.
        btVector3 nrm = selfIsBody0 ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;
        btVector3 p = selfIsBody0 ? pt.getPositionWorldOnA() : pt.getPositionWorldOnB();
        col.contacts.push_back({FromBt(p), FromBt(nrm), sep});
      }
    }
    return col;
  };

  // Collisions: enter for new pairs, stay for running ones, exit for those that ended.
  std::map<PairKey, CollisionPair> running;
  for (auto& [key, now] : nowCollisions) {
    auto it = collisionPairs.find(key);
    bool fresh = it == collisionPairs.end();
    PendingEvent::Type t = fresh ? PendingEvent::CEnter : PendingEvent::CStay;
    bool aIsBody0 = !now.swapped;
    CollisionPair& p = running[key];
    p.colA = now.colA;
    p.colB = now.colB;
    p.lastA = makeCollision(now.colA, now.colB, now.m, aIsBody0, fresh);
    p.lastB = makeCollision(now.colB, now.colA, now.m, !aIsBody0, fresh);
    events.push_back({t, now.colA, now.colB, p.lastA});
    events.push_back({t, now.colB, now.colA, p.lastB});
  }
  for (auto& [key, pair] : collisionPairs) {
    if (nowCollisions.count(key)) continue;
    Collider* a = pair.colA.get();
    Collider* b = pair.colB.get();
    if (!a || !b) continue;
    events.push_back({PendingEvent::CExit, a, b, makeCollision(a, b, nullptr, true, false)});
    events.push_back({PendingEvent::CExit, b, a, makeCollision(b, a, nullptr, true, false)});
  }
  collisionPairs = std::move(running);

  // Triggers, the same way, reported to both sides.
  for (auto& [key, now] : nowTriggers) {
    PendingEvent::Type t = triggerPairs.count(key) ? PendingEvent::TStay : PendingEvent::TEnter;
    events.push_back({t, now.first, now.second, {}});
    events.push_back({t, now.second, now.first, {}});
  }
  for (auto& [key, pair] : triggerPairs) {
    if (nowTriggers.count(key)) continue;
    if (!pair.a.get() || !pair.b.get()) continue;
    events.push_back({PendingEvent::TExit, pair.a, pair.b, {}});
    events.push_back({PendingEvent::TExit, pair.b, pair.a, {}});
  }
  triggerPairs.clear();
  for (auto& [key, now] : nowTriggers) triggerPairs[key] = TriggerPair{now.first, now.second};

  // Callbacks may switch objects off (dropping pairs) or destroy them; the list is fixed now.
  for (auto& e : events) Deliver(e);
}

// ---- Queries -------------------------------------------------------------------------------
namespace {
bool LayerPasses(const Collider* c, int mask) {
  if (mask == Physics::AllLayers) return true;
  int layer = c->gameObject()->layer();
  return layer >= 0 && layer < 32 && (mask & (1 << layer)) != 0;
}

struct RayCallback final : btCollisionWorld::RayResultCallback {
  bool all = false;
  int layerMask = -1;
  const btCollisionObject* ignore = nullptr;
  btVector3 from, to;
  std::vector<PhysicsSubsystem::Impl::RayHitRaw> hits;

  bool needsCollision(btBroadphaseProxy* p) const override {
    if (!RayResultCallback::needsCollision(p)) return false;
    return static_cast<btCollisionObject*>(p->m_clientObject) != ignore;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = PhysicsSubsystem::Impl::ColliderOf(r.m_collisionObject, child);
    if (!c || !LayerPasses(c, layerMask)) return m_closestHitFraction;
    btVector3 nrm = normalInWorldSpace ? r.m_hitNormalLocal
                                       : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    PhysicsSubsystem::Impl::RayHitRaw h{r.m_hitFraction, from.lerp(to, r.m_hitFraction), nrm.normalized(), c};
    m_collisionObject = r.m_collisionObject;
    if (all) {
      hits.push_back(h);
      return m_closestHitFraction;
    }
    if (hits.empty()) hits.push_back(h);
    else hits[0] = h;
    m_closestHitFraction = r.m_hitFraction;
    return m_closestHitFraction;
  }
};

struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* self = nullptr;
  int layerMask = -1;
  std::map<std::uint64_t, Collider*>* found = nullptr;
  const std::unordered_map<const Object*, std::uint64_t>* seqOf = nullptr;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() > 0.0f) return 0;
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
  if (all)
    std::stable_sort(cb.hits.begin(), cb.hits.end(), [](auto& a, auto& b) { return a.fraction < b.fraction; });
  return std::move(cb.hits);
}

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

// ---- PhysicsSubsystem ------------------------------------------------------------------------
PhysicsSubsystem::PhysicsSubsystem() : impl_(std::make_unique<Impl>()) {
  // Components made before the subsystem was installed join now.
  if (World* w = World::CurrentOrNull()) {
    for (GameObject* go : w->AllObjects()) {
      if (!go->activeInHierarchy()) continue;
      for (const auto& c : go->components()) {
        if (!c->enabled() || c->destroyPending()) continue;
        if (auto* rb = dynamic_cast<Rigidbody*>(c.get())) impl_->AddBody(rb);
        else if (auto* col = dynamic_cast<Collider*>(c.get())) impl_->AddCollider(col);
        else if (auto* wh = dynamic_cast<WheelCollider*>(c.get())) impl_->AddWheel(wh);
        else if (auto* j = dynamic_cast<Joint*>(c.get())) impl_->AddJoint(j);
      }
    }
  }
}

PhysicsSubsystem::~PhysicsSubsystem() = default;

PhysicsSubsystem* PhysicsSubsystem::Current() {
  World* w = World::CurrentOrNull();
  return w ? w->GetSubsystem<PhysicsSubsystem>() : nullptr;
}

void PhysicsSubsystem::FixedStep(float dt) { impl_->Step(dt); }
void PhysicsSubsystem::LateFrame() { impl_->Interpolate(); }

void PhysicsSubsystem::OnDestroying(Object* obj) {
  // Normally OnDisable already unregistered the component; this covers the rest.
  if (!impl_->seqOf.count(obj)) return;
  if (auto* rb = dynamic_cast<Rigidbody*>(obj)) impl_->RemoveBody(rb);
  else if (auto* c = dynamic_cast<Collider*>(obj)) impl_->RemoveCollider(c);
  else if (auto* w = dynamic_cast<WheelCollider*>(obj)) impl_->RemoveWheel(w);
  else if (auto* j = dynamic_cast<Joint*>(obj)) impl_->RemoveJoint(j);
}

std::uint64_t PhysicsSubsystem::stepCount() const { return impl_->steps; }
std::size_t PhysicsSubsystem::bodyCount() const { return impl_->bodies.size(); }

}  // namespace qm
