#pragma once
// Settings: the graphics and sound panel. Six switches and five drop-down lists store the
// player's choices (Keys, settings section) and apply them to the engine's quality settings,
// the screen and the image effects on the main camera.
//
// Switches store 3 for on and 0 for off; a reader takes exactly 3 as on, so an absent key is
// off. Each switch handler waits to the end of the frame (so the switch has settled), stores
// the state, then applies it. Drop-down handlers store the index and apply it at once.
//
// When the panel starts it shows the stored values (a drop-down moved this way runs its change
// handler, so the quality drop-down applies the stored level), then applies resolution,
// multisampling, texture limit, render scale (only once the player picked one), colour
// grading, frame-rate overlay, bloom, vertical sync and sun shafts in that order.
//
// Stored values the panel cannot use change nothing: a resolution index outside the lists, a
// multisampling index other than 0..3, a vertical-sync value other than 0 or 3. The texture
// limit and quality level are kept within the engine's range by the engine.
//
// The ambient loop and the main camera are reached through the scene's SettingsLoader (found
// by type when the panel starts); without one, only the engine settings apply.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/validation.h"
#include "platform/ui/widgets.h"

namespace Quillmoor {

class SettingsLoader;

class Settings final : public qm::Behaviour {
  QM_COMPONENT(Settings)

 public:
  // Every control of the panel; the loader is found by type.
  void Validate(qm::ContentProblems& p) const override {
    p.Require("AmbientSound", AmbientSound);
    p.Require("Shaft", Shaft);
    p.Require("colorGrading", colorGrading);
    p.Require("bloom", bloom);
    p.Require("ShowFPS", ShowFPS);
    p.Require("vSync", vSync);
    p.Require("Ghost", Ghost);
    p.Require("resolutionDrop", resolutionDrop);
    p.Require("qualityDrop", qualityDrop);
    p.Require("antiAliasing", antiAliasing);
    p.Require("textureSampler", textureSampler);
    p.Require("renderScaleDrop", renderScaleDrop);
  }
  // Controls of the panel (scene data).
  qm::Ref<qm::Toggle> AmbientSound, Shaft, colorGrading, bloom, ShowFPS, vSync;
  qm::Ref<qm::Toggle> Ghost;  // the ghost of each level's best win (on by default)
  qm::Ref<qm::Dropdown> resolutionDrop, qualityDrop, antiAliasing, textureSampler;
  // Automatic, 100, 85, 70 or 50 % of the screen's pixels for the 3D scene (the interface stays
  // sharp). Until the player picks one, the engine's own setting (automatic, or the command
  // line's) stands.
  qm::Ref<qm::Dropdown> renderScaleDrop;
  // Pixel sizes per resolution option, same order as resolutionDrop's options.
  std::vector<int> resolutionListWidth, resolutionListHeight;

  // Switch handlers (bound to each toggle's change).
  void Set_AmbientSound();
  void Set_Shaft();
  void Set_colorGrading();
  void Set_ShowFPS();
  void Set_bloom();
  void Set_vSync();
  void Set_Ghost();
  // Drop-down handlers.
  void SetQualityLevel();
  void SetResolution();
  void SetAntiAliasing();
  void SetTextureSampler();
  void SetRenderScale();
  // Applies one stored setting: "Shaft", "ColorGrading", "ShowFPS", "Bloom", "Resolution",
  // "AntiAliasing", "TextureSampler", "RenderScale" or "vSync"; other names do nothing.
  void UpdateSettings(std::string name);

  void Start() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("AmbientSound", AmbientSound);
    v.Field("Shaft", Shaft);
    v.Field("colorGrading", colorGrading);
    v.Field("bloom", bloom);
    v.Field("ShowFPS", ShowFPS);
    v.Field("vSync", vSync);
    v.Field("Ghost", Ghost);
    v.Field("resolutionDrop", resolutionDrop);
    v.Field("qualityDrop", qualityDrop);
    v.Field("antiAliasing", antiAliasing);
    v.Field("textureSampler", textureSampler);
    v.Field("renderScaleDrop", renderScaleDrop);
    v.Field("resolutionListWidth", resolutionListWidth);
    v.Field("resolutionListHeight", resolutionListHeight);
    v.Method("Set_AmbientSound", &Settings::Set_AmbientSound);
    v.Method("Set_Shaft", &Settings::Set_Shaft);
    v.Method("Set_colorGrading", &Settings::Set_colorGrading);
    v.Method("Set_ShowFPS", &Settings::Set_ShowFPS);
    v.Method("Set_bloom", &Settings::Set_bloom);
    v.Method("Set_vSync", &Settings::Set_vSync);
    v.Method("Set_Ghost", &Settings::Set_Ghost);
    v.Method("SetQualityLevel", &Settings::SetQualityLevel);
    v.Method("SetResolution", &Settings::SetResolution);
    v.Method("SetAntiAliasing", &Settings::SetAntiAliasing);
    v.Method("SetTextureSampler", &Settings::SetTextureSampler);
    v.Method("SetRenderScale", &Settings::SetRenderScale);
    v.Method("UpdateSettings", &Settings::UpdateSettings);
  }

 private:
  SettingsLoader* Loader();
  // Waits to the end of the frame, stores the switch under `key`, then applies it.
  qm::Routine StoreSwitch(qm::Ref<qm::Toggle> toggle, int which);
  void ApplySwitch(int which);
  qm::Ref<SettingsLoader> loader_;
};

}  // namespace Quillmoor
