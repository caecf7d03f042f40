/*
 * Refits a window against the banner every frame. Apply reads the rectangle on screen, divides out
 * the scale and shift applied last time to recover the laid-out one, and works out a new pair from
 * that. Set writes the pair and remembers it, so the remembered values must match what is really
 * on the transform.
 */
#include "ads/banner_clearance.h"

#include <algorithm>
#include <cmath>

#include "platform/ads/ad_network.h"
#include "platform/ads/ad_network_subsystem.h"
#include "platform/core/gameobject.h"
#include "platform/core/registration.h"
#include "platform/core/transform.h"
#include "platform/core/validation.h"
#include "platform/render/settings.h"
#include "platform/ui/rect_transform.h"

namespace Quillmoor::Ads {

void BannerClearance::Awake() { baseScale_ = transform()->localScale(); }

void BannerClearance::LateUpdate() { Apply(); }

void BannerClearance::OnDisable() { Set(1.0f, 0.0f); }

void BannerClearance::Validate(qm::ContentProblems& problems) const {
  if (!GetComponent<qm::RectTransform>()) problems.Report("RectTransform", "a window kept clear of the banner needs a RectTransform");
}

void BannerClearance::Set(float scale, float shift) {
  // Skipped changes are not stored, so slow drift adds up against the last written values until it
  // passes a tolerance.
  if (std::fabs(scale - appliedScale_) < 1e-4f && std::fabs(shift - appliedShift_) < 1e-3f) return;
  auto* rt = GetComponent<qm::RectTransform>();
  if (!rt) return;
  // Only the difference is added, which keeps the laid-out position: going from -10 to -12 moves
  // the window by -2.
  rt->anchoredPosition.y += shift - appliedShift_;
  transform()->SetLocalScale({baseScale_.x * scale, baseScale_.y * scale, baseScale_.z});
  appliedScale_ = scale;
  appliedShift_ = shift;
}

void BannerClearance::Apply() {
  auto* rt = GetComponent<qm::RectTransform>();
  qm::AdNetwork* net = qm::AdNetworkSubsystem::Find();
  const qm::Rect banner =
      net ? qm::BannerScreenRect(net->Banner(), qm::Screen::width(), qm::Screen::height()) : qm::Rect{};
  const qm::Rect now = rt ? rt->screenRect() : qm::Rect{};
  const float localHeight = rt ? rt->rect().height : 0.0f;
  // Also guards the divisions below against a zero height or scale.
  if (banner.width <= 0 || now.height <= 0 || localHeight <= 0 || std::fabs(baseScale_.y) < 1e-6f) {
    Set(1.0f, 0.0f);
    return;
  }
  // The rectangle as laid out, undoing what was applied last frame (pixels, bottom-left origin).
  const float height = now.height / appliedScale_;
  const float width = now.width / appliedScale_;
  const float pixelsPerUnit = height / (localHeight * std::fabs(baseScale_.y));  // per parent canvas unit
  const qm::Vector2 pivot = rt->pivot;
  const float pivotX = now.x + pivot.x * now.width;
  // Scaling about the pivot leaves the pivot in place, so only the shift has to be undone.
  const float pivotY = now.y + pivot.y * now.height - appliedShift_ * pixelsPerUnit;
  const float left = pivotX - pivot.x * width, right = left + width;
  const float bottom = pivotY - pivot.y * height, top = bottom + height;
  const float margin = _margin * pixelsPerUnit;
  const bool stripOnTop = banner.yMin() > 0.0f;
  const bool covered = banner.xMin() < right && banner.xMax() > left &&
                       (stripOnTop ? top > banner.yMin() - margin : bottom < banner.yMax() + margin);
  if (!covered) {
    Set(1.0f, 0.0f);
    return;
  }
  // The free band beside the strip, and the scale that fits the window into it.
  const float bandLow = stripOnTop ? margin : banner.yMax() + margin;
  const float bandHigh = stripOnTop ? banner.yMin() - margin : static_cast<float>(qm::Screen::height()) - margin;
  // With a band from 10 to 610 and a window 800 high, the scale is 0.75. A centred pivot at 360
  // then puts the scaled top at 660, so the shift is -50 pixels. At the 0.1 floor the window may
  // still be taller than the band.
  const float scale = std::clamp((bandHigh - bandLow) / height, 0.1f, 1.0f);
  const float scaledTop = pivotY + scale * (1.0f - pivot.y) * height;
  const float scaledBottom = pivotY - scale * pivot.y * height;
  const float shiftPixels = stripOnTop ? std::min(0.0f, bandHigh - scaledTop) : std::max(0.0f, bandLow - scaledBottom);
  Set(scale, shiftPixels / pixelsPerUnit);
}

QM_REGISTER_COMPONENT(BannerClearance);

}  // namespace Quillmoor::Ads
