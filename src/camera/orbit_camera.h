#pragma once
// The touch-driven orbit camera of the car kit and the switch that lets the interface turn
// dragging on and off.
//
// Two classes are named CameraMove: this orbit camera (a car-kit class) and the arrow-button
// camera selector of the game's own module (camera_arrows.h). They live in different
// namespaces and are registered under names that scene files can tell apart:
//   Quillmoor::Kit::CameraMove  -> "CameraMove"        (orbit camera, this header)
//   Quillmoor::CameraMove       -> "CameraMoveArrows"  (arrow selector)
// Every car-kit camera class (SmoothFollow2, CameraMove, DragCamera, CameraManager,
// CameraSwitch) lives in Quillmoor::Kit; the game's own SmoothFollow and the arrow selector
// live in Quillmoor.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/input/input.h"

namespace Quillmoor::Kit {

class CameraMove final : public qm::Behaviour {
  QM_COMPONENT(CameraMove)

 public:
  qm::Ref<qm::Transform> target;  // the orbit centre; the object tagged "Player" unless isGarage
  float distance = 1.5f;          // metres from the centre
  int cameraSpeed = 5;            // position follow factor per frame (5 or more snaps)
  float xSpeed = 175.0f;          // yaw degrees per pixel of drag, ×0.02
  float ySpeed = 75.0f;           // pitch degrees per pixel of drag, ×0.02
  float pinchSpeed = 0.0f;        // metres per 10 pixels of pinch
  float lastDist = 0.0f;          // pixels between the two fingers, last pinch frame
  float curDist = 0.0f;           // pixels between the two fingers, this frame
  int yMinLimit = 10;             // pitch limits, degrees
  int yMaxLimit = 80;
  int xLimMin = -90;              // yaw limits: kept for scene data, not applied
  int xLimMax = 140;
  float minDistance = 0.5f;
  float maxDistance = 1.5f;
  float x = 0.0f;                 // yaw, degrees
  float y = 0.0f;                 // pitch, degrees
  qm::Touch touch;                // the last single-finger drag (runtime state, not scene data)
  bool canDrag = false;
  bool isGarage = false;          // the garage sets its own target; no search for the player
  float newXValue = -15.0f;       // yaw taken once the start wait is over
  float yOffset = 0.0f;           // metres above the target the orbit centre sits

  // Wraps an angle once into [-360, 360], then clamps it to [min, max].
  static float ClampAngle(float angle, float min, float max);

  void Start() override;
  void LateUpdate() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("target", target);
    v.Field("distance", distance);
    v.Field("cameraSpeed", cameraSpeed);
    v.Field("xSpeed", xSpeed);
    v.Field("ySpeed", ySpeed);
    v.Field("pinchSpeed", pinchSpeed);
    v.Field("lastDist", lastDist);
    v.Field("curDist", curDist);
    v.Field("yMinLimit", yMinLimit);
    v.Field("yMaxLimit", yMaxLimit);
    v.Field("xLimMin", xLimMin);
    v.Field("xLimMax", xLimMax);
    v.Field("minDistance", minDistance);
    v.Field("maxDistance", maxDistance);
    v.Field("x", x);
    v.Field("y", y);
    v.Field("canDrag", canDrag);
    v.Field("isGarage", isGarage);
    v.Field("newXValue", newXValue);
    v.Field("yOffset", yOffset);
  }

 private:
  qm::Routine StartRoutineBody();
};

// Turns the orbit camera's dragging on and off from interface events.
class DragCamera final : public qm::Behaviour {
  QM_COMPONENT(DragCamera)

 public:
  qm::Ref<CameraMove> cm;  // the orbit camera; the one on "Camera-4-Orbit" when unset

  void EnableDrag(bool state);

  void Start() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("cm", cm);
    v.Method("EnableDrag", &DragCamera::EnableDrag);
  }

 private:
  qm::Routine StartRoutineBody();
};

}  // namespace Quillmoor::Kit
