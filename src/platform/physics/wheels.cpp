// Our own ray-cast wheel model.
//
// Per fixed step and body: a ray per wheel along the body's -up finds the ground; a
// spring/damper gives the load; then a small sequential-impulse solve over the body's wheels
// finds the tyre impulses. Each wheel row solves the tyre and its brake together (the wheel is
// ~10 kg of equivalent mass against a ~1 t car, which plain iteration would never converge on):
// first as a locked wheel held by the brake (static friction: no creep, no jitter), else with
// the brake saturated and the tyre rolling; the result is clipped to the friction ellipse whose
// size comes from the slip curves (full grip below the extremum slip, the sliding value above
// it), side grip served first. Gravity for the step is part of the predicted velocity, so a car held on a slope ends
// the step at rest. What the tyre cannot transmit stays in the wheel's spin: real wheel spin
// and lock-up, real slip.

#include <algorithm>
#include <cmath>

#include "platform/core/gameobject.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_impl.h"

namespace qm {

using namespace physics_detail;

float WheelFrictionCurve::Evaluate(float slip) const {
  float s = std::fabs(slip);
  float v;
  if (s <= extremumSlip) v = extremumSlip > 0 ? extremumValue * s / extremumSlip : extremumValue;
  else if (s < asymptoteSlip)
    v = extremumValue + (asymptoteValue - extremumValue) * (s - extremumSlip) / (asymptoteSlip - extremumSlip);
  else v = asymptoteValue;
  return v * stiffness;
}

namespace {

// Largest friction coefficient at the slip of the last step: full grip until the extremum,
// the curve beyond (a sliding tyre keeps sliding until the slip falls back).
float GripAt(const WheelFrictionCurve& c, float slip) {
  float s = std::fabs(slip);
  if (s <= c.extremumSlip) return c.extremumValue * c.stiffness;
  return c.Evaluate(s);
}

struct WheelRow {
  WheelCollider* w;
  bool grounded;
  btVector3 point, normal, f, s, r;
  btRigidBody* ground;  // dynamic ground body or null
  float load;           // N
  float meffF, meffS;
  float omega0, omega;  // rad/s
  float jx, jy;         // tyre impulses along f and s this step
  float R, Iw, B;
  float limX, limY;     // friction impulse limits
  float travel;
  const btCollisionObject* hitObject;
  int hitChild;
};

struct BodyVel {
  btVector3 v, w;
  float invMass;
  btVector3 linFactor, angFactor;
  btMatrix3x3 invI;
  void Apply(const btVector3& J, const btVector3& r) {
    v += J * invMass * linFactor;
    w += (invI * r.cross(J)) * angFactor;
  }
  float EffMass(const btVector3& d, const btVector3& r) const {
    btVector3 rd = r.cross(d);
    float k = invMass + ((invI * rd) * angFactor).dot(rd);
    return k > 1e-12f ? 1.0f / k : 0.0f;
  }
};

struct WheelRay final : btCollisionWorld::RayResultCallback {
  const btCollisionObject* ignore;
  btVector3 from, to;
  btVector3 point, normal;
  int child = -1;
  explicit WheelRay(const btCollisionObject* ig) : ignore(ig) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    if (!RayResultCallback::needsCollision(p)) return false;
    auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
    return o != ignore && o->hasContactResponse();
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    normal.normalize();
    point = from.lerp(to, r.m_hitFraction);
    child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return r.m_hitFraction;
  }
};

}  // namespace

void PhysicsSubsystem::Impl::StepWheels(float dt) {
  for (auto& [s, b] : bodies)
    if (!b.wheels.empty() && b.body) StepBodyWheels(b, dt);
}

void PhysicsSubsystem::Impl::StepBodyWheels(BodyRec& b, float dt) {
  constexpr int kIterations = 8;
  btRigidBody* body = b.body.get();
  Rigidbody* rb = b.rb;
  btTransform obj = body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), ToBt(-b.com));
  btVector3 up = obj.getBasis() * btVector3(0, 1, 0);
  btVector3 fwd = obj.getBasis() * btVector3(0, 0, 1);
  btVector3 comPos = body->getCenterOfMassPosition();
  Transform* rbT = rb->transform();
  Quaternion invRbRot = Quaternion::Inverse(rbT->rotation());
  Vector3 rbPos = rbT->position();

  // Wake a sleeping car when its inputs ask for motion.
  bool wants = false;
  for (WheelRec* wr : b.wheels) {
    WheelCollider& w = *wr->w;
    if (std::fabs(w.motorTorque) > 0 || w.brakeTorque < PhysicsAccess::lastBrake(w) - 1e-3f ||
        std::fabs(w.steerAngle - PhysicsAccess::lastSteer(w)) > 1e-3f)
      wants = true;
  }
  if (wants && !body->isActive() && !b.kinematic) body->activate(true);
  bool simulate = body->isActive() && !b.kinematic;

  float g = gravity.length();
  float sprung = std::max(1e-4f, rb->mass) / static_cast<float>(b.wheels.size());
  BodyVel bv{body->getLinearVelocity(), body->getAngularVelocity(), body->getInvMass(), body->getLinearFactor(),
             body->getAngularFactor(), body->getInvInertiaTensorWorld()};
  btVector3 v0 = bv.v, w0 = bv.w;
  if (simulate) bv.v += body->getGravity() * dt;

  std::vector<WheelRow> rows;
  rows.reserve(b.wheels.size());
  for (WheelRec* wr : b.wheels) {
    WheelCollider& w = *wr->w;
    WheelRow row{};
    row.w = &w;
    row.R = std::max(0.01f, w.radius);
    row.Iw = std::max(1e-3f, 0.5f * std::max(0.1f, w.mass) * row.R * row.R);
    row.B = std::max(0.0f, w.brakeTorque) * dt;
    float D = std::max(0.0f, w.suspensionDistance);
    Vector3 rel = invRbRot * (w.transform()->position() - rbPos);
    btVector3 A = obj * ToBt(rel);
    WheelRay ray(body);
    ray.from = A;
    ray.to = A - up * (D + row.R);
    ray.m_collisionFilterGroup = kQueryGroup;
    ray.m_collisionFilterMask = kSolidGroups;
    world.rayTest(ray.from, ray.to, ray);
    row.grounded = ray.hasHit();
    row.travel = D;
    if (row.grounded) {
      float d = ray.m_closestHitFraction * (D + row.R);
      row.travel = std::clamp(d - row.R, 0.0f, D);
      row.point = ray.point;
      row.normal = ray.normal;
      row.hitObject = ray.m_collisionObject;
      row.hitChild = ray.child;
      btRigidBody* gb = const_cast<btRigidBody*>(btRigidBody::upcast(ray.m_collisionObject));
      row.ground = (gb && !gb->isStaticObject() && gb->getInvMass() > 0) ? gb : nullptr;
    }
    // Spin from motor torque and the bearing's damping.
    float om = simulate ? PhysicsAccess::spin(w) : 0.0f;
    om += w.motorTorque * dt / row.Iw;
    om -= om * std::min(1.0f, std::max(0.0f, w.wheelDampingRate) * dt / row.Iw);
    row.omega0 = row.omega = om;
    if (row.grounded && simulate) {
      row.r = row.point - comPos;
      btVector3 vGround = row.ground ? row.ground->getVelocityInLocalPoint(row.point - row.ground->getCenterOfMassPosition())
                                     : btVector3(0, 0, 0);
      btVector3 vRel = v0 + w0.cross(row.r) - vGround;
      float compression = D - row.travel;
      float compressionRate = -vRel.dot(up);
      const JointSpring& sp = w.suspensionSpring;
      float F = sprung * g + sp.spring * (compression - std::clamp(sp.targetPosition, 0.0f, 1.0f) * D) +
                sp.damper * compressionRate;
      F = std::max(0.0f, F);
      float Jn = F * dt;
      // Bottomed out: the stop takes whatever the spring cannot.
      if (row.travel <= 1e-4f && compressionRate > 0) Jn += compressionRate * bv.EffMass(row.normal, row.r);
      row.load = Jn / dt;
      bv.Apply(row.normal * Jn, row.r);
      if (row.ground) row.ground->applyImpulse(-row.normal * Jn, row.point - row.ground->getCenterOfMassPosition());

      btQuaternion steer(up, w.steerAngle * Mathf::Deg2Rad);
      btVector3 wf = quatRotate(steer, fwd);
      row.f = wf - row.normal * wf.dot(row.normal);
      if (row.f.length2() < 1e-8f) row.f = fwd;
      row.f.normalize();
      row.s = row.normal.cross(row.f).normalized();
      row.meffF = bv.EffMass(row.f, row.r);
      row.meffS = bv.EffMass(row.s, row.r);
      const WheelHit& last = PhysicsAccess::hit(w);
      row.limX = GripAt(w.forwardFriction, last.forwardSlip) * row.load * dt;
      row.limY = GripAt(w.sidewaysFriction, last.sidewaysSlip) * row.load * dt;
    }
    rows.push_back(row);
  }

  if (simulate) {
    // Longitudinal rows of all wheels, then lateral rows of all wheels, each iteration: the two
    // wheels of an axle share one lateral line, and solving them wheel by wheel lets them pull
    // against each other (a tension that uses up grip without moving anything).
    auto contactVelocity = [&](const WheelRow& row) {
      btVector3 vGround = row.ground ? row.ground->getVelocityInLocalPoint(row.point - row.ground->getCenterOfMassPosition())
                                     : btVector3(0, 0, 0);
      return bv.v + bv.w.cross(row.r) - vGround;
    };
    // Side grip first: a spinning or locked wheel still steers as far as the tyre allows.
    auto longLimit = [](const WheelRow& row) {
      float side = row.limY > 0 ? row.jy / row.limY : 0.0f;
      return row.limX * std::sqrt(std::max(0.0f, 1.0f - side * side));
    };
    auto solveLong = [&](WheelRow& row) {
      float R = row.R, Iw = row.Iw;
      float vLong = contactVelocity(row).dot(row.f) - row.jx / std::max(row.meffF, 1e-6f);
      float jx, omega;
      // Held by the brake: wheel and contact both at rest.
      float jxLock = -vLong * row.meffF;
      float jbLock = jxLock * R - Iw * row.omega0;
      if (std::fabs(jbLock) <= row.B) {
        jx = jxLock;
        omega = 0;
      } else {
        float jb = std::clamp(jbLock, -row.B, row.B);
        jx = (row.omega0 * R + jb * R / Iw - vLong) / (1.0f / std::max(row.meffF, 1e-6f) + R * R / Iw);
        omega = row.omega0 + (jb - jx * R) / Iw;
      }
      float limX = longLimit(row);
      if (std::fabs(jx) > limX) {
        jx = std::clamp(jx, -limX, limX);
        // The tyre slides: the brake works against the spin alone.
        float jb = std::clamp(jx * R - Iw * row.omega0, -row.B, row.B);
        omega = row.omega0 + (jb - jx * R) / Iw;
      }
      bv.Apply(row.f * (jx - row.jx), row.r);
      row.jx = jx;
      row.omega = omega;
    };
    for (int it = 0; it < kIterations; ++it) {
      for (WheelRow& row : rows)
        if (row.grounded) solveLong(row);
      for (WheelRow& row : rows) {
        if (!row.grounded) continue;
        float vLat = contactVelocity(row).dot(row.s);
        float jy = std::clamp(row.jy - vLat * row.meffS, -row.limY, row.limY);
        bv.Apply(row.s * (jy - row.jy), row.r);
        row.jy = jy;
      }
    }
    // The last lateral pass may have taken grip the longitudinal impulse still uses.
    for (WheelRow& row : rows)
      if (row.grounded && std::fabs(row.jx) > longLimit(row)) solveLong(row);
    // What the wheels did to the body, as one impulse and one angular impulse.
    // Bullet adds this step's gravity itself.
    body->setLinearVelocity(bv.v - body->getGravity() * dt);
    body->setAngularVelocity(bv.w);
    for (WheelRow& row : rows) {
      if (!row.grounded || !row.ground) continue;
      btVector3 Jr = row.f * row.jx + row.s * row.jy;
      row.ground->applyImpulse(-Jr, row.point - row.ground->getCenterOfMassPosition());
    }
  }

  // Results the game reads.
  for (WheelRow& row : rows) {
    WheelCollider& w = *row.w;
    if (!row.grounded) {
      float om = row.omega0;
      float jb = std::clamp(-row.Iw * om, -row.B, row.B);
      row.omega = simulate ? om + jb / row.Iw : 0.0f;
    }
    PhysicsAccess::spin(w) = row.omega;
    float ang = PhysicsAccess::spinAngle(w) + row.omega * dt * Mathf::Rad2Deg;
    ang = std::fmod(ang, 360.0f);
    if (ang < 0) ang += 360.0f;
    PhysicsAccess::spinAngle(w) = ang;
    PhysicsAccess::travel(w) = row.travel;
    PhysicsAccess::grounded(w) = row.grounded;
    PhysicsAccess::lastBrake(w) = w.brakeTorque;
    PhysicsAccess::lastSteer(w) = w.steerAngle;
    WheelHit& h = PhysicsAccess::hit(w);
    if (!row.grounded) {
      h = WheelHit{};
      PhysicsAccess::hitCollider(w) = nullptr;
      continue;
    }
    Collider* hc = ColliderOf(row.hitObject, row.hitChild);
    PhysicsAccess::hitCollider(w) = hc;
    h.point = FromBt(row.point);
    h.normal = FromBt(row.normal);
    h.collider = hc;
    if (simulate) {
      btVector3 vGround = row.ground ? row.ground->getVelocityInLocalPoint(row.point - row.ground->getCenterOfMassPosition())
                                     : btVector3(0, 0, 0);
      btVector3 vc = bv.v + bv.w.cross(row.r) - vGround;
      float vLong = vc.dot(row.f), vLat = vc.dot(row.s);
      float surf = row.omega * row.R;
      h.force = row.load;
      h.forwardSlip = (surf - vLong) / std::max({std::fabs(surf), std::fabs(vLong), 0.5f});
      h.sidewaysSlip = std::atan2(vLat, std::max(std::fabs(vLong), 1.0f));
      h.forwardDir = FromBt(row.f);
      h.sidewaysDir = FromBt(row.s);
    } else {
      // At rest (asleep or kinematic): still on its springs.
      h.force = b.kinematic ? 0.0f : sprung * g;
      h.forwardSlip = h.sidewaysSlip = 0;
      btQuaternion steer(up, w.steerAngle * Mathf::Deg2Rad);
      btVector3 wf = quatRotate(steer, fwd);
      h.forwardDir = FromBt(wf);
      h.sidewaysDir = FromBt(row.normal.cross(wf).normalized());
    }
  }
}

// ---- WheelCollider ---------------------------------------------------------------------------
Rigidbody* WheelCollider::attachedRigidbody() const { return GetComponentInParent<Rigidbody>(); }

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  if (!grounded_) return false;
  hit = hit_;
  hit.collider = hitCollider_.get();
  return true;
}

void WheelCollider::GetWorldPose(Vector3& pos, Quaternion& rot) const {
  // From the transforms, so the wheel sits right on an interpolated body.
  Rigidbody* rb = attachedRigidbody();
  Quaternion bodyRot = rb ? rb->transform()->rotation() : transform()->rotation();
  pos = transform()->position() - (bodyRot * Vector3::up()) * travel_;
  rot = bodyRot * Quaternion::AngleAxis(steerAngle, Vector3::up()) * Quaternion::AngleAxis(spinAngle_, Vector3::right());
}

float WheelCollider::rpm() const { return spin_ * 60.0f / (2.0f * Mathf::PI); }

void WheelCollider::OnEnable() {
  if (!grounded_) travel_ = suspensionDistance;  // hanging until the first step finds ground
  if (auto* p = PhysicsSubsystem::Current()) p->impl().AddWheel(this);
}

void WheelCollider::OnDisable() {
  if (auto* p = PhysicsSubsystem::Current()) p->impl().RemoveWheel(this);
}

}  // namespace qm
