// The failed panel's statistics: which one is painted red, what the time shows, and the
// next-level button.

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/store/store.h"
#include "ui/level_result.h"

namespace Quillmoor::Game {
namespace {

// Colours are compared exactly, so this must equal the panel's own red in every channel.
const qm::Color kRed{1, 0, 0, 1};
// The starting colour of every label and frame, so a part the panel leaves alone cannot pass for
// red.
const qm::Color kGrey{0.8f, 0.8f, 0.8f, 1};

class FailedPanelTest : public ::testing::Test {
 protected:
  // Prefs is global; pointing it at this fixture's store gives each test empty settings of its
  // own.
  FailedPanelTest() { qm::Prefs::Install(&store); }
  // This body runs before the members are destroyed, so Prefs lets go of the store while it still
  // exists.
  ~FailedPanelTest() override { qm::Prefs::Install(nullptr); }

  qm::Text* MakeText(const char* name, const char* text = "") {
    auto* t = qm::GameObject::Create(name)->AddComponent<qm::Text>();
    t->text = text;
    t->color = kGrey;
    return t;
  }
  qm::Image* MakeFrame(const char* name) {
    auto* i = qm::GameObject::Create(name)->AddComponent<qm::Image>();
    i->color = kGrey;
    return i;
  }
  // The panel, hidden; `touches` is what its touch label shows when it is first shown.
  FailedLevelStatsPopUp* Panel(const char* touches) {
    qm::GameObject* go = qm::GameObject::Create("FailedPanel");
    // Switched off before the component is added, so the panel is not shown until its fields are
    // set and a test has had the chance to call Prepare.
    go->SetActive(false);
    auto* p = go->AddComponent<FailedLevelStatsPopUp>();
    // The dashes match no expected time, so a panel that never wrote its time would fail the
    // comparison.
    p->_timeText = MakeText("Time", "--");
    p->_timeRelatedText = {MakeText("TimeCaption")};
    p->_timeFrame = MakeFrame("TimeFrame");
    p->_touchText = MakeText("Touches", touches);
    p->_touchRelatedText = {MakeText("TouchCaption")};
    p->_touchFrame = MakeFrame("TouchFrame");
    p->_reasonText = MakeText("Reason");
    return p;
  }
  void Show(FailedLevelStatsPopUp* p) {
    p->gameObject()->SetActive(true);
    // The step gives the panel a frame to fill itself in before a test reads it.
    world.Step(0.02);
  }
  // Needs both the caption and the frame in red; a panel with only one of them painted counts as
  // not red.
  static bool TimeRed(const FailedLevelStatsPopUp* p) {
    return p->_timeRelatedText[0]->color == kRed && p->_timeFrame->color == kRed;
  }
  static bool TouchRed(const FailedLevelStatsPopUp* p) {
    return p->_touchRelatedText[0]->color == kRed && p->_touchFrame->color == kRed;
  }

  // Declared before the world, so it is destroyed after it and outlives the world's objects.
  qm::MemoryStore store;
  qm::World world;
};

// Without Prepare the panel works from its touch label: 3 means lost on touches, 2 means lost on
// time. The best time is stored per level, with the level number at the end of the key; 2 minutes
// and 7.6 seconds read "02:07", the fraction being dropped.
TEST_F(FailedPanelTest, TheTouchCountOnThePanelTellsTimeFromTouches) {
  store.SetInt("LevelID", 4);
  store.SetFloat("Minutes4", 2.0f);
  store.SetFloat("Seconds4", 7.6f);
  const struct { const char* touches; int level; bool timeRed, touchRed; const char* time; } cases[] = {
      {"2", 4, true, false, "00:00"},  // lost on time
      {"3", 4, false, true, "02:07"},  // lost on touches: the level's best time
      {"3", 5, false, true, "--:--"},  // a level never finished: no best time yet
      {"oops", 4, true, false, "00:00"},  // unreadable: counted as 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.touches);
    store.SetInt("LevelID", c.level);
    // A new panel for each row, since a panel fills itself only the first time it is shown.
    FailedLevelStatsPopUp* p = Panel(c.touches);
    Show(p);
    EXPECT_EQ(TimeRed(p), c.timeRed);
    EXPECT_EQ(TouchRed(p), c.touchRed);
    EXPECT_EQ(p->_timeText->text, c.time);
  }
}

// A reason given through Prepare outranks the count. In the first row three touches would mean a
// loss on touches if the label decided, yet the time is painted red.
TEST_F(FailedPanelTest, TheRefereesReasonDecidesAndTheCountIsItsCopy) {
  const struct { LevelLoss reason; int touches; bool timeRed, touchRed; } cases[] = {
      {LevelLoss::Time, 3, true, false},  // the countdown ran out after three touches
      {LevelLoss::Touches, 4, false, true},
      {LevelLoss::DeathZone, 1, false, false},
  };
  for (const auto& c : cases) {
    FailedLevelStatsPopUp* p = Panel("0");
    p->Prepare(c.reason, c.touches);
    // Checked before Show: Prepare writes the label at once, while the panel is still hidden.
    EXPECT_EQ(p->_touchText->text, std::to_string(c.touches));
    Show(p);
    EXPECT_EQ(p->touches(), c.touches);
    EXPECT_EQ(TimeRed(p), c.timeRed);
    EXPECT_EQ(TouchRed(p), c.touchRed);
    const std::string& want = c.reason == LevelLoss::Time      ? p->_timeReason
                              : c.reason == LevelLoss::Touches ? p->_touchReason
                                                               : p->_deathZoneReason;
    EXPECT_EQ(p->_reasonText->text, want);
  }
}

TEST_F(FailedPanelTest, ALevelWithoutCountdownShowsNoTimeAtAll) {
  FailedLevelStatsPopUp* p = Panel("4");
  // With false as the third argument the time's label, frame and caption are switched off, while
  // the touches are still judged and painted.
  p->Prepare(LevelLoss::Touches, 4, false);
  Show(p);
  EXPECT_FALSE(p->_timeText->gameObject()->activeSelf());
  EXPECT_FALSE(p->_timeFrame->gameObject()->activeSelf());
  EXPECT_FALSE(p->_timeRelatedText[0]->gameObject()->activeSelf());
  EXPECT_TRUE(TouchRed(p));
}

// Seconds are cut, not rounded, so 59.99 gives 59 and never 60. Negative values show as zero, and
// minutes may grow beyond two digits.
TEST(ClockText, OneFormatForEveryTime) {
  const struct { float m, s; const char* text; } cases[] = {
      {0, 0, "00:00"}, {0, 5.9f, "00:05"}, {1, 5, "01:05"}, {12, 59.99f, "12:59"}, {-1, -3, "00:00"}, {100, 0, "100:00"}};
  for (const auto& c : cases) EXPECT_EQ(ClockText(c.m, c.s), c.text) << c.m << " " << c.s;
}

TEST_F(FailedPanelTest, ThePanelIsFilledOnceWhenFirstShown) {
  FailedLevelStatsPopUp* p = Panel("2");
  Show(p);
  p->gameObject()->SetActive(false);
  // Both labels are changed behind the panel's back: a second filling would read 5 touches and
  // overwrite the dashes.
  p->_touchText->text = "5";
  p->_timeText->text = "--";
  Show(p);
  EXPECT_EQ(p->_timeText->text, "--") << "not refreshed";
  EXPECT_EQ(p->touches(), 2);
}

TEST_F(FailedPanelTest, NextLevelAdvancesTheStoredIndex) {
  auto* next = qm::GameObject::Create("NextLevel")->AddComponent<NextLevelButton>();
  next->IncreaseLevelIndex();
  EXPECT_EQ(store.GetInt("LevelID"), 1) << "from level 0 (no key) to level 1";
  // Changed in the store, not through the button: the result 5 shows that each increase reads the
  // stored index afresh, where a remembered 1 would have given 2.
  store.SetInt("LevelID", 4);
  next->IncreaseLevelIndex();
  EXPECT_EQ(store.GetInt("LevelID"), 5);
}

}  // namespace
}  // namespace Quillmoor::Game
