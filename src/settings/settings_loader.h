#pragma once
// SettingsLoader: re-applies the stored sound and screen-effect switches when a scene starts.
//
// It plays or stops the ambient loop ("AmbientSound") and enables the main camera's sun shafts
// ("Shaft") and bloom ("Bloom"), each on exactly when its key holds 3. Colour grading, the
// resolution, multisampling, the texture limit and vertical sync are left to a Settings panel
// (they take effect when one starts or a value changes). A missing effect is skipped.
//
// The Settings panel reaches the ambient loop and the main camera through this component, so
// every scene with a panel needs one.

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/render/camera.h"

namespace Quillmoor {

class SettingsLoader final : public qm::Behaviour {
  QM_COMPONENT(SettingsLoader)

 public:
  qm::Ref<qm::AudioSource> AmbiantSound;  // the ambient loop; none: nothing to play
  // The camera the effects live on; when unset, the camera of the object tagged "MainCamera"
  // (looked up when first needed).
  qm::Ref<qm::Camera> mainCamera;

  // mainCamera, found by its tag when unset; null when the scene has none.
  qm::Camera* MainCamera();
  // Plays the ambient loop when `on`, else stops it.
  void ApplyAmbientSound(bool on);

  void Start() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("AmbiantSound", AmbiantSound);
    v.Field("mainCamera", mainCamera);
  }
};

// Enables `T` on the camera's object exactly when `on`; false when the camera has none.
template <class T>
bool EnableCameraEffect(qm::Camera* camera, bool on) {
  T* effect = camera ? camera->GetComponent<T>() : nullptr;
  if (!effect) return false;
  effect->SetEnabled(on);
  return true;
}

}  // namespace Quillmoor
