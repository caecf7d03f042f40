#pragma once
// The arrow-button camera selector of the game's own module: a left and a right arrow step
// through a list of camera objects, one active at a time, and each arrow is clickable only
// while there is a camera in its direction.
//
// Not the orbit camera of the car kit, which has the same class name: this one is
// Quillmoor::CameraMove, registered for scene files as "CameraMoveArrows"; the orbit camera
// is Quillmoor::Kit::CameraMove, registered as "CameraMove" (see orbit_camera.h).

#include <vector>

#include "platform/core/component.h"
#include "platform/core/validation.h"
#include "platform/ui/widgets.h"

namespace Quillmoor {

class CameraMove final : public qm::Behaviour {
  QM_COMPONENT(CameraMove)

 public:
  void Validate(qm::ContentProblems& p) const override {
    p.RequireAll("Cameras", Cameras);
    p.Require("LeftArrow", LeftArrow);
    p.Require("RightArrow", RightArrow);
  }
  std::vector<qm::Ref<qm::GameObject>> Cameras;
  qm::Ref<qm::Button> LeftArrow;
  qm::Ref<qm::Button> RightArrow;

  // Bound to the arrow buttons. At the end of the list they change nothing (the arrow in
  // that direction is unclickable then, but a binding elsewhere could still call them).
  void MoveRight();
  void MoveLeft();

  int cameraIndex() const { return _cameraIndex; }

  void Start() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("Cameras", Cameras);
    v.Field("LeftArrow", LeftArrow);
    v.Field("RightArrow", RightArrow);
    v.Field("_cameraIndex", _cameraIndex);
    v.Method("MoveRight", &CameraMove::MoveRight);
    v.Method("MoveLeft", &CameraMove::MoveLeft);
  }

 private:
  void ShowCurrent();
  int _cameraIndex = 0;
};

}  // namespace Quillmoor
