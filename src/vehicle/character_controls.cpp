#include "vehicle/character_controls.h"

#include <cmath>

#include "platform/core/registration.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/render/settings.h"
#include "vehicle/replay_session.h"

namespace Quillmoor {

QM_REGISTER_COMPONENT(CharacterControl);
QM_REGISTER_COMPONENT(MobileControl);

namespace {

qm::Vector3 ClampLength(qm::Vector3 v) {
  const float m = v.magnitude();
  return m > 1.0f ? v / m : v;
}

// Degrees into [0, 360).
float Normalised(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  return d < 0 ? d + 360.0f : d;
}

// Degrees into [-180, 180).
float Signed(float degrees) { return Normalised(degrees + 180.0f) - 180.0f; }

qm::Transform* ChildNamed(const qm::Transform* root, std::string_view name) {
  return root ? root->Find(name) : nullptr;
}

}  // namespace

// ---- CharacterControl --------------------------------------------------------------------------

void CharacterControl::Start() {
  // A recording being played looks round from the tape: the viewer's mouse stays free for the
  // viewer's buttons.
  if (!Replay::Current().playing()) qm::Input::SetCursorLocked(true);
  _characterController = GetComponent<qm::CharacterController>();
  _cameraTransform = ChildNamed(transform(), "Camera");
}

void CharacterControl::Update() {
  // A freed cursor (Escape on foot) is pointing at buttons, not looking round.
  const bool looking = qm::Input::cursorLocked();
  // A game controller's right stick looks round too, at up to 150 degrees a second across and
  // 90 up and down.
  const float dt = qm::Time::deltaTime();
  Replay::FootInput in;
  in.turn = (looking ? qm::Input::GetAxisRaw("Mouse X") : 0.0f) + qm::Input::GetPadAxis(qm::PadAxis::RightX) * 150.0f * dt;
  in.tilt = (looking ? qm::Input::GetAxisRaw("Mouse Y") : 0.0f) + qm::Input::GetPadAxis(qm::PadAxis::RightY) * 90.0f * dt;
  in.moveX = qm::Input::GetAxis("Horizontal");
  in.moveZ = qm::Input::GetAxis("Vertical");
  in.run = qm::Input::GetKey(qm::KeyCode::LeftShift);
  // A recorded attempt keeps what the figure was given; one being played gives it back.
  Replay::Walk(Replay::FootPart::Keys, in);
  const float mx = in.turn, my = in.tilt;
  // The view is written only when the mouse moves, so the touch look stick can set it too; when
  // it did, the mouse carries on from the view as it is.
  if (my != 0) {
    qm::Transform* cam = _cameraTransform.get();
    if (cam) {
      const float shown = Signed(cam->localEulerAngles().x);
      if (std::fabs(shown - qm::Mathf::Clamp(_pitch, -kPitchLimit, kPitchLimit)) > 0.05f) _pitch = shown;
    }
    _pitch -= my;
    if (cam) cam->SetLocalEulerAngles({qm::Mathf::Clamp(_pitch, -kPitchLimit, kPitchLimit), 0, 0});
  }
  transform()->Rotate(qm::Vector3::up(), mx, qm::Space::World);

  const qm::Vector3 m = ClampLength(transform()->right() * in.moveX + transform()->forward() * in.moveZ);
  const float v = in.run ? speed * kRunFactor : speed;
  if (qm::CharacterController* cc = _characterController.get()) cc->SimpleMove(m * v);
}

// ---- MobileControl -----------------------------------------------------------------------------

void MobileControl::Awake() {
  qm::Screen::targetFrameRate = 60;
  if (qm::Transform* t = ChildNamed(transform(), "AnalogLeft")) _analogLeft = t->gameObject();
  if (qm::Transform* t = ChildNamed(transform(), "LookDirection")) _lookDirection = t->gameObject();
  if (qm::GameObject* p = player.get()) {
    _lookCamera = ChildNamed(p->transform(), "Camera");
    _characterController = p->GetComponent<qm::CharacterController>();
  }
  auto images = [](const qm::Ref<qm::GameObject>& stick, qm::Ref<qm::Image>& background, qm::Ref<qm::Image>& knob) {
    qm::GameObject* go = stick.get();
    if (!go) return;
    background = go->GetComponent<qm::Image>();
    if (go->transform()->childCount() > 0) knob = go->transform()->GetChild(0)->gameObject()->GetComponent<qm::Image>();
  };
  images(_analogLeft, _moveBackground, _moveKnob);
  images(_lookDirection, _lookBackground, _lookKnob);
  _rectTransform = GetComponent<qm::RectTransform>();
  CaptureLookStart();
}

void MobileControl::CaptureLookStart() {
  const float pitch = _lookCamera ? _lookCamera->localEulerAngles().x : 0.0f;
  const float yaw = player ? player->transform()->localEulerAngles().y : 0.0f;
  _lookStart = {Normalised(pitch), Normalised(yaw)};
}

bool MobileControl::RightHalf(qm::Vector2 p) const { return p.x >= static_cast<float>(qm::Screen::width() / 2); }

qm::Vector3 MobileControl::Deflection(qm::Vector2 p, qm::Image* background, qm::Image* knob) const {
  if (!background) return {};
  auto* rt = background->GetComponent<qm::RectTransform>();
  qm::Vector2 local;
  if (!rt || !rt->ScreenPointToLocalPoint(p, local)) return {};
  const qm::Rect r = rt->rect();
  if (r.width <= 0 || r.height <= 0) return {};
  // 0..1 across the background from its lower left corner, then -1..1 about its centre.
  const float u = (local.x - r.x) / r.width;
  const float w = (local.y - r.y) / r.height;
  const qm::Vector3 v = ClampLength({qm::Mathf::Clamp(u * 2.0f - 1.0f, -1.0f, 1.0f), 0,
                                     qm::Mathf::Clamp(w * 2.0f - 1.0f, -1.0f, 1.0f)});
  if (knob)
    if (auto* k = knob->GetComponent<qm::RectTransform>()) k->anchoredPosition = {v.x * r.width / 3.0f, v.z * r.height / 3.0f};
  return v;
}

void MobileControl::OnPointerDown(const qm::PointerEventData& e) {
  if (RightHalf(e.position)) {
    if (!_lookActive) {
      _lookActive = true;
      CaptureLookStart();
    }
  } else if (!_moveActive) {
    _moveActive = true;
    // The stick jumps under the finger.
    if (qm::Image* bg = _moveBackground.get())
      if (auto* rt = bg->GetComponent<qm::RectTransform>()) {
        // Its centre under the finger: moved by the distance in canvas units (the screen
        // size of the stick over its own size gives pixels per unit, scale included).
        const qm::Rect onScreen = rt->screenRect();
        const qm::Rect own = rt->rect();
        if (onScreen.width > 0 && onScreen.height > 0) {
          const qm::Vector2 centre{onScreen.x + onScreen.width * 0.5f, onScreen.y + onScreen.height * 0.5f};
          rt->anchoredPosition += qm::Vector2{(e.position.x - centre.x) * own.width / onScreen.width,
                                              (e.position.y - centre.y) * own.height / onScreen.height};
        }
      }
  }
  OnDrag(e);
}

void MobileControl::OnDrag(const qm::PointerEventData& e) {
  if (RightHalf(e.position)) _lookVector = Deflection(e.position, _lookBackground.get(), _lookKnob.get());
  else _moveVector = Deflection(e.position, _moveBackground.get(), _moveKnob.get());
}

void MobileControl::OnPointerUp(const qm::PointerEventData& e) {
  if (RightHalf(e.position)) {
    _lookActive = false;  // the view stays where the stick left it
  } else {
    _moveActive = false;
    _moveVector = {};
    if (qm::Image* knob = _moveKnob.get())
      if (auto* k = knob->GetComponent<qm::RectTransform>()) k->anchoredPosition = {};
  }
}

void MobileControl::Update() {
  qm::GameObject* p = player.get();
  if (!p) return;
  Replay::FootInput in;
  in.lookHeld = _lookActive;
  if (_lookActive) {
    in.lookPitch = _lookStart.x + _lookVector.z * kLookPitchRange;
    in.lookYaw = _lookStart.y + _lookVector.x * kLookYawRange;
  }
  in.stickX = _moveVector.x;
  in.stickZ = _moveVector.z;
  in.run = qm::Input::GetKey(qm::KeyCode::LeftShift);
  Replay::Walk(Replay::FootPart::Touch, in);
  // Only a held look stick sets the view: released, the view stays as it was left (also when
  // the mouse has turned it since).
  if (in.lookHeld) {
    if (qm::Transform* cam = _lookCamera.get()) cam->SetLocalEulerAngles({in.lookPitch, 0, 0});
    p->transform()->SetEulerAngles({0, in.lookYaw, 0});
  }

  const qm::Transform* t = p->transform();
  const qm::Vector3 m = ClampLength(t->forward() * in.stickZ + t->right() * in.stickX);
  const float v = in.run ? 2.0f * speed : speed;
  if (qm::CharacterController* cc = _characterController.get()) cc->SimpleMove(m * v);
}

}  // namespace Quillmoor
