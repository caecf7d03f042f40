#include "platform/render/render_scale.h"

#include <algorithm>
#include <cmath>

namespace qm {

float RenderScaleController::Update(double renderMs) {
  ms_[frames_] = renderMs;
  if (++frames_ < kFramesPerDecision) return scale_;
  frames_ = 0;
  std::nth_element(ms_, ms_ + kFramesPerDecision / 2, ms_ + kFramesPerDecision);
  const double median = ms_[kFramesPerDecision / 2];  // blind to a few slow frames
  // Model: the cost is proportional to the pixels, scale squared. That overstates what a lower
  // scale saves (the interface and the game do not shrink), so the steps are kept small and
  // the next decision corrects them.
  const auto quantise = [](double s) {
    return std::clamp(static_cast<float>(std::round(s / kStep) * kStep), kMin, kMax);
  };
  if (median > kBudgetMs * 1.1) {
    const double wanted = scale_ * std::sqrt(kBudgetMs / median);
    // At least one step down; near the budget at most three at once, far over it (half as much
    // again) all the way, since every frame until then is slow.
    const double floor = median > kBudgetMs * 1.5 ? 0.0 : static_cast<double>(scale_) - 3 * kStep;
    float next = quantise(std::max(wanted, floor));
    if (next >= scale_) next = quantise(scale_ - kStep);
    scale_ = next;
  } else if (scale_ < kMax) {
    const double up = scale_ + kStep;
    const double predicted = median * (up * up) / (static_cast<double>(scale_) * scale_);
    if (predicted < kBudgetMs * 0.85) scale_ = quantise(up);
  }
  return scale_;
}

}  // namespace qm
