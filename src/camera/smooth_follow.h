#pragma once
// The speed-sensitive chase camera of the driving scene.
//
// It trails the first VehicleController2017 in the scene: it stays `_distance` metres behind
// and `_height` metres above a look point on the car, swings round to the car's heading only
// as fast as the car moves (a car at rest never turns the camera, so a parked car can be looked
// at from any side) and widens its field of view with speed, up to `_maxFov`.
// A wall, tree or building between the look point and the camera's place pulls the camera in
// along that line at once (the car stays in sight); it eases back out once the way is clear.
// When the block is so close behind the car that the camera would end in it, the boom is
// raised first, looking down over the obstacle.
// Moving bodies (traffic, a towed trailer) do not pull it: they pass in a moment. It keeps
// the player's guidance in the screen's free middle (guidance_framing.h).
// It only reads the car; it never writes to it.

#include "camera/guidance_framing.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "vehicle/vehicle_controller.h"

namespace Quillmoor {

class SmoothFollow final : public qm::Behaviour {
  QM_COMPONENT(SmoothFollow)

 public:
  // Places the camera behind the car at once (after a respawn, or from a scene binding).
  // Nothing while no car has been found.
  void SetInitialRotation();

  void Start() override;
  void LateUpdate() override;

  // From now on stands `distance` metres behind and `height` above the look point (a car
  // towing a trailer needs the room behind it).
  void SetFollowDistance(float distance, float height) {
    _distance = distance;
    _height = height;
  }

  // Read-outs for the interface and tests.
  bool initialRotationSet() const { return _initialRotationSet; }
  float speed() const { return _speed; }           // mph
  float distance() const { return _distance; }     // metres
  // Fraction (0..1] of the boom in use: below 1 while something solid stands in the way.
  float boomReach() const { return reach_; }
  float rotationDamping() const { return _rotationDamping; }
  qm::Transform* target() const { return _target.get(); }

  template <class V>
  void Reflect(V& v) {
    v.Field("_distance", _distance);
    v.Field("_height", _height);
    v.Field("_heightDamping", _heightDamping);
    v.Field("_rotationDamping", _rotationDamping);
    v.Field("_offset", _offset);
    v.Field("_minFov", _minFov);
    v.Field("_maxFov", _maxFov);
    v.Field("_isBraking", _isBraking);
    v.Field("_initialRotationSet", _initialRotationSet);
    v.Field("_speed", _speed);
    v.Field("_speedDamp", _speedDamp);
    v.Field("_clearance", _clearance);
    v.Field("_minDistance", _minDistance);
    v.Field("_vehicleController", _vehicleController);
    v.Field("_carPhysics", _carPhysics);
    v.Field("_currentCamera", _currentCamera);
    v.Field("_target", _target);
    v.Field("_transform", _transform);
    v.Method("SetInitialRotation", &SmoothFollow::SetInitialRotation);
  }

 private:
  qm::Routine StartRoutineBody();
  // The look point: the car's position plus `_offset` turned by the car's yaw only (so the
  // point does not bob when the car pitches or rolls).
  qm::Vector3 LookPoint(float targetYaw) const;
  // Where the camera may stand on the line from `look` to `wanted`, and the reach kept.
  // A boom blocked close behind the car is first lifted (steeper, same length), then pulled in.
  qm::Vector3 PullIn(const qm::Vector3& look, const qm::Vector3& wanted, float dt);
  // Share (0..1] of the way from `look` along `dir` for `length` metres that is free of solid,
  // still things (not the car, not moving bodies), keeping `_clearance`.
  float FreeShare(const qm::Vector3& look, const qm::Vector3& dir, float length) const;

  float _distance = 10.0f;        // metres behind the look point, horizontally
  float _height = 5.0f;           // metres above the look point
  float _heightDamping = 2.0f;    // 1/s
  float _rotationDamping = 3.0f;  // 1/s; recomputed every frame from the car's speed
  qm::Vector3 _offset;            // look-point offset in the car's yaw frame, metres
  float _minFov = 60.0f;          // degrees, at rest
  float _maxFov = 74.0f;          // degrees, ceiling
  bool _isBraking = false;        // kept for scene data; the camera does not use it
  bool _initialRotationSet = false;
  float _speed = 0.0f;            // mph
  float _speedDamp = 30.0f;       // 1/s, field-of-view follow rate
  float _clearance = 0.3f;        // metres kept off what is in the way
  float _minDistance = 3.0f;      // metres: the boom never pulls in closer (clear of the car)
  float reach_ = 1.0f;            // share of the boom in use
  float chaseHeight_ = 0.0f;      // metres: the damped height of the unobstructed chase place
  float lift_ = 0.0f;             // degrees the boom is raised above its chase elevation
  qm::Ref<VehicleController2017> _vehicleController;
  qm::Ref<qm::Rigidbody> _carPhysics;
  qm::Ref<qm::Camera> _currentCamera;
  qm::Ref<qm::Transform> _target;
  qm::Ref<qm::Transform> _transform;
  bool warnedNoCar_ = false;
  GuidanceFraming framing_;
};

}  // namespace Quillmoor
