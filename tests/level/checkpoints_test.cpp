// The checkpoint chain with its pulsing heights, the markers, the elapsed-time label and the
// statistics panel.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "level/checkpoints.h"
#include "level/displays.h"
#include "level_fixture.h"

namespace Quillmoor::testing {
namespace {

// Builds chains of checkpoints and small on-screen displays in a test level, then checks what they
// show. Chain leaves the checkpoints in points, which Shown and the tests index in driving order.
// Passing a checkpoint is simulated by handing the car's collider straight to OnTriggerEnter,
// after one frame has let the manager settle on the first checkpoint. The display tests need no
// chain: they prepare a component and any stored values, step frames, then read back labels,
// positions and angles.
class CheckpointTest : public LevelWorld {
 protected:
  void SetUp() override {
    MakeLevel();
    // MakeLevel has to run first, because it is what creates the car whose collider is taken here.
    carCollider = car->GetComponent<qm::BoxCollider>();
  }
  // The checkpoints exist (and start) before their manager, as in a scene where the manager
  // comes later: it hides and shows the first one after that one began to pulse.
  CheckpointManager* Chain(int n) {
    std::vector<Checkpoint*> made;
    for (int i = 0; i < n; ++i) {
      qm::GameObject* go = qm::GameObject::Create("Checkpoint" + std::to_string(i));
      // Spaced along z at 20, 40, 60 and so on, so each checkpoint has a place of its own and the
      // arrow test can tell which one it hovers over.
      go->transform()->SetPosition({0, 0, 20.0f * static_cast<float>(i + 1)});
      go->AddComponent<qm::BoxCollider>()->SetTrigger(true);
      made.push_back(go->AddComponent<Checkpoint>());
    }
    qm::GameObject* root = qm::GameObject::Create("Checkpoints");
    for (Checkpoint* c : made) c->transform()->SetParent(root->transform());
    auto* man = root->AddComponent<CheckpointManager>();
    for (Checkpoint* c : made) {
      c->man = man;  // made before their parent: the lookup at creation found none
      man->checkpoints.push_back(c->gameObject());
      // Appended and not cleared, so a second Chain call within one test would make Shown report
      // both chains in one list.
      points.push_back(c);
    }
    return man;
  }
  std::vector<bool> Shown() const {
    std::vector<bool> v;
    for (Checkpoint* c : points) v.push_back(c->gameObject()->activeSelf());
    return v;
  }

  qm::BoxCollider* carCollider = nullptr;
  std::vector<Checkpoint*> points;
};

TEST_F(CheckpointTest, PassingEachShowsTheNextAndNoneAfterTheLast) {
  CheckpointManager* man = Chain(3);
  // The frame must come before any trigger: until the manager has started, the later checkpoints
  // are not yet hidden.
  Frame();
  EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false}));
  points[0]->OnTriggerEnter(carCollider);
  points[0]->OnTriggerEnter(carCollider);  // a second collider of the same car
  // Two contacts move the index from 0 to 1, not to 2: the first contact already hid this
  // checkpoint, so the second finds it out of play.
  EXPECT_EQ(man->currentCheckpoint, 1);
  EXPECT_EQ(Shown(), (std::vector<bool>{false, true, false}));
  Frame();
  points[1]->OnTriggerEnter(carCollider);
  Frame();
  points[2]->OnTriggerEnter(carCollider);
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false}));
  man->NextCheckpoint();  // past the end: still none, no fault
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false}));
}

TEST_F(CheckpointTest, OnlyTheShownCheckpointCountsAndTheArrowHoversOverIt) {
  CheckpointManager* man = Chain(3);
  qm::GameObject* arrowGo = qm::GameObject::Create("HelpArrow");
  auto* bob = arrowGo->AddComponent<ArrowPointer>();
  man->arrow = arrowGo->transform();
  // The offset {0, 5, 0} in the lambda below repeats this height, so the two have to change
  // together. For checkpoint 0 at z 20 the expected centre is (0, 5, 20).
  man->arrowHeight = 5.0f;
  Frame();
  const auto Hovering = [&](int i) {
    const qm::Vector3 over = points[static_cast<std::size_t>(i)]->transform()->position() + qm::Vector3{0, 5, 0};
    // The centre of the bobbing is compared exactly, while the arrow itself may be off by up to
    // its amplitude, since the frame can catch it anywhere in its swing.
    EXPECT_LT((bob->StartPos - over).magnitude(), 1e-4f) << "over checkpoint " << i;
    EXPECT_LT((arrowGo->transform()->position() - over).magnitude(), bob->Amp + 1e-3f);
  };
  Hovering(0);

  // Driving through a later checkpoint first does nothing: it is hidden, its volume is off.
  points[2]->OnTriggerEnter(carCollider);
  EXPECT_EQ(man->currentCheckpoint, 0);
  EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false}));

  points[0]->OnTriggerEnter(carCollider);
  Frame();
  Hovering(1);
  points[1]->OnTriggerEnter(carCollider);
  Frame();
  Hovering(2);
  points[2]->OnTriggerEnter(carCollider);
  EXPECT_FALSE(arrowGo->activeSelf()) << "nothing left to point at";
}

TEST_F(CheckpointTest, OnlyThePlayerMovesTheChainOn) {
  CheckpointManager* man = Chain(2);
  Frame();
  // This collider sits on an object that has nothing to do with the car, so the index stays at 0
  // and the checkpoint stays visible.
  points[0]->OnTriggerEnter(qm::GameObject::Create("Traffic")->AddComponent<qm::BoxCollider>());
  EXPECT_EQ(man->currentCheckpoint, 0);
  EXPECT_TRUE(points[0]->gameObject()->activeSelf());
}

TEST_F(CheckpointTest, ChildFindsItsManagerWhenCreated) {
  auto* man = qm::GameObject::Create("Chain")->AddComponent<CheckpointManager>();
  // The reverse of the order in Chain: the parent already carries the manager when the checkpoint
  // component is added, so the lookup succeeds and nothing has to assign man by hand.
  qm::GameObject* go = qm::GameObject::Create("Point", man->transform());
  EXPECT_EQ(go->AddComponent<Checkpoint>()->man.get(), man);
}

TEST_F(CheckpointTest, HeightAlternatesBetweenTallAndShortSmoothly) {
  Chain(1);
  Checkpoint* c = points[0];
  Frame();
  // Targets switch every 0.3 s: tall first, then short, then tall.
  struct Sample { double at; float target; };
  float previous = c->transform()->localScale().y;
  // Starts at one frame rather than 0, to count the frame already run above.
  double now = kFrame;
  // Tracks the biggest change between two neighbouring frames. Setting the height straight to its
  // target would change it by 4.0 - 1.4 = 2.6 at once, far over the 0.5 allowed below.
  float largestStep = 0;
  // Each sample lies midway between two switches, for example 0.45 between 0.3 and 0.6, so being a
  // frame early or late cannot pick up the wrong target.
  for (const Sample& s : {Sample{0.45, 4.0f}, Sample{0.75, 1.4f}, Sample{1.05, 4.0f}, Sample{1.35, 1.4f}}) {
    while (now < s.at) {
      Frame();
      now += kFrame;
      const float y = c->transform()->localScale().y;
      largestStep = std::max(largestStep, std::fabs(y - previous));
      previous = y;
    }
    EXPECT_FLOAT_EQ(c->sizeTemp, s.target) << "at " << s.at << " s";
  }
  EXPECT_LT(largestStep, 0.5f) << "eases, does not jump";
  // After the last sample the height is still strictly between the two targets, which shows it
  // trails the target instead of copying it.
  EXPECT_GT(previous, 1.4f);
  EXPECT_LT(previous, 4.0f);
  EXPECT_FLOAT_EQ(c->transform()->localScale().x, 1.0f);
}

using DisplayTest = LevelWorld;

TEST_F(DisplayTest, TimerFormatsMinutesSecondsAndHundredths) {
  struct Case { float elapsed; const char* shown; };
  // The fractions are halves, which a float holds exactly, so the hundredths come out as 50 with
  // no rounding doubt. There is no hour field: 3661 s is 61 minutes and 1 second, and the minutes
  // simply run past 59.
  for (const Case& c : {Case{0.0f, "00 : 00 : 00"}, Case{65.5f, "01 : 05 : 50"}, Case{75.5f, "01 : 15 : 50"},
                        Case{3661.0f, "61 : 01 : 00"}})
    EXPECT_EQ(Timer::Format(c.elapsed), c.shown) << c.elapsed;

  auto* timer = qm::GameObject::Create("Clock")->AddComponent<Timer>();
  timer->timerLabel = TextObject("TimerLabel");
  Frame();  // starts it
  Run(2.5);
  EXPECT_EQ(timer->timerLabel->text, "00 : 02 : 50");
  // Holds whole seconds only: 2 out of the 2.5 elapsed, with the fraction appearing just in the
  // label.
  EXPECT_EQ(timer->seconds, 2);
}

TEST_F(DisplayTest, StatisticsShowStoredCountersWithZeroForAbsentKeys) {
  // Builds a complete new panel on each call and runs one frame so that it fills its labels.
  // Values must therefore be in the store before make is called.
  auto make = [&] {
    auto* s = qm::GameObject::Create("Stats")->AddComponent<Statistics>();
    s->TotalPassed = TextObject("TotalPassed");
    s->TotalFailed = TextObject("TotalFailed");
    s->PassedLevels = TextObject("PassedLevels");
    s->TotalCollisions = TextObject("TotalCollisions");
    s->TotalScores = TextObject("TotalScores");
    s->levelXpTXT = TextObject("LevelXpText");
    auto* slider = qm::GameObject::Create("LevelXP")->AddComponent<qm::Slider>();
    slider->SetMaxValue(100);
    s->levelXP = slider;
    Frame();
    return s;
  };
  Statistics* empty = make();
  for (const auto& t : {empty->TotalPassed, empty->TotalFailed, empty->PassedLevels, empty->TotalCollisions})
    EXPECT_EQ(t->text, "0");
  EXPECT_EQ(empty->TotalScores->text, "0 coins");
  EXPECT_EQ(empty->levelXpTXT->text, "0");

  store.SetInt("TotalPassed", 9);
  store.SetInt("TotalFailed", 4);
  store.SetInt("PassedLevels", 6);
  store.SetInt("TotalCollisions", 17);
  store.SetInt("Coins", 1250);
  // Stored XP outside the bar's range is held to its ends: 250 shows as 100, the slider's maximum,
  // and -5 shows as 0. The label has to agree with the bar and not print the raw stored number.
  struct Case { int xp; float value; const char* shown; };
  for (const Case& c : {Case{40, 40, "40"}, Case{250, 100, "100"}, Case{-5, 0, "0"}}) {
    store.SetInt("LevelXP", c.xp);
    Statistics* s = make();
    EXPECT_EQ(s->TotalPassed->text, "9");
    EXPECT_EQ(s->TotalFailed->text, "4");
    EXPECT_EQ(s->PassedLevels->text, "6");
    EXPECT_EQ(s->TotalCollisions->text, "17");
    EXPECT_EQ(s->TotalScores->text, "1250 coins");
    EXPECT_FLOAT_EQ(s->levelXP->value(), c.value);
    EXPECT_EQ(s->levelXpTXT->text, c.shown);
  }
}

TEST_F(DisplayTest, ArrowBobsAboutItsStartAndMarkersTurnPerFrame) {
  auto* arrow = qm::GameObject::Create("Arrow")->AddComponent<ArrowPointer>();
  // Set after the component was added but before its first frame. The bob is expected around y =
  // 2, so the start position must be taken on that frame and not at creation.
  arrow->transform()->SetPosition({1, 2, 3});
  auto* marker = qm::GameObject::Create("Marker")->AddComponent<RotateObject>();
  for (int i = 0; i < 20; ++i) Frame();
  // The phase counts all 20 frames, the starting one included. Both turns are a fixed 0.5 degrees
  // per frame, hence 10 degrees below, about y for the arrow and about z for the marker.
  const float t = 20 * static_cast<float>(kFrame);
  const qm::Vector3 p = arrow->transform()->position();
  EXPECT_NEAR(p.y, 2.0f + 0.25f * std::sin(t * 2.0f), 1e-4f);
  EXPECT_FLOAT_EQ(p.x, 1.0f);
  EXPECT_NEAR(arrow->transform()->eulerAngles().y, 10.0f, 1e-3f);
  EXPECT_NEAR(marker->transform()->eulerAngles().z, 10.0f, 1e-3f);
}

}  // namespace
}  // namespace Quillmoor::testing
