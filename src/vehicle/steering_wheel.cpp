#include "vehicle/steering_wheel.h"

#include <algorithm>
#include <cmath>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"
#include "platform/store/store.h"

namespace Quillmoor {

namespace {
// Closer to the centre than this (pixels), the pointer's direction is too jittery to turn by.
constexpr float kDeadRadius = 20.0f;
}  // namespace

float SteeringWheel::AngleFromUp(qm::Vector2 v) {
  const float sqrLengths = v.sqrMagnitude();  // times |up|² = 1
  if (sqrLengths < 1e-15f) return 0.0f;
  const float cosine = std::clamp(v.y / std::sqrt(sqrLengths), -1.0f, 1.0f);
  return std::acos(cosine) * qm::Mathf::Rad2Deg;
}

void SteeringWheel::Unhook() {
  if (qm::EventTrigger* trigger = hooked_.get()) trigger->RemoveListeners(this);
  hooked_ = nullptr;
}

void SteeringWheel::onStart() {
  Unhook();
  qm::Graphic* graphic = UI_Element.get();
  if (!graphic) {
    qm::Log::Warning("SteeringWheel on '" + name() + "': no wheel graphic (UI_Element) set");
    return;
  }
  qm::GameObject* go = graphic->gameObject();
  rectT = go->GetComponent<qm::RectTransform>();
  qm::EventTrigger* trigger = go->GetComponent<qm::EventTrigger>();
  if (!trigger) trigger = go->AddComponent<qm::EventTrigger>();
  trigger->AddListener(qm::EventTriggerType::PointerDown, this, [this](const qm::PointerEventData& e) { Press(e.position); });
  trigger->AddListener(qm::EventTriggerType::Drag, this, [this](const qm::PointerEventData& e) { Drag(e.position); });
  trigger->AddListener(qm::EventTriggerType::PointerUp, this, [this](const qm::PointerEventData& e) { Release(e.position); });
  hooked_ = trigger;

  if (qm::RectTransform* rect = rectT.get()) {
    qm::Vector3 corners[4];
    rect->GetWorldCorners(corners);  // already in screen pixels
    qm::Vector3 sum;
    for (const qm::Vector3& c : corners) sum = sum + c;
    centerPoint = {sum.x / 4.0f, sum.y / 4.0f};
  }
}

void SteeringWheel::Press(qm::Vector2 p) {
  wheelBeingHeld = true;
  wheelPrevAngle = AngleFromUp(p - centerPoint);
}

void SteeringWheel::Drag(qm::Vector2 p) {
  const float a = AngleFromUp(p - centerPoint);
  // The angle from up grows clockwise on the right half and anticlockwise on the left half,
  // so on the left a growing angle turns the wheel the other way.
  if (qm::Vector2::Distance(p, centerPoint) > kDeadRadius) {
    if (p.x > centerPoint.x) wheelAngle += a - wheelPrevAngle;
    else wheelAngle -= a - wheelPrevAngle;
  }
  wheelAngle = std::clamp(wheelAngle, -maximumSteeringAngle, maximumSteeringAngle);
  wheelPrevAngle = a;
}

void SteeringWheel::Release(qm::Vector2 p) {
  Drag(p);
  wheelBeingHeld = false;
}

void SteeringWheel::Update() {
  const bool turned = !qm::Mathf::Approximately(0.0f, wheelAngle);
  if (!wheelBeingHeld && turned) {
    const float step = wheelReleasedSpeed * qm::Time::deltaTime();
    if (step > std::fabs(wheelAngle)) wheelAngle = 0.0f;
    else wheelAngle -= std::copysign(step, wheelAngle);
  }
  if (qm::Graphic* graphic = UI_Element.get())
    graphic->transform()->SetLocalEulerAngles({0.0f, 0.0f, -wheelAngle});

  // A residue too small to return (below the approximate-zero bound) counts as the centre, so
  // it cannot keep the wheel writing a near-zero steer forever.
  const bool steering = wheelBeingHeld || !qm::Mathf::Approximately(0.0f, wheelAngle);
  if (InputSystem* input = inputSystem.get(); input && (steering || wasSteering_))
    input->steerInput = steering ? GetClampedValue() : 0.0f;
  wasSteering_ = steering;
}

void SteeringWheel::OnDestroy() { Unhook(); }

QM_REGISTER_COMPONENT(SteeringWheel);

namespace Game {

void ControlLayout::Start() {
  const int layout = Keys::Get(Keys::kControlType);
  touchLayout_ = layout != kKeyboard;
  if (qm::GameObject* wheel = _steeringWheel.get()) wheel->SetActive(layout == kWheel);
  if (qm::GameObject* touch = _touchControls.get()) touch->SetActive(touchLayout_);
  if (InputSystem* input = _input.get())
    input->controllType =
        touchLayout_ && !_keyboardTakesOver ? InputSystem::InputType::Mobile : InputSystem::InputType::Keyboard;
}

void ControlLayout::UseTouch() {
  if (InputSystem* input = _input.get(); input && touchLayout_) input->controllType = InputSystem::InputType::Mobile;
}

void ControlLayout::Update() {
  InputSystem* input = _input.get();
  if (!_keyboardTakesOver || !input || input->controllType != InputSystem::InputType::Mobile) return;
  // Runs before the InputSystem in the frame (earlier in the scene), so the key that brings
  // the keyboard back already counts in this frame (the camera key included).
  const bool keyUsed = qm::Input::GetAxisRaw("Vertical") != 0.0f || qm::Input::GetAxisRaw("Horizontal") != 0.0f ||
                       qm::Input::GetKey(qm::KeyCode::Space) || qm::Input::GetKeyDown(qm::KeyCode::C);
  if (keyUsed) input->controllType = InputSystem::InputType::Keyboard;
}

QM_REGISTER_COMPONENT(ControlLayout);

}  // namespace Game
}  // namespace Quillmoor
