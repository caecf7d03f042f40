// BannerClearance: a menu window moves out from under the banner strip, shrinking only when
// the free band is too short, and stands as laid out again once the strip is gone.

#include <ostream>
#include <string>

#include "ads/banner_clearance.h"
#include "ads_fixture.h"
#include "platform/core/gameobject.h"
#include "platform/core/transform.h"
#include "platform/render/settings.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace Quillmoor::Ads::Testing {
namespace {

struct Screen {
  int width, height;
  bool shrinks;  // a landscape phone has too short a band for the whole window
};
// gtest finds this by argument-dependent lookup, so a failing parameter prints as 780x360 and not
// as raw bytes.
void PrintTo(const Screen& s, std::ostream* os) { *os << s.width << "x" << s.height; }

class BannerClearanceTest : public AdsTest, public ::testing::WithParamInterface<Screen> {
 protected:
  // The screen size is static state and would otherwise carry over into whichever test runs next.
  ~BannerClearanceTest() override { qm::Screen::Reset(); }
  // The garage's canvas and its levels window (1040 x 560 canvas units, centred).
  qm::RectTransform* MakeWindow(int width, int height) {
    qm::Screen::SetCurrentSize(width, height);
    qm::GameObject* canvasObject = qm::GameObject::Create("Canvas");
    auto* canvas = canvasObject->AddComponent<qm::Canvas>();
    canvas->scaleMode = qm::CanvasScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = {1280, 720};
    canvas->matchWidthOrHeight = 0.5f;
    canvasObject->AddComponent<qm::RectTransform>()->StretchToParent();
    qm::GameObject* window = qm::GameObject::Create("levelsPanel");
    window->transform()->SetParent(canvasObject->transform(), false);
    auto* rt = window->AddComponent<qm::RectTransform>();
    rt->sizeDelta = {1040, 560};
    clearance = window->AddComponent<BannerClearance>();
    return rt;
  }
  BannerClearance* clearance = nullptr;
};

TEST_P(BannerClearanceTest, AWindowFitsUnderTheStripAndComesBackWhenItGoes) {
  const Screen s = GetParam();
  qm::RectTransform* rt = MakeWindow(s.width, s.height);
  // Measured before any banner exists; both the overlap check and the final return to place
  // compare with it.
  const qm::Rect laidOut = rt->screenRect();
  InstallNetwork();
  MakeAdObject(true, false);
  // Four frames, enough for the 0.5 s latency in TestSettings to pass and the banner to show.
  Run(1);
  ASSERT_TRUE(net->Banner().visible);
  const qm::Rect strip = qm::BannerScreenRect(net->Banner(), s.width, s.height);
  // Without a real overlap the checks below could pass with a window that never moved.
  ASSERT_GT(laidOut.yMax(), strip.yMin()) << "the layout alone would put the window under the strip";
  Frame();
  const qm::Rect fitted = rt->screenRect();
  // Screen y grows upwards, so the strip's yMin is its lower edge and the window's top has to stay
  // at or below it. Half a pixel is left for rounding.
  EXPECT_LE(fitted.yMax(), strip.yMin() + 0.5f);
  EXPECT_GE(fitted.yMin(), -0.5f);
  EXPECT_NEAR(fitted.center().x, laidOut.center().x, 0.5f);
  EXPECT_EQ(clearance->appliedScale() < 1.0f, s.shrinks);
  if (!s.shrinks) {
    EXPECT_NEAR(fitted.height, laidOut.height, 0.5f);
  }
  // A second frame with the banner unchanged: a shift computed from the already moved window, not
  // from its layout, would add up and show here.
  Frame();
  EXPECT_NEAR(rt->screenRect().yMax(), fitted.yMax(), 0.01f) << "steady from frame to frame";

  controller->HideBanner();
  Frame();
  const qm::Rect back = rt->screenRect();
  EXPECT_NEAR(back.yMin(), laidOut.yMin(), 0.01f);
  EXPECT_NEAR(back.height, laidOut.height, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Screens, BannerClearanceTest,
                         ::testing::Values(Screen{1280, 720, false}, Screen{780, 360, true}, Screen{2340, 1080, true}),
                         [](const auto& info) {
                           // gtest allows only letters, digits and underscores in these names,
                           // which is why the sizes are joined by an x.
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace Quillmoor::Ads::Testing
