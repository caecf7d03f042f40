/*
 * Moves the garage view in two ways. Viewpoint changes travel as MenuUIEvents: a switcher sends
 * the target, and the animated rig plays the state of that name, or jumps to its end when told to
 * settle. The drag controllers instead turn pointer movement since the last frame into angles and
 * place a transform from them, each keeping its own last pointer position. OrbitCamera only writes
 * axis input, which FreeLookCamera applies in LateUpdate.
 */
#include "menu/menu_cameras.h"

#include "platform/core/gameobject.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/settings.h"
#include "platform/ui/event_system.h"

namespace Quillmoor::Menu {

QM_REGISTER_COMPONENT(CameraSwitcher);
QM_REGISTER_COMPONENT(CameraCinematicMovement);
QM_REGISTER_COMPONENT(CameraGameStart);
QM_REGISTER_COMPONENT(MainCamera);
QM_REGISTER_COMPONENT(FreeLookCamera);
QM_REGISTER_COMPONENT(OrbitCamera);
QM_REGISTER_COMPONENT(CameraDrag);
QM_REGISTER_COMPONENT(ObjectRotation);
QM_REGISTER_COMPONENT(MenuCameraMovement);

qm::Vector3 PointerViewport(const qm::Camera* camera) {
  const qm::Vector3 p = qm::Input::mousePosition();
  if (camera) return camera->ScreenToViewportPoint(p);
  // At least 1, so a screen without a size does not cause a division by zero.
  const float w = static_cast<float>(qm::Screen::width() > 0 ? qm::Screen::width() : 1);
  const float h = static_cast<float>(qm::Screen::height() > 0 ? qm::Screen::height() : 1);
  return {p.x / w, p.y / h, 0};
}

// The point `radius` from `centre` in the direction rotation(pitch, yaw, 0) gives forward.
static qm::Vector3 OrbitPoint(qm::Vector3 centre, float pitch, float yaw, float radius) {
  return centre + qm::Quaternion::Euler(pitch, yaw, 0) * (qm::Vector3{0, 0, 1} * radius);
}

// ---- CameraSwitcher / CameraCinematicMovement / CameraGameStart / MainCamera --------------------
void CameraSwitcher::SwitchTo() {
  MenuUIEvents::SendCameraMove(_camerasEnum);
  MenuUIEvents::SendCameraLockedToMove(_locked);
}

void CameraCinematicMovement::Awake() {
  _animator = GetComponent<qm::Animator>();
  MenuUIEvents::OnCameraMove.Add(this, &CameraCinematicMovement::MoveToCamera);
  MenuUIEvents::OnCameraSettle.Add(this, &CameraCinematicMovement::Settle);
}

// The events are reached through the class, not this object, so a subscription left behind would
// still name the destroyed component.
void CameraCinematicMovement::OnDestroy() {
  MenuUIEvents::OnCameraMove.Remove(this, &CameraCinematicMovement::MoveToCamera);
  MenuUIEvents::OnCameraSettle.Remove(this, &CameraCinematicMovement::Settle);
}

void CameraCinematicMovement::Settle() {
  // Replays whichever state is current, at its end, so a move has to be started before it can be
  // settled.
  if (qm::Animator* a = _animator.get()) a->PlayAt(std::string(a->currentStateName()), 1.0f);
}

void CameraCinematicMovement::MoveToCamera(MenuCameraTarget target) {
  if (qm::Animator* a = _animator.get()) a->Play(MenuCameraTargetName(target));
}

namespace {
struct GarageVisits {
  int count = 0;
};
}  // namespace

bool CameraGameStart::Visited() {
  qm::World* w = qm::World::CurrentOrNull();
  // Start counts a visit before asking, so the count is 1 during the first visit and 2 on the
  // second, the first to answer true.
  return w && w->Local<GarageVisits>().count > 1;
}

void CameraGameStart::Start() {
  // Counted per run (the World), so a test's second World flies in again.
  if (qm::World* w = qm::World::CurrentOrNull()) ++w->Local<GarageVisits>().count;
  StartRoutine("CameraGameStart", Visited() ? Return() : Sequence());
}

qm::Routine CameraGameStart::Return() {
  // One frame: the camera's animator takes its first state on the scene's first frame.
  co_await qm::Wait::NextFrame();
  // The switch comes before the settle: the other way round, the settle would finish the old state
  // and the new move would then play in full.
  CameraSwitch.Invoke();
  MenuUIEvents::SendCameraSettle();
  ButtonEnabling.Invoke();
}

qm::Routine CameraGameStart::Sequence() {
  co_await qm::Wait::Seconds(1.0f);
  CameraSwitch.Invoke();
  co_await qm::Wait::Seconds(2.0f);
  ButtonEnabling.Invoke();
}

void MainCamera::Awake() { MenuUIEvents::OnHideMainCamera.Add(this, &MainCamera::Hide); }
void MainCamera::OnDestroy() { MenuUIEvents::OnHideMainCamera.Remove(this, &MainCamera::Hide); }
void MainCamera::Hide() { gameObject()->SetActive(false); }

// ---- FreeLookCamera / OrbitCamera --------------------------------------------------------------
static void Advance(AxisState& a, float dt) {
  // Without an axis name the input value is left as another component set it, and it keeps moving
  // the axis every frame until changed.
  if (!a.m_InputAxisName.empty()) a.m_InputAxisValue = qm::Input::GetAxis(a.m_InputAxisName);
  a.Value += a.m_InputAxisValue * a.m_MaxSpeed * dt;
  const float span = a.m_MaxValue - a.m_MinValue;
  // With limits -180 and 180, a value of 190 becomes -180 + Repeat(370, 360) = -170. An empty
  // range cannot wrap and is clamped instead.
  if (a.m_Wrap && span > 0) a.Value = a.m_MinValue + qm::Mathf::Repeat(a.Value - a.m_MinValue, span);
  else a.Value = qm::Mathf::Clamp(a.Value, a.m_MinValue, a.m_MaxValue);
}

void FreeLookCamera::LateUpdate() {
  const float dt = qm::Time::deltaTime();
  Advance(m_XAxis, dt);
  Advance(m_YAxis, dt);
  Place();
}

void FreeLookCamera::Place() {
  qm::Transform* follow = m_Follow.get();
  if (!follow) return;
  // Maps the vertical axis to 0..1; equal limits give the middle height rather than a division by
  // zero. With the default limits and heights, a value of 0.5 gives a height of 2.25.
  const float t = m_YAxis.m_MaxValue > m_YAxis.m_MinValue
                      ? (m_YAxis.Value - m_YAxis.m_MinValue) / (m_YAxis.m_MaxValue - m_YAxis.m_MinValue)
                      : 0.5f;
  const float height = qm::Mathf::Lerp(m_BottomHeight, m_TopHeight, t);
  // Only yaw turns this vector, so m_Radius is the horizontal distance and the height is added on
  // top of it. At yaw 0 the camera stands on the target's negative z side.
  const qm::Vector3 back = qm::Quaternion::Euler(0, m_XAxis.Value, 0) * qm::Vector3{0, 0, -m_Radius};
  transform()->SetPosition(follow->position() + back + qm::Vector3{0, height, 0});
  qm::Transform* look = m_LookAt.get() ? m_LookAt.get() : follow;
  transform()->LookAt(look->position());
}

void OrbitCamera::Awake() { _freeLook = GetComponent<FreeLookCamera>(); }

void OrbitCamera::Start() {
  // The rig reads no input by itself: this component is its only source.
  if (FreeLookCamera* f = _freeLook.get()) {
    // With a name left in place, Advance would overwrite the values written in Update.
    f->m_XAxis.m_InputAxisName.clear();
    f->m_YAxis.m_InputAxisName.clear();
  }
}

void OrbitCamera::Update() {
  FreeLookCamera* f = _freeLook.get();
  if (!f) return;
  const int touches = qm::Input::touchCount();
  const bool overInterface = touches > 0 && qm::EventSystem::IsPointerOverGameObject(qm::Input::GetTouch(0).fingerId);
  const bool dragging = qm::Input::GetMouseButton(0) && !overInterface;
  if (dragging) {
    if (touches > 0) {
      const qm::Vector2 d = qm::Input::GetTouch(0).deltaPosition;
      // A 25 pixel move over a divider of 50 gives an input of 0.5; at a speed of 300 the axis
      // then moves 150 degrees a second.
      if (qm::Input::GetAxis(kXAxisName) != 0) f->m_XAxis.m_InputAxisValue = d.x / _xMobileSpeedDivider;
      if (qm::Input::GetAxis(kYAxisName) != 0) f->m_YAxis.m_InputAxisValue = d.y / _yMobileSpeedDivider;
    }
  } else {
    // The rig goes on applying the last input it was given, so it must be zeroed or the view would
    // keep turning after the finger lifts.
    f->m_XAxis.m_InputAxisValue = 0;
    f->m_YAxis.m_InputAxisValue = 0;
  }
}

// ---- CameraDrag ------------------------------------------------------------------------------
void CameraDrag::Start() { _camera = GetComponent<qm::Camera>(); }

// Inverts the orbit placement: the camera looks back at the car from the orbit point, so its yaw
// is half a turn from _xAngle and its pitch has the opposite sign. Euler angles (30, 90) give
// _yAngle -30 and _xAngle 270; a pitch of 350 counts as -10 and gives 10.
void CameraDrag::SetAngles() {
  const qm::Vector3 e = transform()->eulerAngles();  // each in [0, 360)
  const float pitch = e.x > 180 ? e.x - 360 : e.x;
  _yAngle = -pitch;
  _xAngle = e.y - 180;
  if (_xAngle < 0) _xAngle += 360;
}

void CameraDrag::Update() {
  const qm::Vector3 p = PointerViewport(_camera.get());
  if (qm::Input::GetMouseButtonDown(0)) {
    // Decided only at the press, so a drag begun beside the interface may pass over it. Taking the
    // pointer here as well makes the first step zero instead of a jump from the previous drag.
    dragging_ = !(_ignorePointerOverInterface && qm::EventSystem::IsPointerOverGameObject());
    _lastPointer = p;
  }
  if (!qm::Input::GetMouseButton(0)) dragging_ = false;
  if (!dragging_) return;
  const qm::Vector3 d = _lastPointer - p;
  Orbit({d.x, d.y}, qm::Input::mouseScrollDelta().y);
  _lastPointer = p;
}

void CameraDrag::Orbit(qm::Vector2 d, float scroll) {
  // The movement is last minus current, so a pointer moving right by 0.1 of the width arrives as
  // -0.1 and adds 18 degrees at the default speed.
  _xAngle -= d.x * _rotationSpeed;
  // _maxY is negated: the defaults 60 and 0 allow -60 to 0, where negative angles put the camera
  // above the car.
  _yAngle = qm::Mathf::Clamp(_yAngle - d.y * _rotationSpeed, -_maxY, _minY);
  _radius = qm::Mathf::Clamp(_radius - scroll, 1.0f, 10.0f);
  // One turn is added or taken off per step: 350 + 18 = 368 becomes 8.
  if (_xAngle > 360) _xAngle -= 360;
  else if (_xAngle < 0) _xAngle += 360;
  qm::Transform* car = _carTransform.get();
  if (!car) return;
  transform()->SetPosition(OrbitPoint(car->position(), _yAngle, _xAngle, _radius));
  transform()->LookAt(car->position());
}

// ---- ObjectRotation --------------------------------------------------------------------------
void ObjectRotation::Update() {
  qm::Camera* cam = _camera.get();
  const qm::Vector3 p = PointerViewport(cam);
  if (qm::Input::GetMouseButtonDown(0)) _lastPointer = p;
  if (qm::Input::GetMouseButton(0)) {
    const qm::Vector3 d = _lastPointer - p;
    _angleY = qm::Mathf::Clamp(_angleY + d.y * -180.0f, -_maxY, _minY);
    _radius = qm::Mathf::Clamp(_radius - qm::Input::mouseScrollDelta().y, 1.0f, 10.0f);
    // Without a camera the tilt and distance are still tracked and the object still turns.
    // Horizontal drags turn the object itself, so _angleX stays as configured.
    if (cam) {
      qm::Transform* ct = cam->transform();
      ct->SetPosition(OrbitPoint(transform()->position(), _angleY, _angleX, _radius));
      ct->LookAt(transform()->position());
    }
    transform()->Rotate(qm::Vector3{0, 1, 0}, d.x * 180.0f);
    _lastPointer = p;
  } else {
    // At the default speed a full turn takes 72 seconds.
    transform()->Rotate(qm::Vector3{0, 1, 0}, _rotationSpeed * qm::Time::deltaTime());
  }
}

// ---- MenuCameraMovement ----------------------------------------------------------------------
void MenuCameraMovement::Start() {
  if (qm::Transform* t = _target.get()) {
    const qm::Vector3 p = t->position();
    _offset = {p.x, p.y, p.z - _distance};
  }
  _camera = qm::Camera::main();
}

void MenuCameraMovement::Update() {
  qm::Transform* target = _target.get();
  const qm::Vector3 p = PointerViewport(_camera.get());
  if (qm::Input::GetMouseButtonDown(0)) _lastPointer = p;
  if (!qm::Input::GetMouseButton(0) || !target) return;
  qm::Transform* t = transform();
  // Each step starts again from the target, so the _offset added below does not pile up from frame
  // to frame.
  t->SetPosition(target->position());
  t->Rotate(qm::Vector3{1, 0, 0}, _sensitivity * ((_lastPointer.y - p.y) * _degreesPerViewport));
  // Yaw turns about the world's vertical axis, not the tilted camera's own, which would roll the
  // horizon.
  t->Rotate(qm::Vector3{0, 1, 0}, -_sensitivity * ((_lastPointer.x - p.x) * _degreesPerViewport), qm::Space::World);
  t->Translate(_offset);
  _lastPointer = p;
}

}  // namespace Quillmoor::Menu
