// The Bullet world behind PhysicsSubsystem: building bodies from components, the fixed step,
// pose write-back, contact folding into enter/stay/exit callbacks, and queries.
//
// Determinism: every record is kept in maps keyed by a sequence number handed out in
// registration order, so Bullet sees insertions in the same order on every run, and callbacks
// are sent in key order. Nothing reads a clock.
//
// This file holds the registry of records, the sync, the step and the write-back;
// physics_build.cpp builds Bullet objects from components, physics_contacts.cpp folds contacts
// into callbacks, physics_queries.cpp answers ray casts, overlaps and sweeps.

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

std::uint64_t WatchedChainVersion(const Transform* t) {
  std::uint64_t sum = 0;
  for (; t; t = t->parent()) {
    t->MarkWatched();
    sum += t->version();
  }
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
  // Only bodies that move need a new bounding box each step; static colliders moved by code
  // update theirs in Sync. (A city holds thousands of static colliders.)
  world.setForceUpdateAllAabbs(false);
}

PhysicsSubsystem::Impl::~Impl() {
  BumpBodyEpoch();
  for (auto& [s, b] : bodies) PhysicsAccess::rec(*b.rb) = nullptr, PhysicsAccess::recWorld(*b.rb) = nullptr;
  for (auto& [s, c] : colliders) PhysicsAccess::rec(*c.c) = nullptr, PhysicsAccess::recWorld(*c.c) = nullptr;
  for (auto& [s, j] : joints) DestroyJoint(j);
  for (auto& [s, c] : colliders) DestroyStandalone(c);
  for (auto& [s, b] : bodies) DestroyBody(b);
}

BodyRec* PhysicsSubsystem::Impl::FindBody(const Rigidbody* rb) {
  if (!rb || PhysicsAccess::recWorld(*rb) != this) return nullptr;
  return PhysicsAccess::rec(*rb);
}

ColliderRec* PhysicsSubsystem::Impl::FindCollider(const Collider* c) {
  if (!c || PhysicsAccess::recWorld(*c) != this) return nullptr;
  return PhysicsAccess::rec(*c);
}

void PhysicsSubsystem::Impl::MarkBuild(ColliderRec& r) {
  r.needsBuild = true;
  buildPending.push_back(r.seq);
}

void PhysicsSubsystem::Impl::ColliderChanged(ColliderRec& r) {
  if (r.changeQueued) return;
  r.changeQueued = true;
  changedColliders.push_back(r.seq);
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
  ++bodyLayout;
  PhysicsAccess::rec(*rb) = &b;
  PhysicsAccess::recWorld(*rb) = this;
  b.rb = rb;
  b.seq = s;
  b.proxy.kind = Proxy::Body;
  b.proxy.body = &b;
  MarkSubtreeOwnersPending(rb->transform());
  structureDirty = true;
}

void PhysicsSubsystem::Impl::RemoveBody(Rigidbody* rb) {
  auto it = seqOf.find(rb);
  if (it == seqOf.end()) return;
  std::uint64_t s = it->second;
  seqOf.erase(it);
  BumpBodyEpoch();
  PhysicsAccess::rec(*rb) = nullptr;
  PhysicsAccess::recWorld(*rb) = nullptr;
  auto bi = bodies.find(s);
  if (bi == bodies.end()) return;
  BodyRec& b = bi->second;
  // Collisions of the body end with it; the other sides hear of it once it is gone.
  std::vector<LostCollision> lost = TakeCollisionsOf(s, nullptr);
  DestroyBody(b);
  for (ColliderRec* c : b.owned) {
    DestroyStandalone(*c);
    c->owner = nullptr;
    c->standalone = false;
    ++colliderLayout;
    MarkBuild(*c);
    ownerPending.push_back(c->seq);  // a body further up may own it now
  }
  b.owned.clear();
  for (WheelRec* w : b.wheels) {
    w->body = nullptr;
    ownerPending.push_back(w->seq);
  }
  b.wheels.clear();
  for (auto& [js, j] : joints) {
    if (j.a == &b || j.b == &b) {
      DestroyJoint(j);
      j.a = j.b = nullptr;
      j.dirty = true;
    }
  }
  bodies.erase(bi);
  ++bodyLayout;
  structureDirty = true;
  SendLost(lost);
}

void PhysicsSubsystem::Impl::AddCollider(Collider* c) {
  if (seqOf.count(c)) return;
  std::uint64_t s = nextSeq++;
  seqOf[c] = s;
  ColliderRec& r = colliders[s];
  PhysicsAccess::rec(*c) = &r;
  PhysicsAccess::recWorld(*c) = this;
  r.c = c;
  r.shapeKind = ShapeKindOf(c);
  r.seq = s;
  r.key = KeyOf(c, r.shapeKind);
  r.proxy.col = &r;
  ++colliderLayout;
  buildPending.push_back(s);
  if (r.shapeKind == 5) characters.push_back(s);
  ownerPending.push_back(s);
  structureDirty = true;
}

void PhysicsSubsystem::Impl::RemoveCollider(Collider* c) {
  auto it = seqOf.find(c);
  if (it == seqOf.end()) return;
  std::uint64_t s = it->second;
  auto ri = colliders.find(s);
  DropPairsOf(c, true);
  seqOf.erase(c);
  PhysicsAccess::rec(*c) = nullptr;
  PhysicsAccess::recWorld(*c) = nullptr;
  if (ri == colliders.end()) return;
  ColliderRec& r = ri->second;
  if (r.owner && !r.standalone) {
    // The compound points at the shape: rebuild the body without it before freeing it.
    BodyRec* owner = r.owner;
    SetOwner(r, nullptr);
    RebuildBody(*owner);
  }
  DestroyStandalone(r);
  SetOwner(r, nullptr);
  if (r.shapeKind == 5) std::erase(characters, s);
  colliders.erase(ri);
  ++colliderLayout;
}

void PhysicsSubsystem::Impl::AddWheel(WheelCollider* w) {
  if (seqOf.count(w)) return;
  std::uint64_t s = nextSeq++;
  seqOf[w] = s;
  wheels[s] = WheelRec{w, s, nullptr};
  ownerPending.push_back(s);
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

// ---- Sync ----------------------------------------------------------------------------------
void PhysicsSubsystem::Impl::Sync() {
  // An empty world (between scenes) forgets its history: the broadphase's proxy ids and tree
  // stages and the solver's seed start afresh, so a scene steps the same whatever ran before
  // it (a recorded attempt re-runs in a new process exactly as it ran after the menu).
  if (world.getNumCollisionObjects() == 0) {
    broadphase.resetPool(&dispatcher);
    solver.reset();
  }
  if (structureDirty) AssignOwners();
  // Collider parameters changed from code: only those a setter named since the last Sync (a
  // collider not yet built takes its parameters when it is), in joining order.
  bool reassign = false;
  std::sort(changedColliders.begin(), changedColliders.end());
  for (std::uint64_t seq : changedColliders) {
    auto it = colliders.find(seq);
    if (it == colliders.end()) continue;
    ColliderRec& r = it->second;
    r.changeQueued = false;
    ShapeKey k = KeyOf(r.c, r.shapeKind);
    if (k == r.key) continue;
    bool triggerChanged = (k.v[7] != 0) != (r.key.v[7] != 0);
    r.key = k;
    if (triggerChanged) reassign = true;
    MarkBuild(r);
    if (r.owner && !r.standalone) r.owner->dirty = true;
  }
  changedColliders.clear();
  if (reassign) {
    structureDirty = true;
    ownersAllPending = true;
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
  // Standalone colliders, in joining order: pending builds, and static colliders (or
  // characters) moved by code. The transforms above static colliders are watched, so while
  // none of them changed only the pending builds and the characters need a look (a city holds
  // thousands of static colliders and walking up from each was most of the sync).
  auto visit = [&](ColliderRec& r, bool watched) {
    if (!r.standalone) return;
    if (r.needsBuild) {
      BuildStandalone(r);
      return;
    }
    if (!r.object || r.owner) return;
    // A static collider (or a character) moved by code.
    Transform* ct = r.c->transform();
    const bool character = r.shapeKind == 5;
    std::uint64_t chain = watched && !character ? WatchedChainVersion(ct) : ChainVersion(ct);
    if (chain == r.chain) return;
    r.chain = chain;
    Vector3 sc = ct->lossyScale();
    btTransform pose = MakeTransform(ct->position() + ct->rotation() * Vector3::Scale(r.c->center(), sc), ct->rotation());
    if (character) pose = btTransform(btQuaternion::getIdentity(), ToBt(ct->position() + r.c->center()));
    r.object->setWorldTransform(pose);
    r.object->setInterpolationWorldTransform(pose);
    world.updateSingleAabb(r.object.get());
  };
  if (Transform::watchedChanges() != watchedSeen) {
    for (auto& [s, r] : colliders) visit(r, true);
  } else {
    std::vector<std::uint64_t>& look = buildPending;
    look.insert(look.end(), characters.begin(), characters.end());
    std::sort(look.begin(), look.end());
    look.erase(std::unique(look.begin(), look.end()), look.end());
    for (std::uint64_t seq : look)
      if (auto it = colliders.find(seq); it != colliders.end()) visit(it->second, false);
  }
  buildPending.clear();
  watchedSeen = Transform::watchedChanges();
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
  if (carriedLayout != colliderLayout) {
    carried.clear();
    for (auto& [s, r] : colliders)
      if (r.standalone && r.owner) carried.push_back(&r);
    carriedLayout = colliderLayout;
  }
  for (ColliderRec* r : carried) {
    if (!r->object || !r->owner->body) continue;
    btTransform pose = ObjectPose(*r->owner) * r->localToBody;
    r->object->setWorldTransform(pose);
  }
  StepWheels(dt);
  world.stepSimulation(dt, 0, dt);

  // Write poses back, parents before children so nested bodies land where they are.
  const std::vector<std::pair<int, BodyRec*>>& order = WriteOrder();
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

const std::vector<std::pair<int, BodyRec*>>& PhysicsSubsystem::Impl::WriteOrder() {
  // Kept while no body came, went or was built again and nothing changed parent: it is asked
  // for twice a frame and the depths are walks up the hierarchy.
  if (writeOrderLayout == bodyLayout && writeOrderReparents == Transform::reparentCount()) return writeOrder;
  writeOrderLayout = bodyLayout;
  writeOrderReparents = Transform::reparentCount();
  std::vector<std::pair<int, BodyRec*>>& order = writeOrder;
  order.clear();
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
  // In 1/256ths of a step: the time left over after the steps carries rounding from the whole
  // run so far, and drawn poses (which game code reads back) must not depend on how long the
  // process has been running, only on the frame's place between two steps.
  const double exact = std::clamp(Time::fixedLeftover() / dt, 0.0, 1.0);
  const float alpha = static_cast<float>(std::round(exact * 256.0) / 256.0);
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

namespace {
// The last World asked about and its physics. Every component call asks, and the World's
// lookup by type hashes the type's name. A physics world only goes away with its World, and
// its going bumps the body epoch, so the answer stands while the epoch does. No physics is
// never kept: one may be installed later.
struct CurrentPhysics {
  const World* world = nullptr;
  PhysicsSubsystem* physics = nullptr;
  std::uint64_t epoch = 0;
};
thread_local CurrentPhysics currentPhysics;
}  // namespace

PhysicsSubsystem* PhysicsSubsystem::Current() {
  World* w = World::CurrentOrNull();
  if (!w) return nullptr;
  CurrentPhysics& c = currentPhysics;
  const std::uint64_t epoch = BodyEpoch();
  if (c.world == w && c.epoch == epoch) return c.physics;
  PhysicsSubsystem* p = w->GetSubsystem<PhysicsSubsystem>();
  if (p) c = {w, p, epoch};
  return p;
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
