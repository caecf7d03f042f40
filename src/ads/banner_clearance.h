#pragma once
// BannerClearance: keeps a window out from under the banner strip.
//
// While the banner is on screen and would cover the object's rectangle, the object is scaled
// down about its pivot (never up) and moved away from the strip just enough to fit between the
// strip and the opposite screen edge, `_margin` canvas units from both. Without a banner, or
// when the window clears it anyway, the object stands exactly as laid out. Phones in landscape
// are where this matters: the strip is a seventh of the screen's height there.
//
// Invariants: the object's own scale and anchored position are those of its scene file times
// what this component applied last; nothing else should animate them while it is enabled.
// Assumes an unrotated window (every window of the menus is).

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace Quillmoor::Ads {

class BannerClearance final : public qm::Component {
  QM_COMPONENT(BannerClearance)

 public:
  float _margin = 8.0f;  // canvas units kept free beside the strip and at the far edge

  template <class V>
  void Reflect(V& v) {
    v.Field("_margin", _margin);
  }

  void Awake() override;
  void LateUpdate() override;
  void OnDisable() override;
  void Validate(qm::ContentProblems& problems) const override;

  // Fits the object against this frame's banner now (LateUpdate does it every frame).
  void Apply();
  float appliedScale() const { return appliedScale_; }

 private:
  void Set(float scale, float shift);

  qm::Vector3 baseScale_{1, 1, 1};
  float appliedScale_ = 1.0f;  // factor on the scene file's scale
  float appliedShift_ = 0.0f;  // canvas units added to the anchored position's y
};

}  // namespace Quillmoor::Ads
