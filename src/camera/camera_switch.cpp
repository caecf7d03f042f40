/*
 * Start puts the main camera in slot 0 without activating anything. NextCamera then chooses an
 * index and SelectCamera applies it to the list. The hide event is independent of both.
 */
#include "camera/camera_switch.h"

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"

namespace Quillmoor::Kit {

void CameraSwitch::Start() {
  mainCamera = qm::GameObject::Find("Main Camera");
  // Makes room for slot 0 when the scene lists no cameras.
  if (cameras.empty()) cameras.emplace_back();
  cameras[0] = mainCamera;
}

void CameraSwitch::NextCamera() {
  if (cameras.empty()) return;
  // With 3 cameras, 0 goes to 1; 2 or an out-of-range value goes to 0.
  currentCamera = (currentCamera >= 0 && currentCamera + 1 < static_cast<int>(cameras.size())) ? currentCamera + 1 : 0;
  SelectCamera(currentCamera);
}

void CameraSwitch::SelectCamera(int id) {
  if (id < 0 || id >= static_cast<int>(cameras.size())) {
    qm::Log::Warning("CameraSwitch on '" + name() + "': SelectCamera(" + std::to_string(id) + ") outside the " +
                     std::to_string(cameras.size()) + " cameras");
    return;
  }
  for (const auto& cam : cameras)
    if (qm::GameObject* go = cam.get()) go->SetActive(false);
  if (qm::GameObject* go = cameras[static_cast<std::size_t>(id)].get()) go->SetActive(true);
}

void CameraSwitch::SendHideMainCamera() {
  if (OnHideMainCamera.HasSubscribers()) OnHideMainCamera.Invoke();
}

QM_REGISTER_COMPONENT(CameraSwitch);

}  // namespace Quillmoor::Kit
