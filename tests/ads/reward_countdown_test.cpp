// RewardCountdown: the daily reward across restarts, on an injected local clock.

#include <cstdint>
#include <string>

#include "ads/local_time.h"
#include "ads/reward_countdown.h"
#include "ads_fixture.h"

namespace Quillmoor::Ads::Testing {
namespace {

using Menu::DailyReward::RewardCountdown;
namespace LocalTime = Menu::DailyReward::LocalTime;

// Two clocks matter here: frames drive the ticking while a screen is open, and now is the wall
// clock that dates a save. Tests change now alone to stand for time spent with the app closed, or
// use Pass to move both together.
class RewardCountdownTest : public AdsTest {
 protected:
  RewardCountdownTest() {
    // The lambda reads the member at each call, so a change to now takes effect at once, with no
    // need to set the source again.
    LocalTime::SetSource([this] { return now; });
  }
  // The daily-reward screen as authored: a length, a label, "hh:mm:ss" and a ready text.
  RewardCountdown* Open(int hours, int minutes, int seconds, bool automatic = true, bool firstReady = false) {
    screen = qm::GameObject::Create("DailyReward");
    label = screen->AddComponent<TestLabel>();
    RewardCountdown* rc = screen->AddComponent<RewardCountdown>();
    rc->SetLength(hours, minutes, seconds);
    rc->SetAutomaticStart(automatic);
    rc->SetFirstRewardReady(firstReady);
    rc->SetLabel(label);
    rc->SetTimeFormat(R"(hh\:mm\:ss)");
    rc->SetReadyText("Claim!");
    // Added before the first frame, because a reward that is ready on opening raises the event
    // during that frame.
    rc->RewardReady.AddListener(this, [this] { ++readyRaised; });
    // Starts the countdown and takes its first tick, so a started countdown already stands one
    // second below its length when Open returns.
    Frame();
    return rc;
  }
  // The frame carries out the destruction, during which the countdown saves its keys. Tests that
  // read or delete those keys do so after this frame.
  void Close() {
    qm::Destroy(screen);
    Frame();
  }
  // Real seconds pass for the game and for the wall clock alike.
  void Pass(int seconds) {
    // Four quarter-second frames make a second, and the wall clock moves after the fourth.
    for (int i = 0; i < seconds * 4; ++i) {
      Frame();
      if (i % 4 == 3) ++now;
    }
  }

  std::int64_t now = LocalTime::FromCivil(2026, 12, 29, 23, 35, 40);
  qm::GameObject* screen = nullptr;
  TestLabel* label = nullptr;
  int readyRaised = 0;
};

TEST_F(RewardCountdownTest, FirstLaunchStartsTheFullLengthAndShowsItLessOneSecondAtOnce) {
  RewardCountdown* rc = Open(24, 0, 0);
  EXPECT_EQ(label->text, "23:59:59");
  EXPECT_FALSE(rc->IsRewardReady());
  Pass(1);
  EXPECT_EQ(label->text, "23:59:58");
}

TEST_F(RewardCountdownTest, TheFirstRewardIsReadyOnTheFirstDayAndOnlyUntilTheFirstClaim) {
  RewardCountdown* rc = Open(24, 0, 0, true, /*firstReady=*/true);
  EXPECT_TRUE(rc->IsRewardReady());
  EXPECT_EQ(label->text, "Claim!");
  EXPECT_EQ(readyRaised, 1);
  rc->ResetCountdown();
  EXPECT_FALSE(rc->IsRewardReady());
  EXPECT_EQ(qm::Prefs::GetInt("DailyRewardClaimed"), 1);
  // Killed before the countdown was saved: the keys are absent, yet this is no first day.
  qm::Destroy(screen);
  Frame();
  qm::Prefs::DeleteKey("LastSavedCountdown");
  qm::Prefs::DeleteKey("LastSavedTime");
  // DailyRewardClaimed is still set, so asking for a ready first reward has no effect and the full
  // length starts.
  rc = Open(24, 0, 0, true, true);
  EXPECT_FALSE(rc->IsRewardReady());
  EXPECT_EQ(label->text, "23:59:59");
  Close();
  // A countdown saved with time left is resumed as ever.
  rc = Open(24, 0, 0, true, true);
  EXPECT_FALSE(rc->IsRewardReady());
}

TEST_F(RewardCountdownTest, SavedWithAHundredSecondsLeftReopenedFortySecondsLaterShows59) {
  qm::Prefs::SetInt("LastSavedCountdown", 100);
  qm::Prefs::SetString("LastSavedTime", LocalTime::Format(now));
  now += 40;
  RewardCountdown* rc = Open(24, 0, 0);
  // 100 saved less 40 away leaves 60, and the tick taken on opening makes it 59.
  EXPECT_EQ(rc->remainingSeconds(), 59);
  EXPECT_EQ(label->text, "00:00:59");
  Pass(59);
  EXPECT_EQ(label->text, "00:00:00");
  EXPECT_FALSE(rc->IsRewardReady()) << "zero shows for one second";
  Pass(1);  // sixty seconds after opening
  EXPECT_TRUE(rc->IsRewardReady());
  EXPECT_EQ(label->text, "Claim!");
  EXPECT_EQ(readyRaised, 1);
}

TEST_F(RewardCountdownTest, ReopenedWhenTheTimeIsUpIsReadyAtOnce) {
  // The limit itself, one second past it and far past it: an elapsed time equal to the saved
  // remainder already counts as up.
  for (int later : {100, 101, 5000}) {
    qm::Prefs::SetInt("LastSavedCountdown", 100);
    qm::Prefs::SetString("LastSavedTime", LocalTime::Format(now - later));
    readyRaised = 0;
    RewardCountdown* rc = Open(24, 0, 0);
    EXPECT_TRUE(rc->IsRewardReady()) << later;
    EXPECT_EQ(label->text, "Claim!") << later;
    EXPECT_EQ(readyRaised, 1) << later;
    Close();
  }
}

TEST_F(RewardCountdownTest, MoreThanADayLeftShowsTheHoursPast24AndNeverMoreThanTheLength) {
  struct Case {
    int lengthHours;
    int savedLeft;
    std::int64_t remaining;  // after the tick taken at once
    const char* text;
  };
  // The first two rows save 86400 + 3180 + 18 = 89598 s. Under 48 hours that is kept and ticks to
  // 89597; under 24 hours it is cut to 86400 and ticks to 86399. The third row saves the largest
  // 32-bit int to show that the cut holds there too.
  const Case cases[] = {
      {48, 24 * 3600 + 53 * 60 + 18, 89597, "24:53:17"},  // not "00:53:17"
      {24, 24 * 3600 + 53 * 60 + 18, 86399, "23:59:59"},  // beyond the length: the full length
      {24, 2147483647, 86399, "23:59:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.savedLeft);
    // Hides the fixture's log so that each row sees only its own warnings; one left by an earlier
    // row would upset the check below.
    qm::LogCapture log;
    qm::Prefs::SetInt("LastSavedCountdown", c.savedLeft);
    qm::Prefs::SetString("LastSavedTime", LocalTime::Format(now));
    RewardCountdown* rc = Open(c.lengthHours, 0, 0);
    EXPECT_EQ(rc->remainingSeconds(), c.remaining);
    EXPECT_EQ(label->text, c.text);
    EXPECT_EQ(log.Contains(qm::LogLevel::Warning, "more than the countdown's"), c.lengthHours == 24);
    Close();
  }
}

TEST_F(RewardCountdownTest, TheStateSurvivesARestartThroughTheSavedKeys) {
  RewardCountdown* rc = Open(0, 2, 0);
  Pass(30);
  EXPECT_EQ(rc->remainingSeconds(), 89);  // 120 less the tick at once, less 30 more
  Close();
  EXPECT_EQ(qm::Prefs::GetInt("LastSavedCountdown"), 89);
  EXPECT_EQ(qm::Prefs::GetString("LastSavedTime"), "2026-12-29 23:36:10");
  now += 50;  // the app is closed for 50 s
  // 89 saved less 50 away is 39, and the opening tick leaves 38.
  Open(0, 2, 0);
  EXPECT_EQ(label->text, "00:00:38");
}

TEST_F(RewardCountdownTest, ANeverStartedOrFinishedCountdownSavesZero) {
  Open(0, 0, 10, /*automatic=*/false);
  EXPECT_EQ(label->text, "");
  Close();
  // The default of -1 tells a saved zero from a key that was never written.
  EXPECT_EQ(qm::Prefs::GetInt("LastSavedCountdown", -1), 0);
  readyRaised = 0;
  Open(0, 0, 10);
  EXPECT_EQ(readyRaised, 1) << "a saved zero is ready at once";
}

TEST_F(RewardCountdownTest, ClaimForgetsTheKeysAndRestartsOneCountdown) {
  qm::Prefs::SetInt("LastSavedCountdown", 0);
  qm::Prefs::SetString("LastSavedTime", LocalTime::Format(now));
  RewardCountdown* rc = Open(0, 0, 10);
  ASSERT_TRUE(rc->IsRewardReady());
  rc->ResetCountdown();
  EXPECT_FALSE(rc->IsRewardReady());
  EXPECT_FALSE(qm::Prefs::HasKey("LastSavedCountdown"));
  EXPECT_FALSE(qm::Prefs::HasKey("LastSavedTime"));
  EXPECT_EQ(label->text, "00:00:09");
  Pass(2);
  // By now 7 s are left. The claim goes back to 10 and ticks to 9, so three seconds later 6
  // remain; two countdowns running side by side would have taken off twice as much.
  rc->ResetCountdown();  // a second claim while counting starts over, not a second countdown
  Pass(3);
  EXPECT_EQ(rc->remainingSeconds(), 6);
  // Six seconds bring the 6 down to zero and the seventh makes the reward ready.
  Pass(7);
  EXPECT_TRUE(rc->IsRewardReady());
  EXPECT_EQ(readyRaised, 2);  // once on opening, once at the end of the claimed countdown
}

TEST_F(RewardCountdownTest, AnUnreadableSavedTimeIsLoggedAndRestartsTheFullCountdown) {
  // Some entries have the wrong shape, others the right shape with an impossible value, such as 30
  // February or hour 24. Both kinds must be refused.
  for (const char* text : {"12/29/2026 11:35:40 PM", "", "2026-02-30 10:00:00", "2026-12-29T23:35:40",
                           "2026-12-29 24:00:00", "not a time"}) {
    qm::Prefs::SetInt("LastSavedCountdown", 30);
    qm::Prefs::SetString("LastSavedTime", text);
    // Otherwise the warning from the previous text would satisfy the check for this one.
    log.Clear();
    RewardCountdown* rc = Open(0, 5, 0);
    EXPECT_TRUE(log.Contains(qm::LogLevel::Warning, "cannot be read")) << text;
    EXPECT_EQ(rc->remainingSeconds(), 299) << text;
    EXPECT_FALSE(rc->IsRewardReady()) << text;
    Close();
    std::int64_t saved = 0;
    EXPECT_TRUE(LocalTime::Parse(qm::Prefs::GetString("LastSavedTime"), saved)) << "the next save is readable";
  }
}

TEST(LocalTimeText, WritesAndReadsTheUnambiguousForm) {
  struct Case {
    int y, mo, d, h, mi, s;
    const char* text;
  };
  // Covers a leap day, a moment before 1970 and fields that need leading zeros.
  for (Case c : {Case{2026, 12, 29, 23, 35, 40, "2026-12-29 23:35:40"}, Case{2024, 2, 29, 0, 0, 0, "2024-02-29 00:00:00"},
                 Case{1969, 12, 31, 23, 59, 59, "1969-12-31 23:59:59"}, Case{2000, 1, 1, 9, 5, 3, "2000-01-01 09:05:03"}}) {
    const std::int64_t t = LocalTime::FromCivil(c.y, c.mo, c.d, c.h, c.mi, c.s);
    EXPECT_EQ(LocalTime::Format(t), c.text);
    std::int64_t back = 0;
    ASSERT_TRUE(LocalTime::Parse(c.text, back)) << c.text;
    EXPECT_EQ(back, t) << c.text;
  }
  // Across a day and a year end the difference is the wall-clock time between.
  std::int64_t a = 0, b = 0;
  ASSERT_TRUE(LocalTime::Parse("2026-12-31 23:59:50", a));
  ASSERT_TRUE(LocalTime::Parse("2027-01-01 00:00:30", b));
  EXPECT_EQ(b - a, 40);
  // A marker value: a failed Parse must leave its output alone, which the last check confirms
  // after all four refusals.
  std::int64_t untouched = 7;
  // In turn: 29 February in a common year, a one-digit second, a trailing space, and a sign where
  // a digit belongs, which a lenient number reader would accept.
  EXPECT_FALSE(LocalTime::Parse("2023-02-29 00:00:00", untouched));
  EXPECT_FALSE(LocalTime::Parse("2026-12-29 23:35:4", untouched));
  EXPECT_FALSE(LocalTime::Parse("2026-12-29 23:35:40 ", untouched));
  EXPECT_FALSE(LocalTime::Parse("+026-12-29 23:35:40", untouched));
  EXPECT_EQ(untouched, 7);
}

TEST_F(RewardCountdownTest, TicksOnRealTimeWhileTheGameIsPaused) {
  qm::Time::SetTimeScale(0.0f);
  RewardCountdown* rc = Open(0, 0, 3);
  EXPECT_EQ(label->text, "00:00:02");
  Pass(1);
  EXPECT_EQ(label->text, "00:00:01");
  Pass(2);
  EXPECT_TRUE(rc->IsRewardReady());
  // The time scale is static, so it is put back for the tests that follow.
  qm::Time::SetTimeScale(1.0f);
}

}  // namespace
}  // namespace Quillmoor::Ads::Testing
