// The referee's rules: the six bay volumes and the one-frame check before a win, stars, coins
// and counters per collision count, the best time, the level countdown and its single loss,
// and the finish panel's actions.

#include <gtest/gtest.h>

#include "game/keys.h"
#include "level/parking.h"
#include "level_fixture.h"

namespace Quillmoor::testing {
namespace {

using Keys::Get;

// Most tests set the referee's volume flags directly instead of driving a car, run frames, and
// read the outcome from the referee, its panels and the store. A win takes two frames: the first
// sees all flags set and marks the car parked, the second checks again and scores. The countdown
// can end the same attempt as a loss, so the tests also cover the two meeting in one frame. The
// trigger components that set the flags in play are tested apart, by calling their callbacks with
// chosen colliders. Where a test runs several cases, Restart begins a new attempt before each, and
// the fields of that attempt are set only afterwards.
class ParkingTest : public LevelWorld {
 protected:
  void SetUp() override {
    MakeLevel();
    Frame();  // Start
  }
  // Parks for one frame, then one more frame for the pending check.
  void ParkAndScore() {
    SetFlags(true, true, true);
    Frame();
    Frame();
  }
};

TEST_F(ParkingTest, FiveOfTheSixVolumesNeverWinAndTheBayStaysWhite) {
  // Exactly one volume missing each time: every one of the six is needed.
  const struct {
    const char* missing;
    // A pointer to member lets one loop clear a different flag on each pass.
    bool ParkingManager::*flag;
  } fiveOfSix[] = {{"corner 1", &ParkingManager::t0}, {"corner 2", &ParkingManager::t1},
                   {"corner 3", &ParkingManager::t2}, {"corner 4", &ParkingManager::t3},
                   {"front", &ParkingManager::tFront}, {"back", &ParkingManager::tBack}};
  for (const auto& c : fiveOfSix) {
    SCOPED_TRACE(c.missing);
    // Sets all the flags again, which also restores the one cleared on the last pass. No frame
    // runs until the next flag is cleared, so the referee never sees a full bay.
    SetFlags(true, true, true);
    pm->*c.flag = false;
    // A whole second is far longer than the one-frame check, so a delayed win would show up too.
    Run(1.0);
    EXPECT_FALSE(pm->isFinish);
    EXPECT_FALSE(pm->FinisheD);
    EXPECT_EQ(BayColour(), qm::Color(1, 1, 1, 1));
  }
  EXPECT_FALSE(pm->FinishMenu->activeSelf());
  // No LevelID is stored, so the level counts as 0 and its keys end in 0.
  EXPECT_FALSE(store.HasKey("Completed0"));
}

TEST_F(ParkingTest, AllSixTintTheBayGreenAndWinOneFrameLater) {
  // An index other than 0 shows that the result goes under the current level's own key,
  // Completed2.
  store.SetInt("LevelID", 2);
  SetFlags(true, true, true);
  Frame();
  EXPECT_TRUE(pm->isFinish);
  EXPECT_EQ(BayColour(), qm::Color(0, 1, 0, 1));
  EXPECT_TRUE(pm->TimerCountMen->activeSelf()) << "the parked display shows while parked";
  EXPECT_FALSE(pm->FinisheD) << "scored only in the next frame";
  Frame();
  EXPECT_TRUE(pm->FinisheD);
  EXPECT_TRUE(pm->FinishMenu->activeSelf());
  EXPECT_FALSE(pm->TimerCountMen->activeSelf());
  EXPECT_FALSE(controller->activeSelf()) << "the controls are hidden";
  EXPECT_TRUE(body->isKinematic) << "the car stops dead";
  EXPECT_EQ(store.GetInt("Completed2"), 1);
  EXPECT_EQ(store.GetInt("TotalPassed"), 1);
  // The flags stay set for this whole second, so a referee that scored again while parked would
  // raise the totals above one win and 3 coins.
  Run(1.0);
  EXPECT_EQ(store.GetInt("TotalPassed"), 1) << "one win however many checks were pending";
  EXPECT_EQ(store.GetInt("Coins"), 3);
}

TEST_F(ParkingTest, LeavingTheBayInTheNextFrameScoresNothing) {
  SetFlags(true, true, true);
  Frame();
  // Dropped between the two frames: the pending check has to read the flags again and not rely on
  // what the first frame saw.
  pm->tBack = false;
  Frame();
  EXPECT_FALSE(pm->FinisheD);
  EXPECT_EQ(BayColour(), qm::Color(1, 1, 1, 1));
  EXPECT_FALSE(pm->TimerCountMen->activeSelf());
  EXPECT_FALSE(store.HasKey("Completed0"));
}

TEST_F(ParkingTest, StarsCoinsAndSoundFollowTheCollisionCount) {
  struct Case {
    int collisions, storedBefore, star, coins;
    const char* starDisplay;
    const char* clip;
  };
  // Coins match the stars earned: 3, 2 and 1, then none from three collisions on the last row.
  // That row stores 2 stars beforehand and still expects 2, which shows that the old value is left
  // alone.
  const Case cases[] = {{0, 0, 3, 3, "Stars3", "win"},
                        {1, 0, 2, 2, "Stars2", "win"},
                        {2, 3, 1, 1, "Stars1", "win"},  // the latest win counts, not the best
                        {3, 2, 2, 0, nullptr, "lose"}};  // no star written, still completed
  for (const Case& c : cases) {
    SCOPED_TRACE("collisions " + std::to_string(c.collisions));
    Restart();
    if (c.storedBefore) store.SetInt("Star0", c.storedBefore);
    // Starting at 10 shows that coins are added and not overwritten: a clean win gives 13. LevelXP
    // starts absent, so it holds just this win's coins.
    store.SetInt("Coins", 10);
    pm->CollisionCount = c.collisions;
    ParkAndScore();
    ASSERT_TRUE(pm->FinisheD);
    EXPECT_EQ(store.GetInt("Star0"), c.star);
    EXPECT_EQ(store.GetInt("Coins"), 10 + c.coins);
    EXPECT_EQ(store.GetInt("LevelXP"), c.coins);
    EXPECT_EQ(store.GetInt("Completed0"), 1);
    EXPECT_EQ(store.GetInt("TotalPassed"), 1);
    // At most one star display may be found. With three collisions starDisplay is null, so none
    // may be.
    for (const char* s : {"Stars1", "Stars2", "Stars3"})
      EXPECT_EQ(qm::GameObject::Find(s) != nullptr, c.starDisplay && std::string(s) == c.starDisplay) << s;
    ASSERT_TRUE(pm->As);
    EXPECT_EQ(pm->As->clip.path, c.clip);
    // One collision is the case where the text needs the singular "touch".
    if (c.collisions == 1) {
      EXPECT_EQ(pm->FinishScoreText->text, "1 touch   +2 coins");
    }
  }
}

TEST_F(ParkingTest, WinningTheHighestUnlockedLevelUnlocksTheNextOnce) {
  // LevelID counts from zero and LevelNum from one, so index 4 is the fifth level and the highest
  // of 5 unlocked. Winning it raises LevelNum to 6.
  store.SetInt("LevelID", 4);
  store.SetInt("LevelNum", 5);
  ParkAndScore();
  EXPECT_EQ(store.GetInt("LevelNum"), 6);
  EXPECT_EQ(store.GetInt("PassedLevels"), 1);

  // The store is kept, so LevelNum is still 6 and index 4 is no longer the highest unlocked level.
  // The second win adds to TotalPassed only.
  Restart(/*clearStore=*/false);  // a new attempt at the same level
  ParkAndScore();
  EXPECT_EQ(store.GetInt("LevelNum"), 6) << "a second win of the same level";
  EXPECT_EQ(store.GetInt("PassedLevels"), 1);
  EXPECT_EQ(store.GetInt("TotalPassed"), 2);
}

// With nothing stored the level is index 0 and one level counts as unlocked, so the first win
// already moves LevelNum to 2.
TEST_F(ParkingTest, AFirstWinOfTheFirstLevelOnAFreshStoreUnlocksLevelTwo) {
  ParkAndScore();
  EXPECT_EQ(store.GetInt("LevelNum"), 2);
  EXPECT_EQ(store.GetInt("PassedLevels"), 1);
}

TEST_F(ParkingTest, TheBestTimeIsReplacedOnlyByMoreTimeLeft) {
  struct Case {
    float storedMinutes, storedSeconds, minutes, seconds;
    float wantMinutes, wantSeconds;
    const char* best;
  };
  // Minutes are compared before seconds. 2:05 beats 1:40 although 5 is less than 40, and 1:50 does
  // not beat 2:05 although 50 is more than 5. The text drops fractions, so 35.5 seconds show as
  // 35.
  const Case cases[] = {
      {0, 0, 0, 59, 0, 59, "Best time left : 00:59"},      // no countdown: 59 s recorded
      {1, 20, 1, 35.5f, 1, 35.5f, "Best time left : 01:35"},  // same minute, more seconds
      {1, 40, 1, 35, 1, 40, "Best time left : 01:40"},     // less: kept
      {1, 40, 2, 5, 2, 5, "Best time left : 02:05"},       // a larger minute replaces both
      {2, 5, 1, 50, 2, 5, "Best time left : 02:05"},
  };
  for (const Case& c : cases) {
    Restart();
    // The first row leaves both keys absent, which tests a first win and not a stored zero.
    if (c.storedMinutes || c.storedSeconds) {
      store.SetFloat("Minutes0", c.storedMinutes);
      store.SetFloat("Seconds0", c.storedSeconds);
    }
    // timeLimit is off, so the clock stands still during the two frames and the stored values can
    // be compared exactly.
    pm->minutes = c.minutes;
    pm->seconds = c.seconds;
    ParkAndScore();
    EXPECT_EQ(store.GetFloat("Minutes0"), c.wantMinutes) << c.best;
    EXPECT_EQ(store.GetFloat("Seconds0"), c.wantSeconds) << c.best;
    EXPECT_EQ(pm->bestTime->text, c.best);
  }
  // Reads the attempt left by the last row, 1:50; a row added at the end of the table changes the
  // expected text.
  EXPECT_EQ(pm->currentTime->text, "Time left : 01:50");
  EXPECT_FALSE(pm->currentTime->gameObject()->activeSelf()) << "no countdown: no time rows on the panel";
  Restart();
  pm->timeLimit = true;
  // Two minutes leave plenty of time, so the countdown cannot run out in the two frames before the
  // win.
  pm->minutes = 2;
  ParkAndScore();
  EXPECT_TRUE(pm->bestTime->gameObject()->activeSelf());
  EXPECT_TRUE(pm->currentTime->gameObject()->activeSelf());
}

TEST_F(ParkingTest, ACountdownFromOneMinuteLosesAtZeroOnceAndShowsZero) {
  pm->timeLimit = true;
  pm->minutes = 1;
  pm->seconds = 0;
  // One frame takes 1:00 to exactly 0:59, so the clock has about 59 seconds left to run from here.
  Frame();
  EXPECT_EQ(pm->minutes, 0);
  EXPECT_EQ(pm->seconds, 59) << "the minute rolls over to 59";
  Run(1.0);
  EXPECT_EQ(pm->_text->text, "00:58");
  // 58 of the 59 seconds are now used, so the loss must not have come yet. The next two seconds
  // pass zero.
  Run(57.0);
  EXPECT_FALSE(pm->FailedMenu->activeSelf());
  Run(2.0);
  EXPECT_TRUE(pm->FailedMenu->activeSelf());
  EXPECT_EQ(pm->_text->text, "00:00");
  EXPECT_FALSE(pm->enabled());
  EXPECT_FALSE(controller->activeSelf());
  EXPECT_TRUE(body->isKinematic);
  EXPECT_EQ(pm->As->clip.path, "lose");
  EXPECT_EQ(store.GetInt("TotalFailed"), 1);
  pm->TimeFailed();  // a stand-alone display reaching zero again
  EXPECT_EQ(store.GetInt("TotalFailed"), 1) << "an attempt is lost once";
}

TEST_F(ParkingTest, ParkingInTheFrameTheTimeRunsOutDoesNotWinAfterTheLoss) {
  pm->timeLimit = true;
  pm->minutes = 0;
  // Less time than the next frame uses up, so the parked mark and the loss fall in the same frame.
  pm->seconds = 0.01f;
  SetFlags(true, true, true);
  Frame();  // parked, and the countdown reaches zero
  // Gives the pending check time to run; it has to find the attempt already lost and score
  // nothing.
  Run(0.5);
  EXPECT_TRUE(pm->lost());
  EXPECT_FALSE(pm->FinishMenu->activeSelf());
  EXPECT_FALSE(store.HasKey("Completed0"));
}

TEST_F(ParkingTest, ALevelWithoutCountdownNeverFailsByTime) {
  // More than two minutes, with timeLimit left off.
  Run(130.0);
  EXPECT_FALSE(pm->FailedMenu->activeSelf());
  EXPECT_FALSE(pm->TimeDownMenu->activeSelf()) << "the countdown display shows only with a limit";
}

TEST_F(ParkingTest, TheStandAloneCountdownShowsTheClockAndFailsItsReferee) {
  // The referee's own limit stays off, so the loss below can only come from this component. It
  // sits on the referee's object and is given no reference to it here.
  auto* td = pm->gameObject()->AddComponent<TimeDown>();
  td->_text = TextObject("Countdown");
  td->minutes = 0;
  // The half second shows that the display rounds down: a little under 5.5 reads 00:05.
  td->seconds = 5.5f;
  Frame();
  EXPECT_EQ(td->_text->text, "00:05");
  Run(6.0);
  EXPECT_TRUE(pm->lost());
  EXPECT_EQ(td->_text->text, "00:00");
  Run(1.0);
  EXPECT_EQ(store.GetInt("TotalFailed"), 1) << "zero on every later frame fails nothing more";
}

TEST_F(ParkingTest, CornerAndEndVolumesSetOnlyTheirOwnFlags) {
  // tNum 1..4 -> t0..t3; anything else never counts.
  const struct { int tNum; bool ParkingManager::*flag; } corners[] = {
      {1, &ParkingManager::t0}, {2, &ParkingManager::t1}, {3, &ParkingManager::t2}, {4, &ParkingManager::t3}};
  qm::Collider* carCollider = car->GetComponent<qm::Collider>();
  for (const auto& c : corners) {
    auto* trigger = qm::GameObject::Create("Corner")->AddComponent<ParkingTrigger>();
    trigger->tNum = c.tNum;
    trigger->tManager = pm;
    // Calling the callback directly tests the flag logic alone, with no physics step or overlap
    // needed.
    trigger->OnTriggerStay(carCollider);
    EXPECT_TRUE(pm->*c.flag) << c.tNum;
    trigger->OnTriggerExit(carCollider);
    EXPECT_FALSE(pm->*c.flag) << c.tNum;
  }
  auto* odd = qm::GameObject::Create("Corner")->AddComponent<ParkingTrigger>();
  odd->tNum = 5;
  odd->tManager = pm;
  odd->OnTriggerStay(carCollider);
  EXPECT_FALSE(pm->t0 || pm->t1 || pm->t2 || pm->t3);

  // A collider of the car's child object counts (its body is tagged); a stranger does not.
  qm::GameObject* child = qm::GameObject::Create("Body", car->transform());
  auto* childCollider = child->AddComponent<qm::BoxCollider>();
  auto* stranger = qm::GameObject::Create("Ball")->AddComponent<qm::SphereCollider>();
  auto* corner = qm::GameObject::Create("Corner")->AddComponent<ParkingTrigger>();
  corner->tNum = 1;
  corner->tManager = pm;
  // The stranger goes first, while t0 is still false from the exits above; after the car's
  // collider a wrong match would not show.
  corner->OnTriggerStay(stranger);
  EXPECT_FALSE(pm->t0);
  corner->OnTriggerStay(childCollider);
  EXPECT_TRUE(pm->t0);

  auto* endGo = qm::GameObject::Create("FrontVolume");
  auto* end = endGo->AddComponent<TriggerFrontBack>();
  end->manager = pm;
  // The type decides which flag is set, not the object's name: this one is called FrontVolume but
  // acts as the back volume.
  end->triggerType = TriggerFrontBack::TriggerType::Back;
  qm::GameObject* front = qm::GameObject::Create("Front", car->transform());
  front->SetTag("Front");
  qm::GameObject* back = qm::GameObject::Create("Back", car->transform());
  back->SetTag("Back");
  auto* frontCol = front->AddComponent<qm::BoxCollider>();
  auto* backCol = back->AddComponent<qm::BoxCollider>();
  // The wrong end is tried before the right one, so that tBack is still false when it is checked.
  end->OnTriggerEnter(frontCol);
  EXPECT_FALSE(pm->tBack) << "the car's front end in the back volume";
  end->OnTriggerEnter(backCol);
  EXPECT_TRUE(pm->tBack);
  EXPECT_FALSE(pm->tFront);
  end->OnTriggerExit(backCol);
  EXPECT_FALSE(pm->tBack);
}

TEST_F(ParkingTest, TheFinishPanelAdvancesTheLevelAndTogglesTheHelper) {
  auto* success = pm->FinishMenu->AddComponent<Success>();
  success->LoadingTXT = TextObject("Loading");
  pm->FinishMenu->SetActive(true);
  Frame();
  Frame();  // the referee is taken at the end of the first frame
  ASSERT_EQ(success->manager.get(), pm);
  // Called twice because it toggles: the first call shows the helper and the second hides it
  // again.
  success->ActiveHelper();
  EXPECT_TRUE(pm->Helper->activeSelf());
  success->ActiveHelper();
  EXPECT_FALSE(pm->Helper->activeSelf());
  // 9 is the last index of a ten-level career. Continue adds one without wrapping, so 10 is what
  // gets stored.
  store.SetInt("LevelID", 9);
  success->Continue();
  EXPECT_EQ(store.GetInt("LevelID"), 10) << "the set-up resets it to 0 on the next load";
  EXPECT_EQ(success->LoadingTXT->text, "Loading...");
}

}  // namespace
}  // namespace Quillmoor::testing
