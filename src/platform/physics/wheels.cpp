// Our own ray-cast wheel model.
//
// Per fixed step and body: a ray per wheel along the body's -up finds the ground; a
// spring/damper gives the load (each spring preloaded with its wheel's static share of the
// body); then a small sequential-impulse solve over the body's wheels finds the tyre impulses.
// Each wheel's longitudinal row solves the tyre and its brake together (the wheel is ~10 kg of
// equivalent mass against a ~1 t car, which plain iteration would never converge on): first as
// a locked wheel held by the brake (static friction: no creep, no jitter), else with the brake
// saturated and the tyre rolling. Laterally the wheels of an axle share one row. The results
// are clipped to the friction ellipse whose size comes from the slip curves (full grip below
// the extremum slip, the sliding value above it), side grip served first, except that a wheel
// with neither motor nor brake is always free to roll. Gravity for the step is part of the
// predicted velocity, so a car held on a slope ends the step at rest. What the tyre cannot
// transmit stays in the wheel's spin: real wheel spin and lock-up, real slip.

#include <algorithm>
#include <cmath>
#include <vector>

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
  float meffF;
  float omega0, omega;  // rad/s
  float jx, jy;         // tyre impulses along f and s this step
  float R, Iw, B;
  float limX, limY;     // friction impulse limits
  bool free;            // neither motor nor brake torque: the wheel just rolls
  float axleZ;          // m along the body: wheels level with each other share an axle
  float sprung;         // kg of the body this wheel carries at rest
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

// Everything a wheel of `ignore`'s body may stand on near the rays: solid, with contact
// response, not the body itself (the filter the wheel rays always used).
struct GroundCandidates final : btBroadphaseAabbCallback {
  const btCollisionObject* ignore;
  int group, mask;
  std::vector<const btCollisionObject*>& out;
  GroundCandidates(const btCollisionObject* ig, int g, int m, std::vector<const btCollisionObject*>& o)
      : ignore(ig), group(g), mask(m), out(o) {}
  bool process(const btBroadphaseProxy* p) override {
    if (!(p->m_collisionFilterGroup & mask) || !(group & p->m_collisionFilterMask)) return true;
    auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
    if (o != ignore && o->hasContactResponse()) out.push_back(o);
    return true;
  }
};

// Closest hit of the ray among the candidates. Culled by bounds only: each object's own shape
// test decides, so the hit is the one a full world ray cast would find.
void CastWheelRay(WheelRay& ray, const std::vector<const btCollisionObject*>& candidates) {
  btVector3 rMin = ray.from, rMax = ray.from;
  rMin.setMin(ray.to), rMax.setMax(ray.to);
  btTransform from(btMatrix3x3::getIdentity(), ray.from), to(btMatrix3x3::getIdentity(), ray.to);
  for (const btCollisionObject* o : candidates) {
    const btBroadphaseProxy* p = o->getBroadphaseHandle();
    if (p && !TestAabbAgainstAabb2(rMin, rMax, p->m_aabbMin, p->m_aabbMax)) continue;
    btCollisionWorld::rayTestSingle(from, to, const_cast<btCollisionObject*>(o), o->getCollisionShape(),
                                    o->getWorldTransform(), ray);
  }
}

// The share of the body's mass each wheel carries at rest: the static load of a body whose
// centre of mass sits wherever it sits (the lever rule, spread as evenly as the wheels allow).
// Every spring's preload holds its own share, so a car with its weight forward does not pitch
// down onto its front springs and rock there before it can stand still.
void SprungMasses(float mass, const std::vector<Vector3>& rel, Vector3 com, std::vector<float>& m) {
  const std::size_t n = rel.size();
  const float M = std::max(1e-4f, mass), even = M / static_cast<float>(n);
  m.assign(n, even);
  if (n < 3) return;
  double sx = 0, sz = 0, sxx = 0, sxz = 0, szz = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double x = rel[i].x - com.x, z = rel[i].z - com.z;
    sx += x, sz += z, sxx += x * x, sxz += x * z, szz += z * z;
  }
  // m_i = even + a + bx x_i + bz z_i with sum m_i = M and sum m_i x_i = sum m_i z_i = 0.
  const double A[3][3] = {{double(n), sx, sz}, {sx, sxx, sxz}, {sz, sxz, szz}};
  const double rhs[3] = {0, -even * sx, -even * sz};
  auto det3 = [](const double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  const double d = det3(A);
  if (std::fabs(d) < 1e-9) return;  // wheels in a line: no lever to work with
  double sol[3];
  for (int k = 0; k < 3; ++k) {
    double Ak[3][3];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) Ak[r][c] = c == k ? rhs[r] : A[r][c];
    sol[k] = det3(Ak) / d;
  }
  for (std::size_t i = 0; i < n; ++i) {
    m[i] = static_cast<float>(even + sol[0] + sol[1] * (rel[i].x - com.x) + sol[2] * (rel[i].z - com.z));
    if (m[i] < 0.05f * even) {  // centre of mass outside the wheels
      m.assign(n, even);
      return;
    }
  }
}

}  // namespace

void PhysicsSubsystem::Impl::StepWheels(float dt) {
  for (auto& [s, b] : bodies)
    if (!b.wheels.empty() && b.body) StepBodyWheels(b, dt);
}

void PhysicsSubsystem::Impl::StepBodyWheels(BodyRec& b, float dt) {
  constexpr int kIterations = 8;
  constexpr float kConverged = 1e-3f;  // N s: ~1e-6 m/s on a car, far below anything the tyres resolve
  constexpr float kStandingSleepBoost = 9.0f;  // extra seconds of sleep wait per second standing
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
  // Wheel mounts in the body's frame.
  // Scratch reused from body to body and step to step (the step is not re-entered).
  static thread_local std::vector<Vector3> mounts;
  static thread_local std::vector<float> sprungMass;
  static thread_local std::vector<WheelRow> rows;
  mounts.resize(b.wheels.size());
  for (std::size_t i = 0; i < b.wheels.size(); ++i)
    mounts[i] = invRbRot * (b.wheels[i]->w->transform()->position() - rbPos);
  SprungMasses(rb->mass, mounts, b.com, sprungMass);
  BodyVel bv{body->getLinearVelocity(), body->getAngularVelocity(), body->getInvMass(), body->getLinearFactor(),
             body->getAngularFactor(), body->getInvInertiaTensorWorld()};
  btVector3 v0 = bv.v, w0 = bv.w;
  if (simulate) bv.v += body->getGravity() * dt;

  // One broadphase query per body for everything its wheels could stand on; each wheel's ray
  // then goes only to those objects (walking the broadphase tree once per wheel dominated).
  btVector3 qMin(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), qMax = -qMin;
  for (std::size_t wi = 0; wi < b.wheels.size(); ++wi) {
    const WheelCollider& w = *b.wheels[wi]->w;
    btVector3 A = obj * ToBt(mounts[wi]);
    btVector3 E = A - up * (std::max(0.0f, w.suspensionDistance) + std::max(0.01f, w.radius));
    qMin.setMin(A), qMin.setMin(E), qMax.setMax(A), qMax.setMax(E);
  }
  std::vector<const btCollisionObject*>& candidates = wheelCandidates;
  candidates.clear();
  if (!b.wheels.empty()) {
    GroundCandidates gc(body, kQueryGroup, kSolidGroups, candidates);
    broadphase.aabbTest(qMin, qMax, gc);
  }

  rows.clear();
  for (std::size_t wi = 0; wi < b.wheels.size(); ++wi) {
    WheelCollider& w = *b.wheels[wi]->w;
    const float sprung = sprungMass[wi];
    WheelRow row{};
    row.w = &w;
    row.R = std::max(0.01f, w.radius);
    row.Iw = std::max(1e-3f, 0.5f * std::max(0.1f, w.mass) * row.R * row.R);
    row.B = std::max(0.0f, w.brakeTorque) * dt;
    row.free = row.B <= 0 && w.motorTorque == 0;
    float D = std::max(0.0f, w.suspensionDistance);
    Vector3 rel = mounts[wi];
    btVector3 A = obj * ToBt(rel);
    row.axleZ = rel.z;
    row.sprung = sprung;
    WheelRay ray(body);
    ray.from = A;
    ray.to = A - up * (D + row.R);
    ray.m_collisionFilterGroup = kQueryGroup;
    ray.m_collisionFilterMask = kSolidGroups;
    CastWheelRay(ray, candidates);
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
    // Rolling is the free state, not traction: a wheel with neither motor nor brake only
    // needs the impulse that matches its spin to the road (its own inertia, a few kg against
    // the car), so it keeps its full longitudinal grip for that; else a wheel whose side grip
    // is used up would never spin back up from a lock and would scrub through the turn.
    auto longLimit = [](const WheelRow& row) {
      if (row.free) return row.limX;
      float side = row.limY > 0 ? row.jy / row.limY : 0.0f;
      return row.limX * std::sqrt(std::max(0.0f, 1.0f - side * side));
    };
    float change = 0;  // largest impulse change of the current pass, N s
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
      change = std::max(change, std::fabs(jx - row.jx));
      bv.Apply(row.f * (jx - row.jx), row.r);
      row.jx = jx;
      row.omega = omega;
    };
    // The grounded wheels of an axle (same place along the body) hold one lateral row at
    // their load-weighted centre: with two rigid rows per axle, parallel-steered front wheels
    // disagree about the turn centre at full lock; the inner one would win outright and the
    // outer one scrub, widening the circle by a third. One row per axle gives the circle the
    // wheelbase and the steer angle give, and both tyres show the scrub as side slip.
    constexpr int kAxleMax = 8;  // wheels side by side on one axle
    struct Axle {
      int rows[kAxleMax];
      float weight[kAxleMax];
      int count = 0;
      float meff = 0, lim = 0, j = 0;
    };
    static thread_local std::vector<Axle> axles;
    axles.clear();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
      if (!rows[i].grounded) continue;
      Axle* found = nullptr;
      for (Axle& a : axles)
        if (a.count < kAxleMax && std::fabs(rows[a.rows[0]].axleZ - rows[i].axleZ) < 0.05f) found = &a;
      if (!found) found = &axles.emplace_back();
      found->rows[found->count++] = i;
    }
    for (Axle& a : axles) {
      for (int k = 0; k < a.count; ++k) a.lim += rows[a.rows[k]].limY;
      btVector3 L(0, 0, 0), A(0, 0, 0);
      for (int k = 0; k < a.count; ++k) {
        const WheelRow& row = rows[a.rows[k]];
        float w = a.lim > 0 ? row.limY / a.lim : 1.0f / static_cast<float>(a.count);
        a.weight[k] = w;
        L += row.s * w;
        A += row.r.cross(row.s) * w;
      }
      float k = bv.invMass * L.dot(L * bv.linFactor) + ((bv.invI * A) * bv.angFactor).dot(A);
      a.meff = k > 1e-12f ? 1.0f / k : 0.0f;
    }
    for (int it = 0; it < kIterations; ++it) {
      change = 0;
      for (WheelRow& row : rows)
        if (row.grounded) solveLong(row);
      for (Axle& a : axles) {
        float vLat = 0;
        for (int k = 0; k < a.count; ++k)
          vLat += a.weight[k] * contactVelocity(rows[a.rows[k]]).dot(rows[a.rows[k]].s);
        float j = std::clamp(a.j - vLat * a.meff, -a.lim, a.lim);
        for (int k = 0; k < a.count; ++k) {
          WheelRow& row = rows[a.rows[k]];
          bv.Apply(row.s * (a.weight[k] * (j - a.j)), row.r);
          row.jy = a.weight[k] * j;
        }
        change = std::max(change, std::fabs(j - a.j));
        a.j = j;
      }
      // Converged: a further pass would move the car by less than float noise.
      if (change < kConverged) break;
    }
    // The last lateral pass may have taken grip the longitudinal impulse still uses.
    for (WheelRow& row : rows)
      if (row.grounded && std::fabs(row.jx) > longLimit(row)) solveLong(row);
    // What the wheels did to the body, as one impulse and one angular impulse.
    // Bullet adds this step's gravity itself.
    body->setLinearVelocity(bv.v - body->getGravity() * dt);
    body->setAngularVelocity(bv.w);
    // Standing: every wheel on still ground, none driven, every tyre inside its grip, and the
    // body under the sleep speeds. Bullet waits 2 s of that before the body sleeps; the
    // springs' last rocking meanwhile reads as a few mm/s forward and back, which game rules
    // take for motion. Held by its tyres the car is going nowhere, so the wait runs faster.
    bool holds = !rows.empty();
    for (const WheelRow& row : rows)
      holds = holds && row.grounded && !row.ground && row.w->motorTorque == 0 &&
              std::fabs(row.jx) < 0.99f * longLimit(row);
    for (const Axle& a : axles) holds = holds && std::fabs(a.j) < 0.99f * a.lim;
    if (holds && bv.v.length() < body->getLinearSleepingThreshold() &&
        bv.w.length() < body->getAngularSleepingThreshold())
      body->setDeactivationTime(body->getDeactivationTime() + kStandingSleepBoost * dt);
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
      h.force = b.kinematic ? 0.0f : row.sprung * g;
      h.forwardSlip = h.sidewaysSlip = 0;
      btQuaternion steer(up, w.steerAngle * Mathf::Deg2Rad);
      btVector3 wf = quatRotate(steer, fwd);
      h.forwardDir = FromBt(wf);
      h.sidewaysDir = FromBt(row.normal.cross(wf).normalized());
    }
  }
}

// ---- WheelCollider ---------------------------------------------------------------------------
Rigidbody* WheelCollider::attachedRigidbody() const { return bodyCache_.Get(*this); }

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
