// AdBreak: the menu's repeating countdown with its warning panel and interstitial attempts.

#include <string>
#include <vector>

#include "ads/ad_break.h"
#include "ads_fixture.h"

namespace Quillmoor::Ads::Testing {
namespace {

using Menu::DailyReward::AdBreak;

class AdBreakTest : public AdsTest {
 protected:
  AdBreak* Place(int interval, int warnFrom, float initialDelay) {
    panel = qm::GameObject::Create("AdWarnPanel");
    label = panel->AddComponent<TestLabel>();
    panel->SetActive(false);
    AdBreak* b = qm::GameObject::Create("AdBreak")->AddComponent<AdBreak>();
    AdBreak::Settings s;
    s.adInitializator = ads;
    s.secondsToDisplayAdWarn = warnFrom;
    s.adWarnText = label;
    s.adWarnTemplate = "Ad in {0}";
    s.adWarnPanel = panel;
    s.initialDelay = initialDelay;
    s.secondsInterval = interval;
    b->Configure(s);
    return b;
  }
  // "-" while the panel is hidden, else its text.
  std::string Panel() const { return panel->activeSelf() ? label->text : "-"; }

  qm::GameObject* panel = nullptr;
  TestLabel* label = nullptr;
};

TEST_F(AdBreakTest, WarnsDuringTheLastSecondsThenAttemptsAnInterstitialAndCyclesAtOnce) {
  InstallNetwork();
  MakeAdObject(true, true);
  AdBreak* b = Place(30, 5, 2);
  Frame();  // starts at 0.25 s; the first cycle begins at 2.25 s, its attempt is due at 32.25 s
  EXPECT_EQ(Panel(), "-");
  Run(26.75);  // 27.0 s: six seconds left
  EXPECT_EQ(Panel(), "-");
  std::vector<std::string> seen;
  for (int i = 0; i < 6; ++i) {
    Run(1);
    seen.push_back(Panel());
  }
  const std::vector<std::string> want{"Ad in 5", "Ad in 4", "Ad in 3", "Ad in 2", "Ad in 1", "Ad in 0"};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(b->attempts(), 1);
  EXPECT_EQ(net->Overlay().fullScreen.kind, qm::AdKind::Interstitial) << "the interval had passed, one was ready";
  // The panel keeps showing 0 until the next cycle's first tick, a real second after the
  // attempt; the advert pauses the game meanwhile, so the tick comes in the first frame after it.
  int frames = 0;
  for (; frames < 40 && Panel() == "Ad in 0"; ++frames) Frame();
  EXPECT_EQ(Panel(), "-");
  EXPECT_EQ(net->Overlay().fullScreen.kind, qm::AdKind::None);
  EXPECT_GE(qm::Time::realtimeAsDouble(), 33.25);
  Run(30);  // the next cycle ended 30 real seconds after the first
  EXPECT_EQ(b->attempts(), 2);
  EXPECT_EQ(log.Count("Show Interstitial"), 2);
}

TEST_F(AdBreakTest, AnAttemptWithoutAnAdvertStillStartsTheNextCycle) {
  qm::AdSettings s = TestSettings();
  s.fill = 0;
  InstallNetwork(s);
  MakeAdObject(true, true);
  AdBreak* b = Place(3, 5, 0);
  Frame();
  EXPECT_EQ(Panel(), "Ad in 3") << "shown at once when the cycle is within the warning";
  Run(10);
  EXPECT_EQ(b->attempts(), 3);
  EXPECT_FALSE(log.Contains("Show Interstitial"));
  EXPECT_EQ(g_sceneActivations, 3) << "each attempt without an advert lets a pending scene through";
}

TEST_F(AdBreakTest, ACycleOfNoLengthIsRefusedInsteadOfLoopingForever) {
  InstallNetwork();
  MakeAdObject(true, true);
  AdBreak* b = Place(0, 5, 1);
  Run(3);
  EXPECT_EQ(b->attempts(), 0);
  EXPECT_TRUE(log.Contains(qm::LogLevel::Warning, "_secondsInterval is 0"));
}

TEST_F(AdBreakTest, TheFirstDelayRunsOnRealTimeWhileTheGameIsPaused) {
  AdBreak* b = Place(1, 0, 3);
  qm::Time::SetTimeScale(0.0f);
  Frame();  // starts at 0.25 s; the first cycle begins at 3.25 s, its attempt is due at 4.25 s
  Run(3.75);
  EXPECT_EQ(b->attempts(), 0);
  Run(0.5);
  EXPECT_EQ(b->attempts(), 1) << "the delay and the cycle count real seconds";
  qm::Time::SetTimeScale(1.0f);
}

}  // namespace
}  // namespace Quillmoor::Ads::Testing
