/*
 * Turns a list of object names into camera components and enables one at a time. The start routine
 * fills Cams slot for slot with camerasName, then shows CameraID. NextCam and ActivateCam go
 * through the same Show.
 */
#include "camera/camera_manager.h"

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"

namespace Quillmoor::Kit {

void CameraManager::Start() { StartRoutine("CameraManagerStart", StartRoutineBody()); }

qm::Routine CameraManager::StartRoutineBody() {
  // Null slots give the list its full length before the wait, so a NextCam in that time moves
  // CameraID and the final Show applies it.
  Cams.assign(camerasName.size(), nullptr);
  canChangeCamera = true;
  // Cameras that come with the spawned car exist only once the first frame is over.
  co_await qm::Wait::EndOfFrame();
  for (std::size_t i = 0; i < camerasName.size(); ++i) {
    qm::GameObject* go = qm::GameObject::Find(camerasName[i]);
    Cams[i] = go ? go->GetComponent<qm::Camera>() : nullptr;
    if (!Cams[i].get())
      qm::Log::Warning("CameraManager on '" + name() + "': no camera on an object named '" + camerasName[i] + "'");
  }
  if (!Show(CameraID))
    qm::Log::Warning("CameraManager on '" + name() + "': CameraID " + std::to_string(CameraID) + " is outside the " +
                     std::to_string(Cams.size()) + " cameras");
}

// The range check precedes the disabling, so an index outside the list leaves the current camera
// on; an empty slot in range still returns true.
bool CameraManager::Show(int index) {
  if (index < 0 || index >= static_cast<int>(Cams.size())) return false;
  for (const auto& cam : Cams)
    if (qm::Camera* c = cam.get()) c->SetEnabled(false);
  if (qm::Camera* c = Cams[static_cast<std::size_t>(index)].get()) c->SetEnabled(true);
  return true;
}

// With 3 cameras, 1 goes to 2, while 2, 7 and -1 go to 0.
void CameraManager::NextCam() {
  if (!canChangeCamera || Cams.empty()) return;
  // Also recovers from an out-of-range CameraID set by scene data or a caller.
  CameraID = (CameraID >= 0 && CameraID + 1 < static_cast<int>(Cams.size())) ? CameraID + 1 : 0;
  Show(CameraID);
}

void CameraManager::ActivateCam(int index) {
  if (!Show(index))
    qm::Log::Warning("CameraManager on '" + name() + "': ActivateCam(" + std::to_string(index) + ") outside the " +
                     std::to_string(Cams.size()) + " cameras");
}

QM_REGISTER_COMPONENT(CameraManager);

}  // namespace Quillmoor::Kit
