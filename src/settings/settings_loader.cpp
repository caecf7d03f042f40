/*
 * Brings the ambient loop, two camera effects and the frame-rate overlay into line with the stored
 * switches at scene start, and lends the loop and camera to the settings panel.
 */
#include "settings/settings_loader.h"

#include "settings/fps.h"

#include "game/keys.h"
#include "platform/core/gameobject.h"
#include "platform/core/registration.h"
#include "platform/render/effects.h"

namespace Quillmoor {

// A camera found by tag is kept in mainCamera for later calls; while none is found, each call
// looks again.
qm::Camera* SettingsLoader::MainCamera() {
  if (!mainCamera)
    if (qm::GameObject* go = qm::GameObject::FindWithTag("MainCamera")) mainCamera = go->GetComponent<qm::Camera>();
  return mainCamera.get();
}

void SettingsLoader::ApplyAmbientSound(bool on) {
  qm::AudioSource* loop = AmbiantSound.get();
  if (!loop) return;
  if (on) {
    // Switching on while the loop is already playing leaves it running instead of calling Play
    // again.
    if (!loop->isPlaying()) loop->Play();
  } else {
    loop->Stop();
  }
}

void SettingsLoader::Start() {
  ApplyAmbientSound(Keys::SwitchOn(Keys::kAmbientSound));
  qm::Camera* camera = MainCamera();
  EnableCameraEffect<qm::SunShafts>(camera, Keys::SwitchOn(Keys::kShaft));
  EnableCameraEffect<qm::Bloom>(camera, Keys::SwitchOn(Keys::kBloom));
  // The stored switch holds in every scene, not only in the one where it was set.
  if (camera && Keys::SwitchOn(Keys::kShowFps) && !camera->GetComponent<FPS>()) camera->gameObject()->AddComponent<FPS>();
}

QM_REGISTER_COMPONENT(SettingsLoader);

}  // namespace Quillmoor
