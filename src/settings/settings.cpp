/*
 * Carries a choice from a control on the panel to the stored keys, and from there to the engine,
 * the screen and the camera. Switch handlers go through StoreSwitch and ApplySwitch, while
 * drop-down handlers store at once. Apart from quality, ambient sound and the ghost, they end in
 * UpdateSettings, which reads the value back from Keys, so storing has to come before applying.
 * Start goes the other way: it moves the controls to the stored values, then applies the settings
 * by name.
 */
#include "settings/settings.h"

#include <algorithm>

#include "game/keys.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/settings.h"
#include "settings/fps.h"
#include "settings/settings_loader.h"
#include "vehicle/steering_wheel.h"

namespace Quillmoor {
namespace {

// The switches, in the order of kSwitchKeys.
enum Switch { kAmbient, kShafts, kGrading, kFps, kBloom, kSync, kGhostCar, kSwitchCount };
// Indexed by Switch, and paired entry by entry with the toggles array in Start, so a new switch
// needs its place in all three. A key out of order would store one switch's state under another's
// name.
const Keys::IntKey* const kSwitchKeys[kSwitchCount] = {&Keys::kAmbientSound, &Keys::kShaft, &Keys::kColorGrading,
                                                       &Keys::kShowFps,      &Keys::kBloom, &Keys::kVSync,
                                                       &Keys::kGhost};

constexpr float kCameraAspect = 16.0f / 9.0f;  // every camera, whatever the resolution

}  // namespace

// The result is kept in loader_, so the scene is searched only while that is empty; a search that
// finds nothing is repeated on the next call.
SettingsLoader* Settings::Loader() {
  if (!loader_) loader_ = qm::FindObjectOfType<SettingsLoader>();
  return loader_.get();
}

// The toggle is read after the wait, not when the handler ran, so the state stored is the one at
// the end of the frame. A toggle that is gone by then counts as off and stores 0. ApplySwitch
// comes last because it works from the stored key.
qm::Routine Settings::StoreSwitch(qm::Ref<qm::Toggle> toggle, int which) {
  co_await qm::Wait::EndOfFrame();
  const qm::Toggle* t = toggle.get();
  Keys::Set(*kSwitchKeys[which], t && t->isOn() ? Keys::kSwitchOn : 0);
  ApplySwitch(which);
}

// Ambient sound goes straight to the loader, as UpdateSettings has no name for it. The strings
// must match those in UpdateSettings letter for letter, or the switch is stored without taking
// effect. kGhostCar ends in the default case.
void Settings::ApplySwitch(int which) {
  switch (which) {
    case kAmbient:
      if (SettingsLoader* l = Loader()) l->ApplyAmbientSound(Keys::SwitchOn(Keys::kAmbientSound));
      break;
    case kShafts: UpdateSettings("Shaft"); break;
    case kGrading: UpdateSettings("ColorGrading"); break;
    case kFps: UpdateSettings("ShowFPS"); break;
    case kBloom: UpdateSettings("Bloom"); break;
    case kSync: UpdateSettings("vSync"); break;
    default: break;
  }
}

void Settings::Set_AmbientSound() { StartRoutine(StoreSwitch(AmbientSound, kAmbient)); }
void Settings::Set_Shaft() { StartRoutine(StoreSwitch(Shaft, kShafts)); }
void Settings::Set_colorGrading() { StartRoutine(StoreSwitch(colorGrading, kGrading)); }
void Settings::Set_ShowFPS() { StartRoutine(StoreSwitch(ShowFPS, kFps)); }
void Settings::Set_bloom() { StartRoutine(StoreSwitch(bloom, kBloom)); }
void Settings::Set_vSync() { StartRoutine(StoreSwitch(vSync, kSync)); }
// Read when a career attempt begins: nothing to apply now.
void Settings::Set_Ghost() { StartRoutine(StoreSwitch(Ghost, kGhostCar)); }

// Applies the level itself instead of going through UpdateSettings, which has no quality entry.
// Without the drop-down, level 0 is stored and applied.
void Settings::SetQualityLevel() {
  const int level = qualityDrop ? qualityDrop->value() : 0;
  Keys::Set(Keys::kQuality, level);
  qm::QualitySettings::SetQualityLevel(level, false);
}

void Settings::SetResolution() {
  Keys::Set(Keys::kResolution, resolutionDrop ? resolutionDrop->value() : 0);
  UpdateSettings("Resolution");
}

void Settings::SetAntiAliasing() {
  Keys::Set(Keys::kAntiAliasing, antiAliasing ? antiAliasing->value() : 0);
  UpdateSettings("AntiAliasing");
}

void Settings::SetTextureSampler() {
  Keys::Set(Keys::kTextureSampler, textureSampler ? textureSampler->value() : 0);
  UpdateSettings("TextureSampler");
}

// Storing the key also makes Keys::Has true for it, and from then on UpdateSettings applies a
// render scale at every panel start.
void Settings::SetRenderScale() {
  Keys::Set(Keys::kRenderScale, renderScaleDrop ? renderScaleDrop->value() : 0);
  UpdateSettings("RenderScale");
}

// Callers store the new value first, since only the name is passed in. With no loader the camera
// is null: the effect and overlay branches then do nothing, while the others still work.
void Settings::UpdateSettings(std::string name) {
  SettingsLoader* loader = Loader();
  qm::Camera* camera = loader ? loader->MainCamera() : nullptr;
  if (name == "Shaft") {
    EnableCameraEffect<qm::SunShafts>(camera, Keys::SwitchOn(Keys::kShaft));
  } else if (name == "ColorGrading") {
    EnableCameraEffect<qm::ColorGrading>(camera, Keys::SwitchOn(Keys::kColorGrading));
  } else if (name == "Bloom") {
    EnableCameraEffect<qm::Bloom>(camera, Keys::SwitchOn(Keys::kBloom));
  } else if (name == "ShowFPS") {
    if (!camera) return;
    // One overlay while on; switching on again adds none, off removes every one.
    std::vector<FPS*> overlays;
    // Overlays already marked for destruction are not counted, so switching off and on again
    // before they are gone still adds a new one.
    for (FPS* f : camera->GetComponents<FPS>())
      if (!f->destroyPending()) overlays.push_back(f);
    if (Keys::SwitchOn(Keys::kShowFps)) {
      if (overlays.empty()) camera->gameObject()->AddComponent<FPS>();
    } else {
      for (FPS* f : overlays) qm::Destroy(f);
    }
  } else if (name == "Resolution") {
    const int i = Keys::Get(Keys::kResolution);
    // Widths and heights are separate lists in the scene data, so the shorter one sets the limit:
    // with 5 widths and 4 heights, indices 0 to 3 are accepted. The test for a negative index
    // comes before the cast, which would turn -1 into a huge number.
    const std::size_t count = std::min(resolutionListWidth.size(), resolutionListHeight.size());
    if (i < 0 || static_cast<std::size_t>(i) >= count) {
      qm::Log::Warning("Settings: stored resolution " + std::to_string(i) + " is not in the list of " +
                       std::to_string(count) + "; the screen is left as it is");
      return;
    }
    qm::Screen::SetResolution(resolutionListWidth[static_cast<std::size_t>(i)],
                              resolutionListHeight[static_cast<std::size_t>(i)], true);
    for (qm::Camera* c : qm::FindObjectsOfType<qm::Camera>(true)) c->SetAspect(kCameraAspect);
    if (SteeringWheel* wheel = qm::FindObjectOfType<SteeringWheel>()) wheel->onStart();
  } else if (name == "AntiAliasing") {
    // The stored value is the option's index, not the sample count: index 2 asks for 4 samples.
    static const int samples[] = {0, 2, 4, 8};
    const int i = Keys::Get(Keys::kAntiAliasing);
    if (i >= 0 && i < 4) qm::QualitySettings::SetAntiAliasing(samples[i]);
  } else if (name == "RenderScale") {
    // An unset key leaves the engine's choice (automatic, or the command line's) alone.
    static const float scales[] = {0.0f, 1.0f, 0.85f, 0.7f, 0.5f};
    // Index 2 gives 0.85. The order must match the options of renderScaleDrop, with automatic
    // first.
    const int i = Keys::Get(Keys::kRenderScale);
    if (Keys::Has(Keys::kRenderScale) && i >= 0 && i < 5) qm::QualitySettings::SetRenderScale(scales[i]);
  } else if (name == "TextureSampler") {
    qm::QualitySettings::SetMasterTextureLimit(Keys::Get(Keys::kTextureSampler));
  } else if (name == "vSync") {
    // The other switches take any value but 3 as off; here a stored 1, for instance, leaves
    // vertical sync as it was.
    const int v = Keys::Get(Keys::kVSync);
    if (v == 0) qm::QualitySettings::SetVSyncCount(0);
    else if (v == Keys::kSwitchOn) qm::QualitySettings::SetVSyncCount(1);
  }
}

void Settings::Start() {
  // Follows the order of Switch, not that of the fields in the class, where bloom comes before
  // ShowFPS.
  const qm::Ref<qm::Toggle> toggles[kSwitchCount] = {AmbientSound, Shaft, colorGrading, ShowFPS, bloom, vSync, Ghost};
  for (int i = 0; i < kSwitchCount; ++i)
    if (qm::Toggle* t = toggles[i].get()) t->SetIsOn(Keys::SwitchOn(*kSwitchKeys[i]));
  const std::pair<qm::Ref<qm::Dropdown>, const Keys::IntKey*> drops[] = {
      {qualityDrop, &Keys::kQuality}, {resolutionDrop, &Keys::kResolution},
      {antiAliasing, &Keys::kAntiAliasing}, {textureSampler, &Keys::kTextureSampler},
      {renderScaleDrop, &Keys::kRenderScale}};
  for (const auto& [drop, key] : drops) {
    qm::Dropdown* d = drop.get();
    if (!d) continue;
    // Before the player ever picks a quality the engine's own level is in effect: show that one
    // rather than the key's default, and store nothing until they choose.
    if (key == &Keys::kQuality && !Keys::Has(Keys::kQuality))
      d->SetValueWithoutNotify(qm::QualitySettings::GetQualityLevel());
    else
      d->SetValue(Keys::Get(*key));
  }
  // Quality and ambient sound are not in this list: the first is applied by its drop-down's
  // handler, the second by SettingsLoader::Start.
  for (const char* name : {"Resolution", "AntiAliasing", "TextureSampler", "RenderScale", "ColorGrading", "ShowFPS", "Bloom",
                           "vSync", "Shaft"})
    UpdateSettings(name);
}

QM_REGISTER_COMPONENT(Settings);

}  // namespace Quillmoor
