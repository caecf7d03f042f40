// The run's cap on interstitials: its rules one by one, and a half-hour session at the shipped
// figures over the real controller and network.

#include <string>

#include "ads/interstitial_cap.h"
#include "ads_fixture.h"

namespace Quillmoor::Ads::Testing {
namespace {

qm::AdSettings Shipped() {
  qm::AdSettings s;
  std::string error;
  EXPECT_TRUE(qm::LoadAdSettingsFile(std::string(QM_CONTENT_DIR) + "/config/ads.json", s, error)) << error;
  return s;
}

TEST(InterstitialCap, ShipsAtTwoMinutesAfterAWinAndNeverDuringPlay) {
  const qm::AdSettings s = Shipped();
  EXPECT_EQ(s.interstitial_min_gap, 120.0f);
  EXPECT_TRUE(s.interstitial_after_first_win);
  EXPECT_FALSE(s.interstitial_during_play);
}

TEST(InterstitialCap, EachRuleHoldsBackAndSaysWhy) {
  const qm::AdSettings s = Shipped();
  struct Case {
    const char* name;
    bool won, playing;
    double closedAt, now;  // closedAt < 0: none shown yet
    bool allowed;
    const char* why;
  };
  const Case cases[] = {
      {"before the first win", false, false, -1, 500, false, "no level won"},
      {"after a win, none shown yet", true, false, -1, 0.5, true, ""},
      {"while a level is driven", true, true, -1, 500, false, "being driven"},
      {"just inside the gap", true, false, 100, 219.75, false, "too recently"},
      {"the gap has passed", true, false, 100, 220, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InterstitialCap cap;
    if (c.won) cap.NoteLevelWon();
    cap.SetPlaying(c.playing);
    if (c.closedAt >= 0) cap.NoteClosed(c.closedAt);
    std::string why;
    EXPECT_EQ(cap.Allows(s, c.now, &why), c.allowed);
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }

  // Each rule can be switched off on its own.
  qm::AdSettings off = s;
  off.interstitial_after_first_win = false;
  off.interstitial_during_play = true;
  off.interstitial_min_gap = 0;
  InterstitialCap cap;
  cap.SetPlaying(true);
  cap.NoteClosed(10);
  EXPECT_TRUE(cap.Allows(off, 10));
}

class InterstitialCapSession : public AdsTest {};

// A keen player for half an hour: a 40-second level, then the result and a switch back to the
// menu, a minute in the menu with its ad break asking every 5 seconds, and round again; the
// levels themselves ask on every frame as a badly placed trigger would. The scheduler beneath
// would show one on nearly every ask; the cap lets through at most one per two minutes, only
// once a level has been won, and never inside a level.
TEST_F(InterstitialCapSession, HalfAnHourAtTheShippedFiguresShowsAtMostFifteen) {
  qm::AdSettings s = Shipped();
  s.fill = 1;
  s.latency = 0.5f;
  s.length = 5;
  InstallNetwork(s);
  MakeAdObject(true, true);
  Frame();
  InterstitialCap& cap = InterstitialCap::Current();

  int shownWhilePlaying = 0;
  int asks = 0;
  auto ask = [&] {
    ++asks;
    ads->TryShowInterstitial();
  };
  // Before any win the menu's asks show nothing.
  for (int i = 0; i < 12; ++i) {
    Run(5);
    ask();
  }
  EXPECT_EQ(cap.shown(), 0);

  const double end = qm::Time::realtimeAsDouble() + 30 * 60;
  while (qm::Time::realtimeAsDouble() < end) {
    cap.SetPlaying(true);
    const int before = cap.shown();
    for (int i = 0; i < 160; ++i) {  // 40 s of driving
      Frame();
      ask();
    }
    shownWhilePlaying += cap.shown() - before;
    cap.NoteLevelWon();
    cap.SetPlaying(false);
    ask();  // the switch back to the menu
    for (int i = 0; i < 12; ++i) {
      Run(5);
      ask();
    }
  }
  EXPECT_EQ(shownWhilePlaying, 0);
  EXPECT_LE(cap.shown(), 15);
  // Not a cap that simply shows nothing: after a win, a two-minute gap does let adverts through.
  EXPECT_GE(cap.shown(), 10) << asks << " asks";
  EXPECT_EQ(log.Count("Show Interstitial"), cap.shown());
}

}  // namespace
}  // namespace Quillmoor::Ads::Testing
