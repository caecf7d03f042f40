#pragma once
// The garage's cameras: the viewpoint switcher and the animated rig that obeys it, the
// start-up sequence, the main-camera switch-off, and the drag controllers that turn the view
// around the car (a free-look rig fed by OrbitCamera, a direct orbit, a turntable and a free
// drag). Angles are degrees; pointer positions are viewport units (0..1 from the bottom left).

#include <string>

#include "menu/menu_ui_events.h"
#include "platform/anim/animator.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/core/validation.h"
#include "platform/render/camera.h"

namespace Quillmoor::Menu {

// On a button: moves the garage camera to a viewpoint.
class CameraSwitcher final : public qm::Behaviour {
  QM_COMPONENT(CameraSwitcher)

 public:
  void SwitchTo();
  template <class V>
  void Reflect(V& v) {
    v.Field("_camerasEnum", _camerasEnum);
    v.Field("_locked", _locked);
    v.Method("SwitchTo", &CameraSwitcher::SwitchTo);
  }
  MenuCameraTarget _camerasEnum = MenuCameraTarget::Start;
  bool _locked = false;
};

// The animated camera rig: plays the animation state named after each viewpoint asked for.
class CameraCinematicMovement final : public qm::Behaviour {
  QM_COMPONENT(CameraCinematicMovement)

 public:
  void MoveToCamera(MenuCameraTarget target);
  // Jumps to the end of the move under way.
  void Settle();
  void Awake() override;
  void OnDestroy() override;
  template <class V>
  void Reflect(V&) {}

 private:
  qm::Ref<qm::Animator> _animator;
};

// On the garage's first visit of a run: `CameraSwitch` after 1 s, `ButtonEnabling` 2 s later
// (the fly-in). On later visits (back from driving) both at once, the camera already at the
// end of its move.
class CameraGameStart final : public qm::Behaviour {
  QM_COMPONENT(CameraGameStart)

 public:
  void Start() override;
  template <class V>
  void Reflect(V& v) {
    v.Field("CameraSwitch", CameraSwitch);
    v.Field("ButtonEnabling", ButtonEnabling);
  }
  qm::SceneEvent CameraSwitch;
  qm::SceneEvent ButtonEnabling;

  // Whether this run has shown the garage before (the fly-in is over for good).
  static bool Visited();

 private:
  qm::Routine Sequence();
  qm::Routine Return();
};

// Deactivates its object on OnHideMainCamera.
class MainCamera final : public qm::Behaviour {
  QM_COMPONENT(MainCamera)

 public:
  void Awake() override;
  void OnDestroy() override;
  template <class V>
  void Reflect(V&) {}

 private:
  void Hide();
};

// One axis of the free-look rig: `Value` moves by `m_InputAxisValue` × `m_MaxSpeed` a second;
// with an input axis name set, the rig reads that named input axis by itself.
struct AxisState {
  float Value = 0;
  float m_MaxSpeed = 300;
  float m_MinValue = -180, m_MaxValue = 180;
  bool m_Wrap = true;  // past one end comes back at the other (yaw); else clamped
  std::string m_InputAxisName;
  float m_InputAxisValue = 0;
  template <class V>
  void Reflect(V& v) {
    v.Field("Value", Value);
    v.Field("m_MaxSpeed", m_MaxSpeed);
    v.Field("m_MinValue", m_MinValue);
    v.Field("m_MaxValue", m_MaxValue);
    v.Field("m_Wrap", m_Wrap);
    v.Field("m_InputAxisName", m_InputAxisName);
    v.Field("m_InputAxisValue", m_InputAxisValue);
  }
};

// A free-look virtual camera: orbits `m_Follow` at `m_Radius`, yaw from the horizontal axis
// (degrees), height from the vertical axis (0 bottom .. 1 top between the two heights), and
// looks at `m_LookAt` (or the followed object).
class FreeLookCamera final : public qm::Behaviour {
  QM_COMPONENT(FreeLookCamera)

 public:
  // The look-at target falls back to the followed one.
  void Validate(qm::ContentProblems& p) const override { p.Require("m_Follow", m_Follow); }
  AxisState m_XAxis;
  AxisState m_YAxis{0.5f, 2.0f, 0.0f, 1.0f, false, "", 0};
  qm::Ref<qm::Transform> m_Follow;
  qm::Ref<qm::Transform> m_LookAt;
  float m_Radius = 5;
  float m_BottomHeight = 0.5f, m_TopHeight = 4.0f;

  void LateUpdate() override;
  // Places the camera for the current axis values without moving them.
  void Place();

  template <class V>
  void Reflect(V& v) {
    v.Field("m_XAxis", m_XAxis);
    v.Field("m_YAxis", m_YAxis);
    v.Field("m_Follow", m_Follow);
    v.Field("m_LookAt", m_LookAt);
    v.Field("m_Radius", m_Radius);
    v.Field("m_BottomHeight", m_BottomHeight);
    v.Field("m_TopHeight", m_TopHeight);
  }
};

// Feeds the free-look camera on its object from touch drags; a finger resting on the
// interface does not turn it, and lifting the finger stops it.
class OrbitCamera final : public qm::Behaviour {
  QM_COMPONENT(OrbitCamera)

 public:
  static constexpr const char* kXAxisName = "Mouse X";
  static constexpr const char* kYAxisName = "Mouse Y";

  void Awake() override;
  void Start() override;
  void Update() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_xPosition", _xPosition);
    v.Field("_yPosition", _yPosition);
    v.Field("_xMobileSpeedDivider", _xMobileSpeedDivider);
    v.Field("_yMobileSpeedDivider", _yMobileSpeedDivider);
    v.Field("_validate", _validate);
  }

 private:
  float _xPosition = 10, _yPosition = 10;  // preview values of an editor; unused at run time
  float _xMobileSpeedDivider = 50;         // touch pixels per unit of horizontal input
  float _yMobileSpeedDivider = 35;
  bool _validate = false;
  qm::Ref<FreeLookCamera> _freeLook;
};

// Orbits the camera on its object around `_carTransform` while the pointer is dragged; the
// scroll wheel sets the distance (1 to 10).
class CameraDrag final : public qm::Behaviour {
  QM_COMPONENT(CameraDrag)

 public:
  void Validate(qm::ContentProblems& p) const override { p.Require("_carTransform", _carTransform); }
  // Takes the angles from the camera's current orientation, so the next drag starts there.
  void SetAngles();
  void Start() override;
  void Update() override;
  // One orbit step with a pointer movement `d` (viewport units) and a scroll of `scroll`.
  void Orbit(qm::Vector2 d, float scroll);

  float xAngle() const { return _xAngle; }
  float yAngle() const { return _yAngle; }
  float radius() const { return _radius; }

  template <class V>
  void Reflect(V& v) {
    v.Field("_carTransform", _carTransform);
    v.Field("_rotationSpeed", _rotationSpeed);
    v.Field("_xAngle", _xAngle);
    v.Field("_yAngle", _yAngle);
    v.Field("_radius", _radius);
    v.Field("_maxY", _maxY);
    v.Field("_minY", _minY);
    v.Field("_ignorePointerOverInterface", _ignorePointerOverInterface);
    v.Method("SetAngles", &CameraDrag::SetAngles);
  }

 private:
  qm::Ref<qm::Transform> _carTransform;
  float _rotationSpeed = 180;  // degrees per viewport width or height
  float _xAngle = 0, _yAngle = 0;
  float _radius = 5;
  float _maxY = 60, _minY = 0;
  // A press that lands on the interface (a button) does not start a drag.
  bool _ignorePointerOverInterface = false;
  bool dragging_ = false;
  qm::Ref<qm::Camera> _camera;
  qm::Vector3 _lastPointer;
};

// A turntable on the shown object: spins slowly while untouched and follows the pointer while
// held; vertical drags tilt `_camera` around it.
class ObjectRotation final : public qm::Behaviour {
  QM_COMPONENT(ObjectRotation)

 public:
  void Update() override;
  template <class V>
  void Reflect(V& v) {
    v.Field("_rotationSpeed", _rotationSpeed);
    v.Field("_camera", _camera);
    v.Field("_angleY", _angleY);
    v.Field("_angleX", _angleX);
    v.Field("_radius", _radius);
    v.Field("_maxY", _maxY);
    v.Field("_minY", _minY);
  }

 private:
  float _rotationSpeed = 5;  // degrees a second when idle
  qm::Ref<qm::Camera> _camera;
  float _angleY = 0, _angleX = 0;
  float _radius = 5;
  float _maxY = 60, _minY = 0;
  qm::Vector3 _lastPointer;
};

// A free-drag rig around `_target`.
class MenuCameraMovement final : public qm::Behaviour {
  QM_COMPONENT(MenuCameraMovement)

 public:
  void Validate(qm::ContentProblems& p) const override { p.Require("_target", _target); }
  static constexpr float _degreesPerViewport = 180;
  void Start() override;
  void Update() override;
  template <class V>
  void Reflect(V& v) {
    v.Field("_target", _target);
    v.Field("_distance", _distance);
    v.Field("_sensitivity", _sensitivity);
  }

 private:
  qm::Ref<qm::Transform> _target;
  float _distance = 5;
  float _sensitivity = 1;
  qm::Vector3 _offset;
  qm::Vector3 _lastPointer;
  qm::Ref<qm::Camera> _camera;
};

// The pointer in viewport units of `camera` (of the screen without one).
qm::Vector3 PointerViewport(const qm::Camera* camera);

}  // namespace Quillmoor::Menu
