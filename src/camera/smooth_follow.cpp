#include "camera/smooth_follow.h"

#include <algorithm>
#include <cmath>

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
// Share of the boom regained per second once the way is clear: slow enough not to pump as
// the car passes posts, quick enough to be back behind the car in about two seconds.
constexpr float kReachRegainPerSecond = 0.5f;
// Steeper booms tried when the chase line is blocked close behind the car: degrees per step,
// the steepest (short of straight down on the car), and how fast the boom settles back.
constexpr float kLiftStep = 15.0f;
constexpr float kMaxElevation = 75.0f;
constexpr float kLiftRegainPerSecond = 20.0f;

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
  chaseHeight_ = pos.y;
  reach_ = 1.0f;
  lift_ = 0.0f;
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
  // The damped height is the chase position's, not the camera's: a pulled-in camera stands lower.
  const float height = qm::Mathf::Lerp(chaseHeight_, wantedHeight, qm::Mathf::Clamp01(_heightDamping * dt));
  chaseHeight_ = height;

  qm::Vector3 pos = look - (YawRotation(yaw) * qm::Vector3::forward()) * _distance;
  pos.y = height;
  self->SetPosition(PullIn(look, pos, dt));
  self->LookAt(look);
  framing_.groundY = target->position().y;
  if (qm::Camera* cam = _currentCamera.get()) framing_.Apply(*self, *cam, dt);
}

float SmoothFollow::FreeShare(const qm::Vector3& look, const qm::Vector3& dir, float length) const {
  const qm::Transform* car = _target.get();
  for (const qm::RaycastHit& hit : qm::Physics::RaycastAll(look, dir, length + _clearance)) {
    if (car && hit.transform && hit.transform->IsChildOf(car)) continue;
    if (hit.rigidbody && !hit.rigidbody->isKinematic) continue;  // traffic, a trailer: passing by
    return std::clamp(hit.distance - _clearance, 0.0f, length) / length;
  }
  return 1.0f;
}

qm::Vector3 SmoothFollow::PullIn(const qm::Vector3& look, const qm::Vector3& wanted, float dt) {
  const qm::Vector3 boom = wanted - look;
  const float length = boom.magnitude();
  if (length < 1e-4f) return wanted;
  const qm::Vector3 flat{boom.x, 0.0f, boom.z};
  const float across = flat.magnitude();
  const qm::Vector3 back = across > 1e-4f ? flat / across : qm::Vector3{0, 0, -1};
  const float elevation = std::atan2(boom.y, across) * qm::Mathf::Rad2Deg;
  auto dirAt = [&](float lift) {
    const float a = qm::Mathf::Min(elevation + lift, kMaxElevation) * qm::Mathf::Deg2Rad;
    return back * std::cos(a) + qm::Vector3::up() * std::sin(a);
  };
  // Something close behind the car (a crown over its rear, a wall it backed into) would pull
  // the camera into the car: first look for a steeper boom that is clear, or at least leaves
  // the camera clear of the car.
  const float minimum = std::min(_minDistance, length);
  float wantedLift = 0.0f, best = -1.0f;
  for (float lift = 0.0f; lift <= kMaxElevation - elevation + 1e-3f; lift += kLiftStep) {
    const float free = FreeShare(look, dirAt(lift), length);
    if (free >= 1.0f || free * length >= minimum) {
      wantedLift = lift;
      best = free;
      break;
    }
    if (free > best) best = free, wantedLift = lift;
  }
  (void)best;
  lift_ = wantedLift > lift_ ? wantedLift : std::max(wantedLift, lift_ - kLiftRegainPerSecond * dt);
  const qm::Vector3 dir = dirAt(lift_);
  const float free = std::max(FreeShare(look, dir, length), minimum / length);
  // In at once, out gently.
  reach_ = free < reach_ ? free : std::min(free, reach_ + kReachRegainPerSecond * dt);
  return look + dir * (length * reach_);
}

QM_REGISTER_COMPONENT(SmoothFollow);

}  // namespace Quillmoor
