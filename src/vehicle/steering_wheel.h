#pragma once
// The on-screen steering wheel and the choice of the level's on-screen driving layout.
//
// SteeringWheel: dragging the wheel graphic round its centre turns it (clockwise, seen on the
// screen, is a right turn: a positive wheelAngle), up to ±maximumSteeringAngle degrees of
// wheel rotation; let go, it returns to the centre at wheelReleasedSpeed degrees a second.
// The graphic is drawn turned by −wheelAngle about z (a positive z rotation is anticlockwise
// on the screen). When `inputSystem` is set, the wheel writes GetClampedValue() into its
// steerInput while the wheel is held or on its way back to the centre (and once more when it
// arrives), so a resting wheel leaves the input to the arrow buttons or the keyboard.
//
// ControlLayout: shows the layout the stored "ControlType" selects when it starts (0 the wheel,
// 1 the arrow buttons, 3 the keyboard: see driving_input.h; any other value the pedals only)
// and puts the InputSystem into the matching mode: Mobile for the on-screen layouts, Keyboard
// for 3. The arrow container itself is shown or hidden by the InputSystem. It reads the key
// at Start, after every Awake, so CustomInputSystem has stored the level's layout by then. An
// InputSystem with autoSwitch forces Mobile in its own Start whatever this chose.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/validation.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "vehicle/driving_input.h"

namespace Quillmoor {

class SteeringWheel final : public qm::Behaviour {
  QM_COMPONENT(SteeringWheel)

 public:
  void Validate(qm::ContentProblems& p) const override {
    p.Require("UI_Element", UI_Element);
    p.Require("inputSystem", inputSystem);
  }
  qm::Ref<qm::Graphic> UI_Element;       // the wheel graphic (scene data)
  qm::Ref<qm::RectTransform> rectT;      // its rectangle, taken at start
  qm::Vector2 centerPoint;               // the wheel's centre, screen pixels
  float maximumSteeringAngle = 200.0f;   // degrees of wheel rotation at full lock
  float wheelReleasedSpeed = 200.0f;     // degrees a second back to the centre when let go
  float wheelAngle = 0.0f;               // degrees, positive clockwise (steers right)
  float wheelPrevAngle = 0.0f;           // pointer angle from screen up at the last event
  bool wheelBeingHeld = false;
  // The driving input the wheel steers; none: the wheel only turns.
  qm::Ref<InputSystem> inputSystem;

  // −1..1 (full left .. full right).
  float GetClampedValue() const { return maximumSteeringAngle != 0.0f ? wheelAngle / maximumSteeringAngle : 0.0f; }
  float GetAngle() const { return wheelAngle; }

  // (Re)initialises the widget: hooks the graphic's pointer events (replacing what an earlier
  // call hooked, so it can be called again after a resolution change) and measures the centre.
  void onStart();

  // Pointer handlers (screen pixels, bottom-left origin).
  void Press(qm::Vector2 p);
  void Drag(qm::Vector2 p);
  void Release(qm::Vector2 p);

  void Start() override { onStart(); }
  void Update() override;
  void OnDestroy() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("UI_Element", UI_Element);
    v.Field("rectT", rectT);
    v.Field("centerPoint", centerPoint);
    v.Field("maximumSteeringAngle", maximumSteeringAngle);
    v.Field("wheelReleasedSpeed", wheelReleasedSpeed);
    v.Field("wheelAngle", wheelAngle);
    v.Field("wheelPrevAngle", wheelPrevAngle);
    v.Field("wheelBeingHeld", wheelBeingHeld);
    v.Field("inputSystem", inputSystem);
    v.Method("onStart", &SteeringWheel::onStart);
  }

  // Unsigned angle in degrees between the screen up vector and `v` (0 for a vector too short
  // to have a direction).
  static float AngleFromUp(qm::Vector2 v);

 private:
  void Unhook();
  qm::Ref<qm::EventTrigger> hooked_;  // the trigger this wheel listens on
  bool wasSteering_ = false;          // wrote the input last frame
};

namespace Game {

class ControlLayout final : public qm::Behaviour {
  QM_COMPONENT(ControlLayout)

 public:
  void Validate(qm::ContentProblems& p) const override {
    p.Require("_input", _input);
    p.Require("_steeringWheel", _steeringWheel);
    p.Require("_touchControls", _touchControls);
  }
  static constexpr int kWheel = 0, kArrows = 1, kKeyboard = 3;

  qm::Ref<InputSystem> _input;
  qm::Ref<qm::GameObject> _steeringWheel;   // shown for the wheel layout only
  qm::Ref<qm::GameObject> _touchControls;   // pedals and hand brake: hidden for the keyboard
  // Desktop test scenes: the keyboard and the on-screen controls both drive. The input stays
  // in keyboard mode until an on-screen control is pressed (UseTouch) and goes back to it as
  // soon as a driving key is used.
  bool _keyboardTakesOver = false;

  // Bound to pointer down of the on-screen controls: they take over from the keyboard.
  void UseTouch();

  void Start() override;
  void Update() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_input", _input);
    v.Field("_steeringWheel", _steeringWheel);
    v.Field("_touchControls", _touchControls);
    v.Field("_keyboardTakesOver", _keyboardTakesOver);
    v.Method("UseTouch", &ControlLayout::UseTouch);
  }

 private:
  bool touchLayout_ = false;
};

}  // namespace Game
}  // namespace Quillmoor
