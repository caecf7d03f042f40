#include "vehicle/driving_input.h"

#include <cmath>

#include "game/bindings.h"

#include "platform/core/gameobject.h"
#include "platform/core/registration.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/store/store.h"
#include "vehicle/replay_session.h"
#include "vehicle/vehicle_controller.h"

namespace Quillmoor {

void InputSystem::HandBrake() {
  const qm::Rigidbody* body = _controllerRB.get();
  motorInput = body && body->IsSleeping() ? -1.0f : 0.0f;
}

void InputSystem::SteerRelease() {
  if (controllType == InputType::Mobile) steerInput = 0.0f;
}

void InputSystem::SendSkidEnable() {
  if (OnSkidEnable.HasSubscribers()) OnSkidEnable.Invoke();
}

void InputSystem::NextCamera() {
  qm::Component* cams = camManager.get();
  if (!cams) return;
  if (const qm::MethodInfo* next = cams->GetType().FindMethod("NextCam")) next->invoke(cams, qm::MethodArg{});
}

void InputSystem::Start() {
  Replay::BeginAttempt();
  StartRoutine(StartRoutineBody());
}

qm::Routine InputSystem::StartRoutineBody() {
  if (autoSwitch) controllType = InputType::Mobile;
  camManager = nullptr;
  for (const auto& c : gameObject()->components())
    if (c->GetType().name == "CameraManager") {
      camManager = c.get();
      break;
    }
  if (qm::GameObject* arrows = arrowKeys.get()) arrows->SetActive(Keys::Get(Keys::kControlType) == 1);

  co_await qm::Wait::EndOfFrame();  // the car is spawned on the first frame
  controller = qm::FindObjectOfType<VehicleController2017>();
  if (VehicleController2017* car = controller.get()) _controllerRB = car->GetComponent<qm::Rigidbody>();
}

void InputSystem::Update() {
  VehicleController2017* car = controller.get();
  const bool read = car && !held && controllType == InputType::Keyboard;
  bool cameraPress = false;
  getOutPressed_ = false;
  if (read) {
    const float v = qm::Input::GetAxis("Vertical");
    if (v != 0.0f) {
      reversing = v < 0.0f;
      motorInput = v < 0.0f ? -1.0f : 1.0f;  // analogue travel counts as full throttle
    } else {
      motorInput = 0.0f;
    }
    steerInput = qm::Input::GetAxis("Horizontal");
    handBrake = Bindings::Held(DriveAction::HandBrake);
    cameraPress = Bindings::Down(DriveAction::Camera);
  } else if (car && !held && qm::Input::controllerCount() > 0) {
    // A game controller drives in either mode: the left stick steers, the right trigger is
    // the throttle and the left one the brake and reverse (the on-screen controls still work
    // while the pad rests).
    const float stick = qm::Input::GetPadAxis(qm::PadAxis::LeftX);
    const float pedals =
        qm::Input::GetPadAxis(qm::PadAxis::TriggerRight) - qm::Input::GetPadAxis(qm::PadAxis::TriggerLeft);
    if (stick != 0.0f) steerInput = stick, padSteering_ = true;
    else if (padSteering_) steerInput = 0.0f, padSteering_ = false;
    if (std::fabs(pedals) > 0.05f) motorInput = pedals, padPedals_ = true;
    else if (padPedals_) motorInput = 0.0f, padPedals_ = false;
    const bool brake = Bindings::Held(DriveAction::HandBrake, false);
    if (brake) handBrake = true, padBrake_ = true;
    else if (padBrake_) handBrake = false, padBrake_ = false;
    cameraPress = Bindings::Down(DriveAction::Camera, false);
  }
  // Frames in which no game time passes (paused) move nothing and are not part of the attempt;
  // a button's get-out press made in one waits for a frame that counts.
  if (qm::Time::deltaTime() > 0.0f) {
    const bool getOut = getOutRequested_ || Bindings::Down(DriveAction::GetOut);
    getOutRequested_ = false;
    Replay::FrameInput frame{qm::Time::unscaledDeltaAsDouble(), held ? 0.0f : motorInput, held ? 0.0f : steerInput,
                             !held && handBrake, cameraPress, getOut};
    bool fed = false;
    Replay::Frame(frame, fed, car);
    if (fed) {
      motorInput = frame.throttle;
      steerInput = frame.steer;
      handBrake = frame.handBrake;
      cameraPress = cameraPress || frame.cameraPress;  // a viewer may switch cameras too
    }
    // While a recording plays only its presses count: the viewer cannot take the driver out.
    getOutPressed_ = Replay::Current().playing() ? fed && frame.getOutPress : getOut;
  }
  if (cameraPress) NextCamera();
  if (!car || held) return;
  car->throttleInput = motorInput;
  car->steerInput = steerInput;
  car->handBrake = handBrake;
}

namespace Game {

void CustomInputSystem::Awake() { Keys::Set(Keys::Named(Keys::kControlType, _controlTypeKey), static_cast<int>(_controllType)); }

QM_REGISTER_COMPONENT(CustomInputSystem);

}  // namespace Game

void ControllSelection::SelectControl(int id) { Keys::Set(Keys::kControlType, id); }

void ControllSelection::SetFalse(qm::GameObject* target) {
  if (target) target->SetActive(false);
}

QM_REGISTER_COMPONENT(InputSystem);
QM_REGISTER_COMPONENT(ControllSelection);

}  // namespace Quillmoor
