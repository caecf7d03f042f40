#pragma once
// Cycles camera objects by activating exactly one of a list; slot 0 is always the scene's
// "Main Camera". A car-kit class (Quillmoor::Kit, see orbit_camera.h).

#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"

namespace Quillmoor::Kit {

class CameraSwitch final : public qm::Behaviour {
  QM_COMPONENT(CameraSwitch)

 public:
  qm::Ref<qm::GameObject> mainCamera;            // "Main Camera", found at start
  std::vector<qm::Ref<qm::GameObject>> cameras;  // camera objects; slot 0 becomes mainCamera
  int currentCamera = 0;

  // Subscribable; nothing in the game raises it.
  static inline qm::Event<int> OnStarChanged;
  // Raised by SendHideMainCamera (a scene binding).
  static inline qm::Event<> OnHideMainCamera;

  // currentCamera + 1, after the last back to 0, then SelectCamera(currentCamera).
  void NextCamera();
  // Deactivates every entry and activates cameras[id]; currentCamera is left as it is.
  // An id outside the list changes nothing (logged).
  void SelectCamera(int id);
  static void SendHideMainCamera();
  // Bindable form of SendHideMainCamera (scene events call operations on a component).
  void HideMainCamera() { SendHideMainCamera(); }

  void Start() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("mainCamera", mainCamera);
    v.Field("cameras", cameras);
    v.Field("currentCamera", currentCamera);
    v.Method("NextCamera", &CameraSwitch::NextCamera);
    v.Method("SelectCamera", &CameraSwitch::SelectCamera);
    v.Method("SendHideMainCamera", &CameraSwitch::HideMainCamera);
  }
};

}  // namespace Quillmoor::Kit
