#pragma once
// Accessibility: captions of the sound cues and the interface size.
//
// CaptionDisplay: while the "Captions" switch is on, the main camera of every scene with a
// SettingsLoader carries one. It shows each cue named on the caption hub (game/caption_events.h)
// for `seconds`, the newest at the bottom, at most `lines` at once, in a dark box at the left
// edge a little below the middle: clear of the counters above and the steering wheel below.
//
// AccessibilitySettings: the settings panel's rows for both (scene data: a toggle, a slider
// from 0.8 to 1.5 and its value text). Both store at once and take effect at once.
// ApplyStored is what a scene start does with the stored values.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/validation.h"
#include "platform/render/camera.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"
#include "platform/ui/widgets.h"

namespace Quillmoor {

class CaptionDisplay final : public qm::Behaviour {
  QM_COMPONENT(CaptionDisplay)

 public:
  float seconds = 3.0f;  // how long a caption stays, real seconds
  int lines = 3;

  struct Line {
    std::string text;
    float until = 0;  // real time it goes
  };
  const std::vector<Line>& shown() const { return shown_; }
  // The box's rectangle (immediate-interface pixels: origin top left) for `count` lines.
  static qm::Rect BoxRect(int count);

  void Show(const std::string& caption);
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;
  void OnGUI() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("seconds", seconds);
    v.Field("lines", lines);
  }

 private:
  std::vector<Line> shown_;
  bool subscribed_ = false;
};

class AccessibilitySettings final : public qm::Behaviour {
  QM_COMPONENT(AccessibilitySettings)

 public:
  void Validate(qm::ContentProblems& p) const override {
    p.Require("captions", captions);
    p.Require("interfaceSize", interfaceSize);
    p.Require("interfaceSizeText", interfaceSizeText);
  }
  qm::Ref<qm::Toggle> captions;
  qm::Ref<qm::Slider> interfaceSize;
  qm::Ref<qm::Text> interfaceSizeText;  // "1.2x"

  // The canvas size (units) below which a larger interface stops growing: the smallest the
  // game's layouts are made and tested for (a 4:3 screen's canvas is 1108 wide, a 20:9 one's
  // 644 high). A screen roomier than those lets the interface grow into the room.
  static constexpr float kMinCanvasWidth = 1108.0f, kMinCanvasHeight = 644.0f;

  void Start() override;
  void SetCaptions();
  void SetInterfaceSize();
  // Applies the stored interface size and captions switch to the scene (`camera`: where the
  // caption display goes; null leaves captions alone).
  static void ApplyStored(qm::Camera* camera);

  template <class V>
  void Reflect(V& v) {
    v.Field("captions", captions);
    v.Field("interfaceSize", interfaceSize);
    v.Field("interfaceSizeText", interfaceSizeText);
    v.Method("SetCaptions", &AccessibilitySettings::SetCaptions);
    v.Method("SetInterfaceSize", &AccessibilitySettings::SetInterfaceSize);
  }

 private:
  void ShowSize(float size);
  bool loading_ = false;
};

}  // namespace Quillmoor
