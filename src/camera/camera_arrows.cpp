/*
 * Steps an index through a camera list and, after each step, sets both arrows and the active
 * camera object to match it. A move that has no camera in its direction returns before it changes
 * anything.
 */
#include "camera/camera_arrows.h"

#include "platform/core/gameobject.h"
#include "platform/core/registration.h"

namespace Quillmoor {

namespace {
void SetClickable(const qm::Ref<qm::Button>& button, bool on) {
  if (qm::Button* b = button.get()) b->SetInteractable(on);
}
}  // namespace

void CameraMove::Start() {
  _cameraIndex = 0;
  // The right arrow and the camera objects keep their scene state until the first move.
  SetClickable(LeftArrow, false);
}

void CameraMove::MoveRight() {
  // The cast comes before the subtraction, so an empty list gives -1 and the move returns.
  const int last = static_cast<int>(Cameras.size()) - 1;
  if (_cameraIndex >= last) return;
  ++_cameraIndex;
  SetClickable(LeftArrow, true);
  SetClickable(RightArrow, _cameraIndex != last);
  ShowCurrent();
}

void CameraMove::MoveLeft() {
  if (_cameraIndex <= 0 || Cameras.empty()) return;
  --_cameraIndex;
  SetClickable(LeftArrow, _cameraIndex != 0);
  SetClickable(RightArrow, true);
  ShowCurrent();
}

void CameraMove::ShowCurrent() {
  for (const auto& cam : Cameras)
    if (qm::GameObject* go = cam.get()) go->SetActive(false);
  if (qm::GameObject* go = Cameras[static_cast<std::size_t>(_cameraIndex)].get()) go->SetActive(true);
}

// Registered under its own name: the car kit's orbit camera is already "CameraMove".
const qm::TypeInfo& CameraMove::StaticType() {
  static const qm::TypeInfo info = qm::MakeTypeInfo<CameraMove>("CameraMoveArrows");
  return info;
}
QM_DECLARE_COMPONENT_REGISTRATION(CameraMove);
QM_DECLARE_COMPONENT_REGISTRATION(CameraMove) { qm::RegisterComponent<CameraMove>(); }

}  // namespace Quillmoor
