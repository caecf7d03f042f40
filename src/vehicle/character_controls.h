#pragma once
// Controls for a figure on foot, moved by the physics capsule controller.
//
// CharacterControl: keyboard and mouse, first-person look. The body turns about the world up
// axis with the mouse; the child "Camera" pitches. The accumulated pitch is not limited, only
// the view is (±70°): after looking far up, the view comes down again once the pitch is back
// inside that range.
//
// MobileControl: two floating sticks on a touch screen, split at half the screen width. The
// left stick walks, the right stick sets the view as an offset from where it was when the
// finger went down (full right deflection: the body faces 180° round).

#include "platform/core/component.h"
#include "platform/core/gameobject.h"
#include "platform/core/math.h"
#include "platform/core/validation.h"
#include "platform/physics/physics.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace Quillmoor {

class CharacterControl final : public qm::Behaviour {
  QM_COMPONENT(CharacterControl)

 public:
  static constexpr float kPitchLimit = 70.0f;  // degrees, either way
  static constexpr float kRunFactor = 1.4f;    // left Shift

  float speed = 6.0f;   // m/s walking
  float _pitch = 0.0f;  // accumulated look pitch, degrees (positive looks down)
  qm::Ref<qm::Transform> _cameraTransform;  // the child named "Camera"
  qm::Ref<qm::CharacterController> _characterController;

  void Start() override;
  void Update() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("speed", speed);
  }
};

class MobileControl final : public qm::Behaviour,
                            public qm::IPointerDownHandler,
                            public qm::IDragHandler,
                            public qm::IPointerUpHandler {
  QM_COMPONENT(MobileControl)

 public:
  // The sticks and the look camera are found under the player and this object.
  void Validate(qm::ContentProblems& p) const override { p.Require("player", player); }
  static constexpr float kLookPitchRange = -60.0f;  // degrees for a full vertical deflection
  static constexpr float kLookYawRange = 180.0f;    // degrees for a full sideways deflection

  bool _moveActive = false;
  bool _lookActive = false;
  qm::Ref<qm::GameObject> _analogLeft;     // child "AnalogLeft": the movement stick
  qm::Ref<qm::GameObject> _lookDirection;  // child "LookDirection": the look stick
  qm::Ref<qm::GameObject> player;          // the figure (scene data)
  qm::Ref<qm::Transform> _lookCamera;      // child "Camera" of the player
  qm::Ref<qm::Image> _moveBackground;
  qm::Ref<qm::Image> _lookBackground;
  qm::Ref<qm::Image> _moveKnob;            // first child of each stick's background
  qm::Ref<qm::Image> _lookKnob;
  qm::Vector3 _moveVector;                 // x sideways, z forward, each -1..1
  qm::Vector3 _lookVector;
  float speed = 10.0f;                     // m/s
  qm::Ref<qm::RectTransform> _rectTransform;
  qm::Vector2 _lookStart;                  // camera pitch and player yaw when the look finger went down
  qm::Ref<qm::CharacterController> _characterController;

  void Awake() override;
  void Update() override;
  void OnPointerDown(const qm::PointerEventData& e) override;
  void OnDrag(const qm::PointerEventData& e) override;
  void OnPointerUp(const qm::PointerEventData& e) override;

  template <class V>
  void Reflect(V& v) {
    v.Field("player", player);
    v.Field("speed", speed);
  }

 private:
  bool RightHalf(qm::Vector2 p) const;
  // The stick's deflection for pointer p over `background`, each axis -1..1, length <= 1,
  // with the knob placed to show it.
  qm::Vector3 Deflection(qm::Vector2 p, qm::Image* background, qm::Image* knob) const;
  void CaptureLookStart();
};

}  // namespace Quillmoor
