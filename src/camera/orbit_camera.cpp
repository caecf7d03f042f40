#include "camera/orbit_camera.h"

#include "platform/core/gameobject.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"

namespace Quillmoor::Kit {

namespace {
// Drag and mouse deltas are scaled as if a frame lasted a fixed 0.02 s, so the feel does not
// change with the frame rate of the device that tuned it.
constexpr float kDragScale = 0.02f;
// The seconds the start routine waits for the car to be spawned and settled.
constexpr float kStartDelay = 0.3f;
}  // namespace

float CameraMove::ClampAngle(float angle, float min, float max) {
  if (angle < -360.0f) angle += 360.0f;
  if (angle > 360.0f) angle -= 360.0f;
  return qm::Mathf::Clamp(angle, min, max);
}

void CameraMove::Start() { StartRoutine("CameraMoveStart", StartRoutineBody()); }

qm::Routine CameraMove::StartRoutineBody() {
  const qm::Vector3 angles = transform()->eulerAngles();
  x = angles.y;
  y = angles.x;
  // A body on the camera (for collisions with the scenery) must not be spun by them.
  if (qm::Rigidbody* body = GetComponent<qm::Rigidbody>()) {
    body->constraints.freezeRotationX = true;
    body->constraints.freezeRotationY = true;
    body->constraints.freezeRotationZ = true;
  }
  co_await qm::Wait::Seconds(kStartDelay);
  if (!isGarage) {
    if (qm::GameObject* player = qm::GameObject::FindWithTag("Player")) target = player->transform();
  }
  x = newXValue;
}

void CameraMove::LateUpdate() {
  qm::Transform* centre = target.get();
  if (!canDrag || !centre || !GetComponent<qm::Camera>()) return;

  // A pinch of the previous frame may have left the distance outside its limits: the clamp
  // here brings it back.
  distance = qm::Mathf::Clamp(distance + qm::Input::GetAxis("Mouse ScrollWheel") * distance, minDistance, maxDistance);

  const int touches = qm::Input::touchCount();
  if (touches == 1 && qm::Input::GetTouch(0).phase == qm::TouchPhase::Moved) {
    touch = qm::Input::GetTouch(0);
    x += touch.deltaPosition.x * xSpeed * kDragScale;
    y -= touch.deltaPosition.y * ySpeed * kDragScale;
  }
  if (touches >= 2) {
    const qm::Touch t0 = qm::Input::GetTouch(0);
    const qm::Touch t1 = qm::Input::GetTouch(1);
    if (t0.phase == qm::TouchPhase::Moved || t1.phase == qm::TouchPhase::Moved) {
      curDist = qm::Vector2::Distance(t0.position, t1.position);
      const float step = (t0.deltaPosition - t1.deltaPosition).magnitude() * pinchSpeed / 10.0f;
      distance += curDist > lastDist ? step : -step;
      lastDist = curDist;
    }
  }
  if (touches == 2) {
    x += qm::Input::GetAxis("Mouse X") * xSpeed * kDragScale;
    y -= qm::Input::GetAxis("Mouse Y") * ySpeed * kDragScale;
  }

  y = ClampAngle(y, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));
  const qm::Quaternion rotation = qm::Quaternion::Euler(y, x, 0.0f);
  const qm::Vector3 wanted = rotation * qm::Vector3{0.0f, 0.0f, -distance} + centre->position() + qm::Vector3{0.0f, yOffset, 0.0f};
  qm::Transform* self = transform();
  self->SetPosition(qm::Vector3::Lerp(self->position(), wanted, qm::Mathf::Clamp01(static_cast<float>(cameraSpeed))));
  self->SetRotation(rotation);
}

void DragCamera::Start() { StartRoutine("DragCameraStart", StartRoutineBody()); }

qm::Routine DragCamera::StartRoutineBody() {
  co_await qm::Wait::EndOfFrame();
  if (cm.get()) co_return;
  if (qm::GameObject* orbit = qm::GameObject::Find("Camera-4-Orbit")) cm = orbit->GetComponent<CameraMove>();
  if (!cm.get()) SetEnabled(false);
}

void DragCamera::EnableDrag(bool state) {
  if (CameraMove* orbit = cm.get()) orbit->canDrag = state;
}

QM_REGISTER_COMPONENT(CameraMove);
QM_REGISTER_COMPONENT(DragCamera);

}  // namespace Quillmoor::Kit
