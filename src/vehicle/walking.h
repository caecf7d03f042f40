#pragma once
// Getting out of the car and walking (free driving).
//
// WalkingSwitch: the driver gets out (the exit button, or the F key) once the car has come to
// rest with its hand brake on; the chosen driver figure stands on the ground beside the car, at
// the first free spot round it, and the figure's camera takes over. Near the car (within
// `_enterDistance` of its body) the enter button shows and F gets back in: the figure goes, the
// car's cameras, on-screen controls and input come back. Neither happens while the leave-level
// pop-up is open (a driver already stopping gets out once it is closed). While on foot the
// car's input is switched off, so nothing else drives it; Escape frees the locked cursor (and
// takes it again).
// A figure that falls out of the world is put back beside the car.
//
// WalkCycle: swings the figure's arms and legs and bobs its body with the walking speed.
//
// WalkingCamera: follows the figure from behind and above, on a boom from a pivot at the
// figure's head (its parent, which the look controls pitch). Walls, buildings and the ground
// between the pivot and the camera's place pull it in along the boom, so a figure backed
// against a wall is never seen from inside the wall.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/gameobject.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/core/validation.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/ui/canvas.h"

namespace Quillmoor {

class InputSystem;
class VehicleController2017;

// Where a figure of `radius` and `height` can stand beside a car: the car's pose (only its yaw
// counts), the half size of its body footprint (x across, z along) in its own frame. Tries the
// left and right doors, then behind, in front, and a step further out each way; each spot must
// have ground below within reach of the car's height, nothing solid in the figure's volume but
// colliders of `ignore` (the car), and nothing between it and the car. False when every spot is
// taken.
bool FindStandingSpot(const qm::Transform& car, qm::Vector2 halfFootprint, float radius, float height,
                      const qm::GameObject* ignore, qm::Vector3& spot);

class WalkingSwitch final : public qm::Behaviour {
  QM_COMPONENT(WalkingSwitch)

 public:
  void Validate(qm::ContentProblems& p) const override {
    p.Require("_walker", _walker);
    p.Require("_touchControls", _touchControls);
    p.Require("_exitButton", _exitButton);
    p.Require("_enterButton", _enterButton);
  }
  qm::Ref<qm::GameObject> _walker;        // the figure's root (inactive while driving)
  qm::Ref<qm::GameObject> _touchControls; // the walking sticks, shown on foot
  qm::Ref<qm::GameObject> _exitButton;    // "ExitCarButton": shown while driving
  qm::Ref<qm::GameObject> _enterButton;   // "EnterCarButton": shown on foot near the car
  // Driver figure templates; the one stored as the garage's choice is dressed on the walker.
  std::string _figuresFolder = "Prefabs/Drivers";
  float _enterDistance = 2.0f;  // metres from the car's body footprint
  float _stopSpeed = 0.8f;      // m/s: the driver gets out once the car is this slow
  float _stopTimeout = 5.0f;    // s: or after this long braking (a car that cannot come to rest)

  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

  // The exit and enter buttons: a press of get-out, like F, acted on at the end of the frame
  // (getting in only near the car).
  void GetOut();
  void GetIn();
  bool onFoot() const { return onFoot_; }
  bool nearCar() const;

  template <class V>
  void Reflect(V& v) {
    v.Field("_walker", _walker);
    v.Field("_touchControls", _touchControls);
    v.Field("_exitButton", _exitButton);
    v.Field("_enterButton", _enterButton);
    v.Field("_figuresFolder", _figuresFolder);
    v.Field("_enterDistance", _enterDistance);
    v.Field("_stopSpeed", _stopSpeed);
    v.Field("_stopTimeout", _stopTimeout);
    v.Method("GetOut", &WalkingSwitch::GetOut);
    v.Method("GetIn", &WalkingSwitch::GetIn);
  }

 private:
  void Leave();
  void Enter();
  // The car and its input are spawned and started after this prefab: found when first needed.
  bool FindCar();
  void DressWalker();
  qm::Routine LeaveWhenStopped();
  void StepOut();
  void Board();  // back in, wherever the figure is
  void HoldCar(bool hold);
  void ShowButtons();

  qm::Ref<VehicleController2017> car_;
  qm::Ref<InputSystem> input_;
  qm::Ref<qm::Canvas> drivingControls_;  // the canvas of the car's on-screen controls
  std::vector<qm::Ref<qm::Camera>> carCameras_;  // switched off while on foot
  qm::Vector2 footprint_{0.9f, 2.3f};
  bool onFoot_ = false;
  bool leaving_ = false;
  // The leave pop-up is open: the level goes on behind it, but the driver stays where they
  // are, so nobody gets out (or in) unseen behind the pop-up.
  bool leavePopupOpen_ = false;
  void OnLeavePopupOpened() { leavePopupOpen_ = true; }
  void OnLeavePopupClosed() { leavePopupOpen_ = false; }
  bool dressed_ = false;
};

class WalkCycle final : public qm::Behaviour {
  QM_COMPONENT(WalkCycle)

 public:
  float _stride = 1.5f;      // metres walked per full swing of the legs
  float _swing = 32.0f;      // degrees of leg swing at full speed (arms a little less)
  float _fullSpeed = 4.0f;   // m/s at which the swing is full
  float _bob = 0.05f;        // metres the body rises at each step

  void OnEnable() override { hasLast_ = false; }  // placed anew: no step from where it was
  void Update() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_stride", _stride);
    v.Field("_swing", _swing);
    v.Field("_fullSpeed", _fullSpeed);
    v.Field("_bob", _bob);
  }

 private:
  struct Limb {
    qm::Ref<qm::Transform> transform;
    qm::Quaternion rest;
    float sign;   // +1 or -1: which half of the cycle it swings forward in
    float share;  // of the full swing
  };
  void Collect();

  std::vector<Limb> limbs_;
  qm::Ref<qm::Transform> body_;
  qm::Vector3 bodyRest_;
  qm::Vector3 last_;
  bool collected_ = false;
  bool hasLast_ = false;
  float phase_ = 0;   // radians
  float amount_ = 0;  // 0..1 of the full swing
};

class WalkingCamera final : public qm::Behaviour {
  QM_COMPONENT(WalkingCamera)

 public:
  void Validate(qm::ContentProblems& p) const override { p.Require("_figure", _figure); }
  qm::Ref<qm::GameObject> _figure;  // its colliders are not in the way
  float _clearance = 0.3f;         // metres kept off what is in the way
  float _minDistance = 0.4f;       // metres from the pivot, however close the wall
  float _hideWithin = 0.9f;        // metres: pulled in closer, the figure is not drawn (its
                                   // head would fill the view)

  void Awake() override;
  void LateUpdate() override;
  void OnDisable() override {
    if (figureHidden_) ShowFigure(true);
  }

  template <class V>
  void Reflect(V& v) {
    v.Field("_figure", _figure);
    v.Field("_clearance", _clearance);
    v.Field("_minDistance", _minDistance);
    v.Field("_hideWithin", _hideWithin);
  }

 private:
  void ShowFigure(bool show);

  qm::Vector3 rest_;  // local position on the boom when nothing is in the way
  bool figureHidden_ = false;
};

}  // namespace Quillmoor
