#include "platform/render/render_scale.h"

#include <algorithm>
#include <cmath>

namespace qm {

float RenderScaleController::Update(double renderMs) {
  sumMs_ += renderMs;
  if (++frames_ < kFramesPerDecision) return scale_;
  const double mean = sumMs_ / frames_;
  sumMs_ = 0;
  frames_ = 0;
  // Model: the cost is proportional to the pixels, scale squared. That overstates what a lower
  // scale saves (the interface and the game do not shrink), so the steps are kept small and
  // the next decision corrects them.
  const auto quantise = [](double s) {
    return std::clamp(static_cast<float>(std::round(s / kStep) * kStep), kMin, kMax);
  };
  if (mean > kBudgetMs * 1.1) {
    const double wanted = scale_ * std::sqrt(kBudgetMs / mean);
    // At least one step down, at most three at once.
    float next = quantise(std::max(wanted, static_cast<double>(scale_) - 3 * kStep));
    if (next >= scale_) next = quantise(scale_ - kStep);
    scale_ = next;
  } else if (scale_ < kMax) {
    const double up = scale_ + kStep;
    const double predicted = mean * (up * up) / (static_cast<double>(scale_) * scale_);
    if (predicted < kBudgetMs * 0.85) scale_ = quantise(up);
  }
  return scale_;
}

}  // namespace qm
