#pragma once
// Rigid-body physics for game code: bodies, colliders, triggers, wheels, queries, a capsule
// character controller and joints. Units: metres, kilograms, seconds; angles in degrees.
//
// Bodies live in the PhysicsSubsystem of the current World, which steps one fixed 0.02 s step
// per FixedStep call and then delivers collision and trigger callbacks (OnCollisionEnter/Stay/
// Exit, OnTriggerEnter/Stay/Exit) to the enabled components of the objects involved. Install
// the subsystem before creating physics objects:
//   world.AddSubsystem(std::make_unique<qm::PhysicsSubsystem>());
// Same inputs give bit-identical results.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace qm {

// Bumped whenever a change to the simulation (this module, the wheel model, the step) can make
// the same inputs drive differently: recorded attempts of another version are refused.
inline constexpr std::uint16_t kPhysicsVersion = 1;

class Rigidbody;
class Collider;
namespace physics_detail {
struct BodyRec;
struct ColliderRec;
}  // namespace physics_detail

enum class ForceMode : int { Force, Acceleration, Impulse, VelocityChange };
QM_ENUM_NAMES(ForceMode, ForceMode::Force, ForceMode::Acceleration, ForceMode::Impulse, ForceMode::VelocityChange)

struct ContactPoint {
  Vector3 point;
  Vector3 normal;          // unit, pointing from the other body towards the receiver
  float separation = 0;    // metres; negative when penetrating
};

// What a receiver learns about the other side of a contact.
struct Collision {
  GameObject* gameObject = nullptr;  // the other body's object (its rigid body's, else its collider's)
  Collider* collider = nullptr;      // the other collider that touches
  Rigidbody* rigidbody = nullptr;    // the other rigid body, null for static colliders
  Vector3 relativeVelocity;          // other's velocity minus the receiver's, m/s (before impact on enter)
  std::vector<ContactPoint> contacts;
};

struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
  Transform* transform = nullptr;  // the collider's transform
};

// ---------------------------------------------------------------------------------------------
struct RigidbodyConstraints {
  bool freezeRotationX = false;
  bool freezeRotationY = false;
  bool freezeRotationZ = false;
  template <class V>
  void Reflect(V& v) {
    v.Field("freezeRotationX", freezeRotationX);
    v.Field("freezeRotationY", freezeRotationY);
    v.Field("freezeRotationZ", freezeRotationZ);
  }
};

// A body moved by the simulation. Its colliders are the ones on its object and on children
// that have no rigid body of their own (a compound body). Fields may be changed at any time;
// the next fixed step applies them.
class Rigidbody final : public Component {
  QM_COMPONENT(Rigidbody)

 public:
  float mass = 1.0f;          // kg
  float drag = 0.0f;          // 1/s: linear velocity loses drag*dt of itself each step
  float angularDrag = 0.05f;  // 1/s, the same for angular velocity
  bool useGravity = true;
  bool isKinematic = false;   // moved only by its pose; see SetKinematic
  bool interpolate = false;   // the transform shows a pose interpolated between fixed steps
  // Local, metres. Computed from the colliders until set; setting it (field or
  // SetCenterOfMass) overrides the automatic value.
  Vector3 centerOfMass;
  RigidbodyConstraints constraints;

  Vector3 velocity() const;
  void SetVelocity(Vector3 v);
  Vector3 angularVelocity() const;  // rad/s, world axes
  void SetAngularVelocity(Vector3 w);
  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(Vector3 localForce, ForceMode mode = ForceMode::Force);
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(Vector3 localTorque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode = ForceMode::Force);
  Vector3 GetPointVelocity(Vector3 worldPoint) const;
  // Kinematic bodies move there during the next step (pushing what they meet); dynamic bodies
  // are placed there before the next step.
  void MovePosition(Vector3 position);
  void MoveRotation(Quaternion rotation);
  // The simulated pose of the object (not the interpolated transform).
  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 worldCenterOfMass() const;
  void SetCenterOfMass(Vector3 local);
  void ResetCenterOfMass();  // back to the automatic value
  bool IsSleeping() const;
  void WakeUp();
  void Sleep();
  // Switching to kinematic stops the body dead where it is.
  void SetKinematic(bool kinematic);

  template <class V>
  void Reflect(V& v) {
    v.Field("mass", mass);
    v.Field("drag", drag);
    v.Field("angularDrag", angularDrag);
    v.Field("useGravity", useGravity);
    v.Field("isKinematic", isKinematic);
    v.Field("interpolate", interpolate);
    v.Field("centerOfMass", centerOfMass);
    v.Field("constraints", constraints);
    v.Method("WakeUp", &Rigidbody::WakeUp);
    v.Method("Sleep", &Rigidbody::Sleep);
    v.Method("SetKinematic", &Rigidbody::SetKinematic);
  }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsSubsystem;
  friend struct PhysicsAccess;
  bool explicitCenterOfMass_ = false;
  Vector3 lastCenterOfMass_;  // what the engine last wrote into centerOfMass
  // The record of the physics world this body joined, kept by that world (null when none):
  // every velocity or pose read goes through it, so no lookup by pointer.
  physics_detail::BodyRec* rec_ = nullptr;
  const void* recWorld_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Base of the shapes. `enabled` is the component's enabled flag. A trigger reports
// OnTriggerEnter/Stay/Exit instead of pushing; it is skipped by ray casts unless asked for.
namespace physics_detail {
// The nearest rigid body at or above a component, remembered while it cannot have changed:
// contacts, wheel poses and queries ask for it many times a step.
class AttachedBodyCache {
 public:
  // `none` (asked only when the answer is not known): whether the component never belongs to
  // a body (a character controller).
  Rigidbody* Get(const Component& self, bool (*none)(const Component&) = nullptr) const;

 private:
  mutable Rigidbody* rb_ = nullptr;
  mutable const Transform* at_ = nullptr;
  mutable std::uint64_t versions_ = 0;
  mutable std::uint64_t epoch_ = 0;
};
}  // namespace physics_detail

// The shape parameters are read through getters and changed through setters: the physics
// world then rebuilds only the shapes that changed, instead of comparing every collider's
// parameters every step. Scene files and animations set the same parameters by name.
class Collider : public Component {
 public:
  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);
  Vector3 center() const { return center_; }  // local offset of the shape, metres
  void SetCenter(Vector3 center);

  // The rigid body on this object or the nearest parent; null for a static collider.
  Rigidbody* attachedRigidbody() const;
  // Whether this collider's own object, or the object of the body it is attached to, carries
  // `tag`: a car's colliders sit on untagged children of its tagged root.
  bool BelongsToTag(std::string_view tag) const;
  // World-space box around the collider.
  Bounds bounds() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnFieldsWritten() override { ShapeChanged(); }

 protected:
  template <class V>
  void ReflectCollider(V& v) {
    v.Field("isTrigger", isTrigger_);
    v.Field("center", center_);
  }
  // Tells the physics world this collider joined that a shape parameter was set.
  void ShapeChanged();

 private:
  friend struct PhysicsAccess;
  bool isTrigger_ = false;
  Vector3 center_;
  physics_detail::AttachedBodyCache bodyCache_;
  // The record of the physics world this collider joined, kept by that world (null when none).
  physics_detail::ColliderRec* rec_ = nullptr;
  void* recWorld_ = nullptr;
};

class BoxCollider final : public Collider {
  QM_COMPONENT(BoxCollider)

 public:
  Vector3 size() const { return size_; }  // full size, local metres
  void SetSize(Vector3 size) {
    size_ = size;
    ShapeChanged();
  }
  template <class V>
  void Reflect(V& v) {
    ReflectCollider(v);
    v.Field("size", size_);
  }

 private:
  Vector3 size_{1, 1, 1};
};

class SphereCollider final : public Collider {
  QM_COMPONENT(SphereCollider)

 public:
  float radius() const { return radius_; }
  void SetRadius(float radius) {
    radius_ = radius;
    ShapeChanged();
  }
  template <class V>
  void Reflect(V& v) {
    ReflectCollider(v);
    v.Field("radius", radius_);
  }

 private:
  float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
  QM_COMPONENT(CapsuleCollider)

 public:
  float radius() const { return radius_; }
  void SetRadius(float radius) {
    radius_ = radius;
    ShapeChanged();
  }
  float height() const { return height_; }  // end to end, including the caps
  void SetHeight(float height) {
    height_ = height;
    ShapeChanged();
  }
  int direction() const { return direction_; }  // axis: 0 = x, 1 = y, 2 = z
  void SetDirection(int direction) {
    direction_ = direction;
    ShapeChanged();
  }
  template <class V>
  void Reflect(V& v) {
    ReflectCollider(v);
    v.Field("radius", radius_);
    v.Field("height", height_);
    v.Field("direction", direction_);
  }

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

// A static triangle mesh (roads, ramps); on a rigid body it is ignored with a warning.
// Triangles are index triples into `vertices`, local space.
class MeshCollider final : public Collider {
  QM_COMPONENT(MeshCollider)

 public:
  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<int>& triangles() const { return triangles_; }
  // Replaces the mesh; indices out of range make the collider empty (with an error log).
  void SetTriangles(std::vector<Vector3> vertices, std::vector<int> indices);
  void OnFieldsWritten() override;
  template <class V>
  void Reflect(V& v) {
    ReflectCollider(v);
    v.Field("vertices", vertices_);
    v.Field("triangles", triangles_);
  }

 private:
  std::vector<Vector3> vertices_;
  std::vector<int> triangles_;
};

// ---------------------------------------------------------------------------------------------
struct JointSpring {
  float spring = 35000.0f;       // N/m
  float damper = 4500.0f;        // N·s/m
  float targetPosition = 0.5f;   // rest point along the travel: 0 fully extended, 1 fully compressed
  template <class V>
  void Reflect(V& v) {
    v.Field("spring", spring);
    v.Field("damper", damper);
    v.Field("targetPosition", targetPosition);
  }
};

// Grip against slip: rises linearly to the extremum, falls to the asymptote, flat beyond.
// Value × stiffness × wheel load is the largest friction force at that slip.
struct WheelFrictionCurve {
  float extremumSlip = 0.4f;
  float extremumValue = 1.0f;
  float asymptoteSlip = 0.8f;
  float asymptoteValue = 0.5f;
  float stiffness = 1.0f;
  float Evaluate(float slip) const;
  template <class V>
  void Reflect(V& v) {
    v.Field("extremumSlip", extremumSlip);
    v.Field("extremumValue", extremumValue);
    v.Field("asymptoteSlip", asymptoteSlip);
    v.Field("asymptoteValue", asymptoteValue);
    v.Field("stiffness", stiffness);
  }
};

struct WheelHit {
  Vector3 point;
  Vector3 normal;
  Collider* collider = nullptr;
  float force = 0;         // suspension force, N
  float forwardSlip = 0;   // (wheel surface speed - ground speed) / the larger of the two (>= 0.5 m/s)
  float sidewaysSlip = 0;  // lateral slip angle of the contact, radians (0 when rolling straight)
  Vector3 forwardDir;
  Vector3 sidewaysDir;
};

// A ray-cast wheel on the rigid body found in its parents. The suspension hangs from the
// wheel's transform position along the body's -up; the tyre force comes from slip curves with
// static friction at low speed, and the wheel's spin is integrated from motor, brake and road
// torques.
class WheelCollider final : public Component {
  QM_COMPONENT(WheelCollider)

 public:
  float radius = 0.34f;             // m
  float mass = 20.0f;               // kg
  float suspensionDistance = 0.3f;  // m of travel
  JointSpring suspensionSpring;
  WheelFrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
  WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
  float wheelDampingRate = 0.25f;   // N·m·s against the spin

  // Inputs, read every fixed step.
  float motorTorque = 0;  // N·m, positive drives forward
  float brakeTorque = 0;  // N·m, >= 0
  float steerAngle = 0;   // degrees, positive steers right

  bool isGrounded() const { return grounded_; }
  bool GetGroundHit(WheelHit& hit) const;
  // Wheel centre after suspension, with steer and spin.
  void GetWorldPose(Vector3& pos, Quaternion& rot) const;
  float rpm() const;
  Rigidbody* attachedRigidbody() const;

  template <class V>
  void Reflect(V& v) {
    v.Field("radius", radius);
    v.Field("mass", mass);
    v.Field("suspensionDistance", suspensionDistance);
    v.Field("suspensionSpring", suspensionSpring);
    v.Field("forwardFriction", forwardFriction);
    v.Field("sidewaysFriction", sidewaysFriction);
    v.Field("wheelDampingRate", wheelDampingRate);
  }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend struct PhysicsAccess;
  bool grounded_ = false;
  WheelHit hit_;
  Ref<Collider> hitCollider_;
  float travel_ = 0;       // m from the top of the suspension to the wheel centre
  float spin_ = 0;         // rad/s, positive rolling forward
  float spinAngle_ = 0;    // degrees, [0, 360)
  float lastBrake_ = 0;
  float lastSteer_ = 0;
  physics_detail::AttachedBodyCache bodyCache_;
};

// ---------------------------------------------------------------------------------------------
enum class CollisionFlags : int { None = 0, Sides = 1, Above = 2, Below = 4 };
inline CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<int>(a) | static_cast<int>(b));
}
inline bool HasFlag(CollisionFlags set, CollisionFlags f) {
  return (static_cast<int>(set) & static_cast<int>(f)) != 0;
}

// A capsule moved by Move/SimpleMove, sliding along what it meets; it climbs steps up to
// stepOffset and walks slopes up to slopeLimit degrees. It pushes no bodies; bodies and
// triggers see it as a kinematic capsule.
class CharacterController final : public Collider {
  QM_COMPONENT(CharacterController)

 public:
  float radius() const { return radius_; }
  void SetRadius(float radius) {
    radius_ = radius;
    ShapeChanged();
  }
  float height() const { return height_; }
  void SetHeight(float height) {
    height_ = height;
    ShapeChanged();
  }
  float stepOffset = 0.3f;
  float slopeLimit = 45.0f;   // degrees
  float skinWidth = 0.02f;    // m kept between the capsule and what it touches

  // Moves by `motion` (world metres) and tells what was hit.
  CollisionFlags Move(Vector3 motion);
  // Moves at `speed` (m/s, its y ignored) for this frame's delta time, with gravity; true when
  // grounded afterwards.
  bool SimpleMove(Vector3 speed);
  bool isGrounded() const { return grounded_; }
  // Velocity of the last move, m/s.
  Vector3 velocity() const { return velocity_; }
  CollisionFlags collisionFlags() const { return flags_; }

  template <class V>
  void Reflect(V& v) {
    ReflectCollider(v);
    v.Field("radius", radius_);
    v.Field("height", height_);
    v.Field("stepOffset", stepOffset);
    v.Field("slopeLimit", slopeLimit);
    v.Field("skinWidth", skinWidth);
  }

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  bool grounded_ = false;
  float fallSpeed_ = 0;  // m/s, SimpleMove's accumulated gravity
  Vector3 velocity_;
  CollisionFlags flags_ = CollisionFlags::None;
};

// ---------------------------------------------------------------------------------------------
// Joints tie the rigid body on their object to `connectedBody` (or to the world when null).
// Anchors are local to each body; with autoConfigureConnectedAnchor the connected anchor is
// taken from where the anchor is when the joint is built.
class Joint : public Component {
 public:
  Ref<Rigidbody> connectedBody;
  bool enableCollision = false;  // whether the two bodies collide with each other
  Vector3 anchor;
  Vector3 connectedAnchor;
  bool autoConfigureConnectedAnchor = true;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  template <class V>
  void ReflectJoint(V& v) {
    v.Field("connectedBody", connectedBody);
    v.Field("enableCollision", enableCollision);
    v.Field("anchor", anchor);
    v.Field("connectedAnchor", connectedAnchor);
    v.Field("autoConfigureConnectedAnchor", autoConfigureConnectedAnchor);
  }
};

class FixedJoint final : public Joint {
  QM_COMPONENT(FixedJoint)

 public:
  template <class V>
  void Reflect(V& v) { ReflectJoint(v); }
};

enum class JointMotion : int { Locked = 0, Limited = 1, Free = 2 };
QM_ENUM_NAMES(JointMotion, JointMotion::Locked, JointMotion::Limited, JointMotion::Free)

// Per-axis linear and angular freedom in the joint's frame (the own body's axes at the
// anchor). Defaults make a ball joint (a tow hitch).
class ConfigurableJoint final : public Joint {
  QM_COMPONENT(ConfigurableJoint)

 public:
  JointMotion xMotion = JointMotion::Locked;
  JointMotion yMotion = JointMotion::Locked;
  JointMotion zMotion = JointMotion::Locked;
  JointMotion angularXMotion = JointMotion::Free;
  JointMotion angularYMotion = JointMotion::Free;
  JointMotion angularZMotion = JointMotion::Free;
  float linearLimit = 0.0f;            // m, for Limited linear axes (symmetric)
  float lowAngularXLimit = -45.0f;     // degrees
  float highAngularXLimit = 45.0f;
  float angularYLimit = 45.0f;         // symmetric
  float angularZLimit = 45.0f;         // symmetric

  template <class V>
  void Reflect(V& v) {
    ReflectJoint(v);
    v.Field("xMotion", xMotion);
    v.Field("yMotion", yMotion);
    v.Field("zMotion", zMotion);
    v.Field("angularXMotion", angularXMotion);
    v.Field("angularYMotion", angularYMotion);
    v.Field("angularZMotion", angularZMotion);
    v.Field("linearLimit", linearLimit);
    v.Field("lowAngularXLimit", lowAngularXLimit);
    v.Field("highAngularXLimit", highAngularXLimit);
    v.Field("angularYLimit", angularYLimit);
    v.Field("angularZLimit", angularZLimit);
  }
};

// ---------------------------------------------------------------------------------------------
// Queries against the current World's physics. Layer masks test the collider's object layer.
class Physics {
 public:
  static constexpr int AllLayers = -1;

  static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
                      float maxDistance = Mathf::Infinity, int layerMask = AllLayers,
                      bool queryTriggers = false);
  static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
                      int layerMask = AllLayers, bool queryTriggers = false);
  static bool Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int layerMask = AllLayers,
                       bool queryTriggers = false);
  // Every hit along the ray, nearest first.
  static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction,
                                            float maxDistance = Mathf::Infinity,
                                            int layerMask = AllLayers, bool queryTriggers = false);
  // Colliders touching the volume (triggers included unless told otherwise), in a stable order.
  static std::vector<Collider*> OverlapSphere(Vector3 center, float radius, int layerMask = AllLayers,
                                              bool queryTriggers = true);
  static std::vector<Collider*> OverlapBox(Vector3 center, Vector3 halfExtents,
                                           Quaternion orientation = Quaternion::identity(),
                                           int layerMask = AllLayers, bool queryTriggers = true);
  static Vector3 gravity();
  static void SetGravity(Vector3 g);
};

// ---------------------------------------------------------------------------------------------
// The simulation of one World: pushes moved transforms and kinematic poses, steps exactly one
// fixed step per FixedStep call, writes poses back (interpolated in LateFrame for bodies that
// ask), then calls the collision and trigger callbacks in a stable order.
class PhysicsSubsystem final : public Subsystem {
 public:
  PhysicsSubsystem();
  ~PhysicsSubsystem() override;

  // The current World's physics, or null when none is installed.
  static PhysicsSubsystem* Current();

  void FixedStep(float dt) override;
  void LateFrame() override;
  void OnDestroying(Object* obj) override;

  std::uint64_t stepCount() const;
  std::size_t bodyCount() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace qm
