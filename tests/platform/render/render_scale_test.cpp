#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/render/render_scale.h"
#include "platform/render/settings.h"

namespace qm {
namespace {

// Frames whose renderer cost is `fixedMs + pixelMs * scale²`, run for `seconds` at 60 a second.
float Settle(RenderScaleController& c, double fixedMs, double pixelMs, int frames, std::set<float>* seen = nullptr) {
  for (int i = 0; i < frames; ++i) {
    const double s = c.scale();
    c.Update(fixedMs + pixelMs * s * s);
    if (seen) seen->insert(c.scale());
  }
  return c.scale();
}

TEST(RenderScaleControllerTest, FollowsTheFrameCostWithinItsRangeWithoutFlicker) {
  struct Case {
    double fixedMs, pixelMs;
    float low, high;  // where the scale must settle
  } cases[] = {
      {2, 6, 1.0f, 1.0f},     // cheap: full resolution
      {2, 20, 0.65f, 0.8f},   // 22 ms at full scale: down to about 13 ms
      {2, 200, 0.5f, 0.5f},   // hopeless: the floor, never below
      {20, 5, 0.5f, 0.5f},    // the cost that does not scale cannot be won back
  };
  for (const Case& k : cases) {
    RenderScaleController c;
    Settle(c, k.fixedMs, k.pixelMs, 600);
    std::set<float> later;
    const float s = Settle(c, k.fixedMs, k.pixelMs, 600, &later);
    EXPECT_GE(s, k.low - 1e-4f) << k.pixelMs;
    EXPECT_LE(s, k.high + 1e-4f) << k.pixelMs;
    EXPECT_EQ(later.size(), 1u) << "a steady cost keeps one scale: " << k.pixelMs;
    const float steps = s / RenderScaleController::kStep;
    EXPECT_NEAR(steps, std::round(steps), 1e-3f);
  }
}

TEST(RenderScaleControllerTest, OneSlowFrameMovesNothingAndTheScaleComesBack) {
  RenderScaleController c;
  c.Update(500);  // a hitch among cheap frames
  EXPECT_EQ(Settle(c, 2, 6, 200), 1.0f);
  Settle(c, 2, 40, 300);
  EXPECT_LT(c.scale(), 0.7f);
  EXPECT_EQ(Settle(c, 2, 6, 1200), 1.0f) << "back to full once frames are cheap again";
}

TEST(RenderScaleControllerTest, FarOverBudgetItGetsThereInAFewDecisionsNotSeconds) {
  // A city on two cores: 42 ms a frame at full resolution, about 13 at 0.55.
  RenderScaleController c;
  Settle(c, 2, 40, 30);  // half a second
  EXPECT_LE(c.scale(), 0.6f);
  // Two hitches in one decision's frames (a load, an advert) move nothing.
  RenderScaleController d;
  d.Update(300);
  d.Update(300);
  EXPECT_EQ(Settle(d, 2, 6, 100), 1.0f);
}

TEST(RenderScaleSettingTest, ZeroIsAutomaticAndOtherValuesAreClamped) {
  const std::pair<float, float> cases[] = {{0, 0}, {-1, 0}, {NAN, 0}, {0.3f, 0.5f}, {0.75f, 0.75f}, {4, 1}};
  for (auto [in, out] : cases) {
    QualitySettings::SetRenderScale(in);
    EXPECT_EQ(QualitySettings::renderScale(), out) << in;
  }
  QualitySettings::Reset();
  EXPECT_EQ(QualitySettings::renderScale(), 0) << "automatic by default";
}

}  // namespace
}  // namespace qm
