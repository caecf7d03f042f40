// Rigidbody, colliders, joints and the Physics queries: thin front ends over the Bullet world
// of the current World's PhysicsSubsystem.

#include <algorithm>
#include <cmath>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_impl.h"

namespace qm {

using namespace physics_detail;

QM_REGISTER_COMPONENT(Rigidbody);
QM_REGISTER_COMPONENT(BoxCollider);
QM_REGISTER_COMPONENT(SphereCollider);
QM_REGISTER_COMPONENT(CapsuleCollider);
QM_REGISTER_COMPONENT(MeshCollider);
QM_REGISTER_COMPONENT(WheelCollider);
QM_REGISTER_COMPONENT(CharacterController);
QM_REGISTER_COMPONENT(FixedJoint);
QM_REGISTER_COMPONENT(ConfigurableJoint);

namespace {
// Null when there is no current PhysicsSubsystem, so callers check it before use.
PhysicsSubsystem::Impl* Im() {
  auto* p = PhysicsSubsystem::Current();
  return p ? &p->impl() : nullptr;
}
btRigidBody* Body(const Rigidbody* rb) {
  auto* im = Im();
  return im ? im->BodyOf(rb) : nullptr;
}
// Dynamic bodies take forces and velocities; kinematic ones only poses.
btRigidBody* Dynamic(const Rigidbody* rb) {
  // Both flags are asked because SetKinematic changes the component's field at once but only marks
  // the Bullet body's record dirty. Either flag is enough to refuse forces and velocities.
  btRigidBody* b = Body(rb);
  return (b && !b->isKinematicObject() && !rb->isKinematic) ? b : nullptr;
}
// Bullet places a body's origin at its centre of mass; stepping back by com in the body's own axes
// gives the object's pose. With com (0, 1, 0) and an unrotated body at (5, 3, 0), the object is at
// (5, 2, 0). Call it only with a body that Body(rb) returned, as the record is not checked for
// null.
btTransform ObjectPoseOf(const Rigidbody* rb, const btRigidBody* b) {
  BodyRec* rec = Im()->FindBody(rb);
  return b->getWorldTransform() * btTransform(btQuaternion::getIdentity(), ToBt(-rec->com));
}
}  // namespace

// ---- Rigidbody -------------------------------------------------------------------------------
void Rigidbody::OnEnable() {
  // Without a physics world nothing is added; the getters then answer zero velocity or read the
  // transform.
  if (auto* im = Im()) im->AddBody(this);
}
void Rigidbody::OnDisable() {
  if (auto* im = Im()) im->RemoveBody(this);
}

Vector3 Rigidbody::velocity() const {
  btRigidBody* b = Body(this);
  return b ? FromBt(b->getLinearVelocity()) : Vector3{};
}
void Rigidbody::SetVelocity(Vector3 v) {
  if (btRigidBody* b = Dynamic(this)) {
    // The linear factor is 0 on a locked axis, and setLinearVelocity does not apply it by itself.
    // A factor of (1, 0, 1) turns (3, 4, 5) into (3, 0, 5).
    b->setLinearVelocity(ToBt(v) * b->getLinearFactor());
    // A sleeping body is not moved by the simulation, so it has to be woken for the new velocity
    // to show.
    b->activate(true);
  }
}
Vector3 Rigidbody::angularVelocity() const {
  btRigidBody* b = Body(this);
  return b ? FromBt(b->getAngularVelocity()) : Vector3{};
}
void Rigidbody::SetAngularVelocity(Vector3 w) {
  if (btRigidBody* b = Dynamic(this)) {
    b->setAngularVelocity(ToBt(w) * b->getAngularFactor());
    b->activate(true);
  }
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
  btRigidBody* b = Dynamic(this);
  if (!b) return;
  btVector3 f = ToBt(force);
  // The floor keeps a zero or negative mass from cancelling or reversing the mass-independent
  // modes.
  float m = std::max(1e-4f, mass);
  // Bullet divides by mass, so the two mass-independent modes multiply by it first: an
  // Acceleration of 3 on mass 2 applies a force of 6. Forces gather until the step, while impulses
  // change the velocity at once.
  switch (mode) {
    case ForceMode::Force: b->applyCentralForce(f); break;
    case ForceMode::Acceleration: b->applyCentralForce(f * m); break;
    case ForceMode::Impulse: b->applyCentralImpulse(f); break;
    case ForceMode::VelocityChange: b->applyCentralImpulse(f * m); break;
  }
  b->activate(true);
}
// The force is given in the body's own axes and turned into world axes by the body's rotation.
void Rigidbody::AddRelativeForce(Vector3 f, ForceMode mode) { AddForce(rotation() * f, mode); }

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
  btRigidBody* b = Dynamic(this);
  if (!b) return;
  btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force: b->applyTorque(t); break;
    case ForceMode::Impulse: b->applyTorqueImpulse(t); break;
    case ForceMode::Acceleration:
    case ForceMode::VelocityChange: {
      // Angular acceleration (or velocity change) independent of the inertia.
      btVector3 dw = t * b->getAngularFactor();
      if (mode == ForceMode::Acceleration) {
        // The solver multiplies torque by the inverse inertia, so passing inertia * t leaves t as
        // the angular acceleration.
        btMatrix3x3 inertia = b->getInvInertiaTensorWorld().inverse();
        b->applyTorque(inertia * t);
      } else {
        // setAngularVelocity ignores the angular factor, which is why dw already includes it;
        // applyTorque above applies it itself.
        b->setAngularVelocity(b->getAngularVelocity() + dw);
      }
      break;
    }
  }
  b->activate(true);
}
void Rigidbody::AddRelativeTorque(Vector3 t, ForceMode mode) { AddTorque(rotation() * t, mode); }

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode) {
  btRigidBody* b = Dynamic(this);
  if (!b) return;
  btVector3 f = ToBt(force);
  // Bullet wants the offset from the centre of mass in world axes. A zero offset gives a pure
  // push; any other may also turn the body.
  btVector3 r = ToBt(worldPoint) - b->getCenterOfMassPosition();
  float m = std::max(1e-4f, mass);
  switch (mode) {
    case ForceMode::Force: b->applyForce(f, r); break;
    // Scaling by mass frees only the linear part from the body's mass; the turning still depends
    // on its inertia.
    case ForceMode::Acceleration: b->applyForce(f * m, r); break;
    case ForceMode::Impulse: b->applyImpulse(f, r); break;
    case ForceMode::VelocityChange: b->applyImpulse(f * m, r); break;
  }
  b->activate(true);
}

Vector3 Rigidbody::GetPointVelocity(Vector3 p) const {
  btRigidBody* b = Body(this);
  // Adds the spin's share, angular velocity cross offset, to the linear velocity. Moving at (2, 0,
  // 0) and turning at (0, 1, 0), a point offset by (1, 0, 0) has velocity (2, 0, -1).
  return b ? FromBt(b->getVelocityInLocalPoint(ToBt(p) - b->getCenterOfMassPosition())) : Vector3{};
}

void Rigidbody::MovePosition(Vector3 p) {
  auto* im = Im();
  BodyRec* rec = im ? im->FindBody(this) : nullptr;
  if (!rec) {
    transform()->SetPosition(p);
    return;
  }
  // Only notes the target, so position() does not change in this call. A later call before the
  // target is used replaces it.
  rec->hasMovePos = true;
  rec->movePos = p;
}
void Rigidbody::MoveRotation(Quaternion q) {
  auto* im = Im();
  BodyRec* rec = im ? im->FindBody(this) : nullptr;
  if (!rec) {
    transform()->SetRotation(q);
    return;
  }
  rec->hasMoveRot = true;
  rec->moveRot = q.normalized();
}

Vector3 Rigidbody::position() const {
  btRigidBody* b = Body(this);
  // Read from the Bullet body when there is one, so it can differ from the transform's position.
  return b ? FromBt(ObjectPoseOf(this, b).getOrigin()) : transform()->position();
}
Quaternion Rigidbody::rotation() const {
  btRigidBody* b = Body(this);
  return b ? FromBt(ObjectPoseOf(this, b).getRotation()) : transform()->rotation();
}
Vector3 Rigidbody::worldCenterOfMass() const {
  btRigidBody* b = Body(this);
  return b ? FromBt(b->getCenterOfMassPosition()) : transform()->TransformPoint(centerOfMass);
}

void Rigidbody::SetCenterOfMass(Vector3 local) {
  centerOfMass = local;
  explicitCenterOfMass_ = true;
  // The record is only marked dirty; the Bullet body keeps its old centre of mass during this
  // call.
  if (auto* im = Im())
    if (BodyRec* rec = im->FindBody(this)) rec->dirty = true;
}
void Rigidbody::ResetCenterOfMass() {
  // The centerOfMass field keeps its value; what ends is its standing as an explicit choice.
  explicitCenterOfMass_ = false;
  lastCenterOfMass_ = centerOfMass;
  if (auto* im = Im())
    if (BodyRec* rec = im->FindBody(this)) rec->dirty = true;
}

bool Rigidbody::IsSleeping() const {
  btRigidBody* b = Body(this);
  // False for kinematic bodies and when there is no body.
  return b && !b->isKinematicObject() && !b->isActive();
}
void Rigidbody::WakeUp() {
  // Uses Body rather than Dynamic, so kinematic bodies are woken too.
  if (btRigidBody* b = Body(this)) b->activate(true);
}
void Rigidbody::Sleep() {
  btRigidBody* b = Dynamic(this);
  if (!b) return;
  // Velocities are cleared first, or the body would carry on with its old motion once woken.
  b->setLinearVelocity(btVector3(0, 0, 0));
  b->setAngularVelocity(btVector3(0, 0, 0));
  // Bullet ignores this for a body whose deactivation has been disabled.
  b->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::SetKinematic(bool kinematic) {
  if (kinematic && !isKinematic) {
    // Stop dead where it is, in this very call.
    if (btRigidBody* b = Body(this)) {
      b->setLinearVelocity(btVector3(0, 0, 0));
      b->setAngularVelocity(btVector3(0, 0, 0));
      // Drops forces that AddForce gathered since the last step, so they cannot act if the body
      // becomes dynamic again.
      b->clearForces();
    }
  }
  isKinematic = kinematic;
  if (auto* im = Im())
    if (BodyRec* rec = im->FindBody(this)) rec->dirty = true;
}

// ---- Colliders -------------------------------------------------------------------------------
void Collider::OnEnable() {
  if (auto* im = Im()) im->AddCollider(this);
}
void Collider::OnDisable() {
  if (auto* im = Im()) im->RemoveCollider(this);
}

Rigidbody* Collider::attachedRigidbody() const {
  // A CharacterController has no attached body, even when a parent object carries a Rigidbody.
  return bodyCache_.Get(*this, [](const Component& c) { return dynamic_cast<const CharacterController*>(&c) != nullptr; });
}

namespace physics_detail {
Rigidbody* AttachedBodyCache::Get(const Component& self, bool (*none)(const Component&)) const {
  // The last answer stands while it cannot have changed: no rigid body joined or left any
  // physics world since (an active component's ancestors are active, so a body added or
  // removed there always registers), the component is still active, and no transform between
  // it and that body was touched (reparenting bumps the moved transform's version, and
  // versions only grow, so their sum does too). Inactive components always look the body up.
  const bool active = self.gameObject()->activeInHierarchy();
  // An epoch_ of 0 means that nothing is cached.
  if (active && epoch_ != 0 && epoch_ == BodyEpoch()) {
    std::uint64_t sum = 0;
    const Transform* t = self.transform();
    // The walk stops before the body's own transform, so moving the body keeps the answer. With
    // versions 3 on the collider and 5 on its parent, the stored sum is 8; touching the parent
    // makes it 9 and forces a new lookup. Without a body at_ is null and the walk runs to the
    // root.
    for (; t && t != at_; t = t->parent()) sum += t->version();
    // Reaching the root while at_ is not null means the component has left that body's hierarchy,
    // so the cache is refused.
    if (t == at_ && sum == versions_) return rb_;
  }
  Rigidbody* rb = none && none(self) ? nullptr : self.GetComponentInParent<Rigidbody>();
  // Cleared first, so an answer found while inactive or without physics is not reused.
  epoch_ = 0;
  if (active && PhysicsSubsystem::Current()) {
    rb_ = rb;
    at_ = rb ? rb->transform() : nullptr;
    std::uint64_t sum = 0;
    for (const Transform* t = self.transform(); t && t != at_; t = t->parent()) sum += t->version();
    versions_ = sum;
    epoch_ = BodyEpoch();
  }
  return rb;
}
}  // namespace physics_detail

void Collider::SetTrigger(bool trigger) {
  isTrigger_ = trigger;
  ShapeChanged();
}

void Collider::SetCenter(Vector3 center) {
  center_ = center;
  ShapeChanged();
}

void Collider::ShapeChanged() {
  // The notice goes to the world that holds the record, which need not be the current one. Without
  // a record there is nothing to tell.
  if (rec_) static_cast<PhysicsSubsystem::Impl*>(recWorld_)->ColliderChanged(*rec_);
}

bool Collider::BelongsToTag(std::string_view tag) const {
  // The collider's own tag counts first, then its body's: an untagged child collider under a body
  // tagged "Player" belongs to "Player".
  if (gameObject()->CompareTag(tag)) return true;
  const Rigidbody* body = attachedRigidbody();
  return body && body->gameObject()->CompareTag(tag);
}

Bounds Collider::bounds() const {
  // The answer when no built shape is found: a box of zero size at the collider's centre.
  Bounds out{transform()->TransformPoint(center_), {}};
  auto* im = Im();
  ColliderRec* rec = im ? im->FindCollider(this) : nullptr;
  if (!rec) return out;
  // Pending changes are applied first, so the box does not come from an outdated shape or pose.
  if (im->structureDirty) im->Sync();
  btVector3 mn, mx;
  // The collider has a collision object of its own, so that object's pose places the shape.
  if (rec->object && rec->shape) {
    rec->shape->getAabb(rec->object->getWorldTransform(), mn, mx);
  } else if (rec->owner && rec->owner->body && rec->owner->compound && rec->shape) {
    // Otherwise the shape is one child of its body's compound. The owner's children list must keep
    // the compound's order, because the index found in one is used in the other.
    auto& kids = rec->owner->children;
    auto it = std::find(kids.begin(), kids.end(), rec);
    if (it == kids.end()) return out;
    int i = static_cast<int>(it - kids.begin());
    btTransform t = rec->owner->body->getWorldTransform() * rec->owner->compound->getChildTransform(i);
    rec->shape->getAabb(t, mn, mx);
  } else {
    return out;
  }
  Vector3 a = FromBt(mn), b = FromBt(mx);
  // Bounds takes the centre and the half size: corners (0, 0, 0) and (2, 4, 6) give (1, 2, 3) for
  // both.
  return {(a + b) * 0.5f, (b - a) * 0.5f};
}

void MeshCollider::SetTriangles(std::vector<Vector3> v, std::vector<int> indices) {
  vertices_ = std::move(v);
  triangles_ = std::move(indices);
  OnFieldsWritten();
}

void MeshCollider::OnFieldsWritten() {
  // A mesh of the same counts keeps its key: it is built again whatever changed.
  if (ColliderRec* rec = PhysicsAccess::rec(*this)) {
    static_cast<PhysicsSubsystem::Impl*>(PhysicsAccess::recWorld(*this))->MarkBuild(*rec);
    // A collider that is not standalone is part of its owner's shape, so the owner has to be
    // updated as well.
    if (rec->owner && !rec->standalone) rec->owner->dirty = true;
  }
  ShapeChanged();
}

// ---- Joints ------------------------------------------------------------------------------------
void Joint::OnEnable() {
  if (auto* im = Im()) im->AddJoint(this);
}
void Joint::OnDisable() {
  if (auto* im = Im()) im->RemoveJoint(this);
}

// ---- Queries -----------------------------------------------------------------------------------
namespace {
constexpr float kFarAway = 100000.0f;  // m: an "infinite" ray ends here

PhysicsSubsystem::Impl* QueryWorld() {
  auto* im = Im();
  // Applies pending structure changes before a query, so that it sees colliders as they are now
  // rather than at the last step.
  if (im && im->structureDirty) im->Sync();
  return im;
}

RaycastHit ToHit(const PhysicsSubsystem::Impl::RayHitRaw& r, float length) {
  RaycastHit h;
  h.point = FromBt(r.point);
  h.normal = FromBt(r.normal);
  // The fraction runs along the ray: 0.25 of a 40 m ray is 10 m. The length must therefore be the
  // one the ray was cast with.
  h.distance = r.fraction * length;
  h.collider = r.collider;
  h.rigidbody = r.collider->attachedRigidbody();
  h.transform = r.collider->transform();
  return h;
}
}  // namespace

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      bool queryTriggers) {
  auto* im = QueryWorld();
  Vector3 d = direction.normalized();
  // Written as a negated comparison so that NaN is refused too. On any false return hit is left
  // untouched.
  if (!im || d.sqrMagnitude() == 0 || !(maxDistance > 0)) return false;
  // An infinite distance would give an end point that is not finite, so the ray is cut here.
  float len = std::min(maxDistance, kFarAway);
  auto hits = im->RayCast(ToBt(origin), ToBt(origin + d * len), layerMask, queryTriggers, false, nullptr);
  if (hits.empty()) return false;
  hit = ToHit(hits[0], len);
  return true;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, bool queryTriggers) {
  RaycastHit h;
  return Raycast(origin, direction, h, maxDistance, layerMask, queryTriggers);
}

bool Physics::Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int layerMask, bool queryTriggers) {
  Vector3 d = end - start;
  // The distance between the points limits the ray, so equal points return false.
  return Raycast(start, d, hit, d.magnitude(), layerMask, queryTriggers);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                            bool queryTriggers) {
  std::vector<RaycastHit> out;
  auto* im = QueryWorld();
  Vector3 d = direction.normalized();
  if (!im || d.sqrMagnitude() == 0 || !(maxDistance > 0)) return out;
  float len = std::min(maxDistance, kFarAway);
  // Passing true asks for all hits instead of one; they are returned in the order RayCast gives
  // them.
  for (auto& r : im->RayCast(ToBt(origin), ToBt(origin + d * len), layerMask, queryTriggers, true, nullptr))
    out.push_back(ToHit(r, len));
  return out;
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 center, float radius, int layerMask, bool queryTriggers) {
  auto* im = QueryWorld();
  // A zero, negative or NaN radius finds nothing.
  if (!im || !(radius > 0)) return {};
  btSphereShape s(radius);
  return im->Overlap(&s, btTransform(btQuaternion::getIdentity(), ToBt(center)), layerMask, queryTriggers);
}

std::vector<Collider*> Physics::OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion orientation,
                                           int layerMask, bool queryTriggers) {
  auto* im = QueryWorld();
  if (!im) return {};
  // Negative sizes are mirrored and flat ones thickened, so the box has volume: (2, 0, -3) becomes
  // (2, 0.001, 3).
  btBoxShape s(btVector3(std::max(1e-3f, std::fabs(halfExtents.x)), std::max(1e-3f, std::fabs(halfExtents.y)),
                         std::max(1e-3f, std::fabs(halfExtents.z))));
  // Bullet keeps a box's outer size when its margin changes, so this removes the margin without
  // shrinking the box.
  s.setMargin(0.0f);
  return im->Overlap(&s, MakeTransform(center, orientation.normalized()), layerMask, queryTriggers);
}

Vector3 Physics::gravity() {
  auto* im = Im();
  // Without physics this default is reported, and SetGravity cannot change it.
  return im ? FromBt(im->gravity) : Vector3{0, -9.81f, 0};
}

void Physics::SetGravity(Vector3 g) {
  auto* im = Im();
  if (!im) {
    Log::Warning("Physics::SetGravity without a PhysicsSubsystem in the current World");
    return;
  }
  im->gravity = ToBt(g);
  // Sleeping bodies would stay put under the new gravity, so all built bodies are woken; a record
  // may not have its body yet.
  for (auto& [s, b] : im->bodies)
    if (b.body) b.body->activate(true);
}

}  // namespace qm
