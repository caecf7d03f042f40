#pragma once
// The car's headlights: a pair of spot lamps in front of the car, and a faint fill lamp over it
// so the body reads against a dark street. They come on by themselves when it is dark (the
// sun's light is nearly black, as the night look makes it) and go off by day. Dipped beams
// are the default; the L key or ToggleFullBeam() switches to full beam and back.
//
// A dipped beam is wide and aimed a few degrees down, so it lights the road from just ahead
// of the bumper to about 40 m; a full beam is narrower, aimed nearly level and reaches 70 m.
// The soft edge of each cone comes from the renderer's inner/outer cone blend.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/validation.h"

namespace qm {
class Light;
}

namespace Quillmoor {

class Headlights final : public qm::Behaviour {
  QM_COMPONENT(Headlights)

 public:
  void Validate(qm::ContentProblems& p) const override { p.RequireAll("beams", beams); }
  struct Beam {
    float range = 55.0f;       // m, where the light reaches 0
    float spotAngle = 70.0f;   // full cone, degrees
    float pitch = 4.0f;        // degrees down from the car's forward
    float intensity = 4.0f;
    template <class V>
    void Reflect(V& v) {
      v.Field("range", range);
      v.Field("spotAngle", spotAngle);
      v.Field("pitch", pitch);
      v.Field("intensity", intensity);
    }
  };

  std::vector<qm::Ref<qm::Light>> beams;  // spot lamps, pointing along the car's forward
  qm::Ref<qm::Light> fill;                // point lamp over the car; may be unset
  float fillIntensity = 0.6f;
  Beam dipped;
  Beam full{90.0f, 46.0f, 1.0f, 5.0f};
  // The sun counts as dark below this luminance (colour × intensity).
  float darkBelow = 0.15f;
  bool fullBeam = false;

  bool lit() const { return lit_; }
  void ToggleFullBeam() { fullBeam = !fullBeam; }
  void SetFullBeam(bool on) { fullBeam = on; }

  void Start() override;
  void Update() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("beams", beams);
    v.Field("fill", fill);
    v.Field("fillIntensity", fillIntensity);
    v.Field("dipped", dipped);
    v.Field("full", full);
    v.Field("darkBelow", darkBelow);
    v.Field("fullBeam", fullBeam);
    v.Method("ToggleFullBeam", &Headlights::ToggleFullBeam);
  }

 private:
  void Apply();
  bool lit_ = false;
  bool applied_ = false;
  bool appliedFull_ = false;
  bool appliedLit_ = false;
};

// The on-screen full-beam button of the driving interface: shown while the car's headlights
// are on (at night), hidden by day; a tap switches between dipped and full beam.
class HeadlightsSwitch final : public qm::Behaviour {
  QM_COMPONENT(HeadlightsSwitch)

 public:
  void Validate(qm::ContentProblems& p) const override { p.Require("_button", _button); }
  qm::Ref<qm::GameObject> _button;  // a child of this object

  void ToggleFullBeam();
  void LateUpdate() override;  // after the lights have looked at the sun this frame

  template <class V>
  void Reflect(V& v) {
    v.Field("_button", _button);
    v.Method("ToggleFullBeam", &HeadlightsSwitch::ToggleFullBeam);
  }

 private:
  Headlights* Find();
  qm::Ref<Headlights> lights_;
};

}  // namespace Quillmoor
