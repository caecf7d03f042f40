#pragma once
// Driving input: keyboard axes (desktop) or on-screen buttons (touch) become the throttle,
// steering and hand brake of the car's VehicleController2017, copied in every frame.
//
// The control layout of the level is the stored int "ControlType" (1 = on-screen arrows);
// CustomInputSystem writes it when it is created, before InputSystem reads it at start.

#include <string>
#include <vector>

#include "game/keys.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/routine.h"
#include "platform/core/validation.h"
#include "platform/physics/physics.h"
#include "platform/ui/graphic.h"
#include "platform/ui/sprite.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_effects.h"

namespace Quillmoor {

inline constexpr std::string_view kControlTypeKey = Keys::kControlType.text;

class InputSystem : public qm::Behaviour {
  QM_COMPONENT(InputSystem)

 public:
  // The car and the camera manager are found at run time.
  void Validate(qm::ContentProblems& p) const override { p.Require("arrowKeys", arrowKeys); }
  enum class InputType : int { Keyboard = 0, Mobile = 1 };

  InputType controllType = InputType::Keyboard;  // forced to Mobile by autoSwitch
  qm::Ref<VehicleController2017> controller;     // found at the end of the first frame
  std::vector<qm::Ref<SkidMarks>> _skids;        // declared for content, never filled
  bool autoSwitch = false;
  float motorInput = 0;   // -1, 0 or 1
  float steerInput = 0;   // -1..1 (keyboard) or -1/0/1 (buttons)
  bool handBrake = false;
  bool reversing = false; // keyboard only: the vertical axis is negative
  // Reverse indicator of the interface: content only, the logic does not use them.
  qm::Ref<qm::Image> reverseImage;
  qm::Asset<qm::Sprite> reverseOffSprite;
  qm::Asset<qm::Sprite> reverseOnSprite;
  qm::Ref<qm::GameObject> arrowKeys;    // container of the on-screen arrow buttons
  // The camera cycler on the same object. Held as a plain component and driven through its
  // registered "NextCam" operation, so the vehicle does not depend on the camera module.
  qm::Ref<qm::Component> camManager;
  qm::Ref<qm::Rigidbody> _controllerRB;
  qm::Event<> OnSkidEnable;
  // The driver is out of the car or getting out: the controls reach neither the car nor the
  // tape, but the frames go on being recorded (and played), get-out presses among them.
  bool held = false;

  // A get-out (or get-in) press of a button: taken with the next frame's input, so it is
  // recorded like the key.
  void RequestGetOut() { getOutRequested_ = true; }
  // Whether this frame pressed get-out: the key or a button, or the tape's press while a
  // recording plays. Read after Update (LateUpdate).
  bool getOutPressed() const { return getOutPressed_; }

  // Pointer down / up operations of the on-screen controls.
  void ThrottleForward() { motorInput = 1.0f; }
  void ThrottleBackwards() { motorInput = -1.0f; }
  void ThrottleRelease() { motorInput = 0.0f; }
  // Full reverse throttle on a car at rest (its body asleep), else releases the throttle.
  void HandBrake();
  void Steer(bool state) { steerInput = state ? 1.0f : -1.0f; }
  void SteerRelease();
  void Brake(bool state) { handBrake = state; }
  void SendSkidEnable();

  void Start() override;
  void Update() override;
  // The camera cycler's next camera (the viewer of a recording has its own button for it).
  void NextCamera();

  template <class V>
  void Reflect(V& v) {
    v.Field("controllType", controllType);
    v.Field("controller", controller);
    v.Field("_skids", _skids);
    v.Field("autoSwitch", autoSwitch);
    v.Field("motorInput", motorInput);
    v.Field("steerInput", steerInput);
    v.Field("handBrake", handBrake);
    v.Field("reversing", reversing);
    v.Field("reverseImage", reverseImage);
    v.Field("reverseOffSprite", reverseOffSprite);
    v.Field("reverseOnSprite", reverseOnSprite);
    v.Field("arrowKeys", arrowKeys);
    v.Field("camManager", camManager);
    v.Field("_controllerRB", _controllerRB);
    v.Method("ThrottleForward", &InputSystem::ThrottleForward);
    v.Method("ThrottleBackwards", &InputSystem::ThrottleBackwards);
    v.Method("ThrottleRelease", &InputSystem::ThrottleRelease);
    v.Method("HandBrake", &InputSystem::HandBrake);
    v.Method("Steer", &InputSystem::Steer);
    v.Method("SteerRelease", &InputSystem::SteerRelease);
    v.Method("Brake", &InputSystem::Brake);
    v.Method("SendSkidEnable", &InputSystem::SendSkidEnable);
  }

 private:
  qm::Routine StartRoutineBody();
  // The pad wrote the input last (so letting go of it returns the input to rest once, and
  // the on-screen controls keep theirs otherwise).
  bool padSteering_ = false;
  bool padPedals_ = false;
  bool padBrake_ = false;
  bool getOutRequested_ = false;
  bool getOutPressed_ = false;
};
QM_ENUM_NAMES(InputSystem::InputType, InputSystem::InputType::Keyboard, InputSystem::InputType::Mobile)

namespace Game {

// The level's input component: records the level's control layout before InputSystem reads it.
class CustomInputSystem final : public InputSystem {
  QM_COMPONENT(CustomInputSystem)

 public:
  enum class CustomControlType : int { MobileSteer = 0, MobileArrows = 1, Keyboard = 3 };

  CustomControlType _controllType = CustomControlType::MobileSteer;
  std::string _controlTypeKey{kControlTypeKey};

  void Awake() override;

  template <class V>
  void Reflect(V& v) {
    InputSystem::Reflect(v);
    v.Field("_controllType", _controllType);
    v.Field("_controlTypeKey", _controlTypeKey);
  }
};
QM_ENUM_NAMES(CustomInputSystem::CustomControlType, CustomInputSystem::CustomControlType::MobileSteer,
              CustomInputSystem::CustomControlType::MobileArrows, CustomInputSystem::CustomControlType::Keyboard)

}  // namespace Game

// Menu component choosing the control layout.
class ControllSelection final : public qm::Behaviour {
  QM_COMPONENT(ControllSelection)

 public:
  void SelectControl(int id);
  void SetFalse(qm::GameObject* target);

  template <class V>
  void Reflect(V& v) {
    v.Method("SelectControl", &ControllSelection::SelectControl);
    v.Method("SetFalse", &ControllSelection::SetFalse);
  }
};

}  // namespace Quillmoor
