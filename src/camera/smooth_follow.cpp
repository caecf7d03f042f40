#include "camera/smooth_follow.h"

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"
#include "platform/core/world.h"

namespace Quillmoor {

namespace {
// Metres per second to miles per hour, as the speed read-outs of the car use.
constexpr float kMph = 2.2369363f;
// The yaw follow rate reaches its full value at this speed (m/s): 40 / 3 ≈ 13.3 m/s.
constexpr float kFullRateSpeed = 40.0f / 3.0f;
constexpr float kFullRotationDamping = 3.0f;
// Field of view gained per mph above `_minFov`.
constexpr float kFovPerMph = 1.0f / 5.0f;

qm::Quaternion YawRotation(float yaw) { return qm::Quaternion::Euler(0.0f, yaw, 0.0f); }
}  // namespace

void SmoothFollow::Start() { StartRoutine("SmoothFollowStart", StartRoutineBody()); }

qm::Routine SmoothFollow::StartRoutineBody() {
  _currentCamera = GetComponent<qm::Camera>();
  // The car is spawned during the first frame; look for it once that frame is over.
  co_await qm::Wait::EndOfFrame();
  _vehicleController = qm::FindObjectOfType<VehicleController2017>();
  _transform = transform();
  VehicleController2017* car = _vehicleController.get();
  if (!car) {
    if (!warnedNoCar_) qm::Log::Warning("SmoothFollow on '" + name() + "': no VehicleController2017 in the scene");
    warnedNoCar_ = true;
    co_return;
  }
  _target = car->transform();
  _carPhysics = car->rigid.get() ? car->rigid.get() : car->GetComponent<qm::Rigidbody>();
  SetInitialRotation();
}

qm::Vector3 SmoothFollow::LookPoint(float targetYaw) const {
  return _target->position() + YawRotation(targetYaw) * _offset;
}

void SmoothFollow::SetInitialRotation() {
  qm::Transform* target = _target.get();
  if (!target) return;
  qm::Transform* self = transform();
  const float yaw = target->eulerAngles().y;
  const qm::Vector3 look = LookPoint(yaw);
  qm::Vector3 pos = look - (YawRotation(yaw) * qm::Vector3::forward()) * _distance;
  pos.y = look.y + _height;
  self->SetPosition(pos);
  self->LookAt(look);
  _initialRotationSet = true;
}

void SmoothFollow::LateUpdate() {
  qm::Transform* target = _target.get();
  qm::Rigidbody* body = _carPhysics.get();
  if (!_initialRotationSet || !target || !body) return;
  qm::Transform* self = transform();
  const float dt = qm::Time::deltaTime();

  const float metresPerSecond = body->velocity().magnitude();
  _speed = metresPerSecond * kMph;

  if (qm::Camera* cam = _currentCamera.get()) {
    const float wantedFov = _minFov + qm::Mathf::Abs(_speed * kFovPerMph);
    const float fov = qm::Mathf::Lerp(cam->fieldOfView, wantedFov, qm::Mathf::Clamp01(dt * _speedDamp));
    cam->fieldOfView = qm::Mathf::Clamp(fov, _minFov, _maxFov);
  }

  const float wantedYaw = target->eulerAngles().y;
  const qm::Vector3 look = LookPoint(wantedYaw);
  const float wantedHeight = look.y + _height;

  // No speed, no turn: the camera keeps its yaw while the car stands.
  _rotationDamping = kFullRotationDamping * qm::Mathf::Min(1.0f, metresPerSecond / kFullRateSpeed);

  const float yaw =
      qm::Mathf::LerpAngle(self->eulerAngles().y, wantedYaw, qm::Mathf::Clamp01(_rotationDamping * dt));
  const float height = qm::Mathf::Lerp(self->position().y, wantedHeight, qm::Mathf::Clamp01(_heightDamping * dt));

  qm::Vector3 pos = look - (YawRotation(yaw) * qm::Vector3::forward()) * _distance;
  pos.y = height;
  self->SetPosition(pos);
  self->LookAt(look);
}

QM_REGISTER_COMPONENT(SmoothFollow);

}  // namespace Quillmoor
