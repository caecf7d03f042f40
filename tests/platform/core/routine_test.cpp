#include <gtest/gtest.h>

#include "platform/core/registration.h"
#include "probe.h"

namespace qm::test {
namespace {

class Host : public Behaviour {
  QM_COMPONENT(Host)
 public:
  template <class V>
  void Reflect(V&) {}
  std::vector<std::string> log;

  Routine Seconds(float s) {
    log.push_back("begin");
    co_await Wait::Seconds(s);
    log.push_back("after " + std::to_string(Time::frameCount()));
  }
  Routine Realtime(float s) {
    co_await Wait::Realtime(s);
    log.push_back("real " + std::to_string(Time::frameCount()));
  }
  Routine Frames() {
    co_await Wait::NextFrame();
    log.push_back("next " + std::to_string(Time::frameCount()));
    co_await Wait::EndOfFrame();
    log.push_back("eof " + std::to_string(Time::frameCount()));
  }
  Routine Forever() {
    for (;;) {
      co_await Wait::Seconds(0.02f);
      log.push_back("tick");
    }
  }
  Routine UntilFlag(bool* flag) {
    co_await Wait::Until([flag] { return *flag; });
    log.push_back("flag " + std::to_string(Time::frameCount()));
  }
  void LateUpdate() override { log.push_back("late " + std::to_string(Time::frameCount())); }
};
QM_REGISTER_TEST_COMPONENT(Host);

class RoutineTest : public ::testing::Test {
 protected:
  RoutineTest() {
    host = GameObject::Create("host")->AddComponent<Host>();
    world.Step(0.02);  // frame 1: host starts
    host->log.clear();
  }
  World world;
  Host* host;
};

TEST_F(RoutineTest, RunsToFirstWaitAtOnceAndResumesAfterScaledSecondsBeforeLateUpdate) {
  host->StartRoutine(host->Seconds(0.1f));
  EXPECT_EQ(host->log, (std::vector<std::string>{"begin"}));
  for (int i = 0; i < 5; ++i) world.Step(0.02);  // frames 2..6; 0.1 s passed at frame 6
  std::vector<std::string> want{"begin", "late 2", "late 3", "late 4", "late 5", "after 6", "late 6"};
  EXPECT_EQ(host->log, want);
}

TEST_F(RoutineTest, ZeroSecondsAndNextFrameResumeNextFrameEndOfFrameAfterDrawing) {
  host->StartRoutine(host->Seconds(0.0f));
  host->StartRoutine(host->Frames());
  world.Step(0.02);  // frame 2
  world.Step(0.02);  // frame 3
  std::vector<std::string> want{"begin", "after 2", "next 2", "late 2", "eof 2", "late 3"};
  EXPECT_EQ(host->log, want);
}

TEST_F(RoutineTest, TimeScaleZeroFreezesScaledWaitsButNotRealtimeWaits) {
  Time::SetTimeScale(0.0f);
  host->StartRoutine(host->Seconds(0.04f));
  host->StartRoutine(host->Realtime(0.04f));
  host->log.clear();
  for (int i = 0; i < 10; ++i) world.Step(0.02);
  EXPECT_EQ(std::count(host->log.begin(), host->log.end(), "real 3"), 1);
  EXPECT_TRUE(std::none_of(host->log.begin(), host->log.end(), [](auto& s) { return s.rfind("after", 0) == 0; }));
  Time::SetTimeScale(1.0f);
  world.Step(0.02);
  world.Step(0.02);
  EXPECT_EQ(host->log.back(), "late 13");
  EXPECT_NE(std::find(host->log.begin(), host->log.end(), "after 13"), host->log.end());
}

TEST_F(RoutineTest, StopByNameAndByHandle) {
  RoutineHandle a = host->StartRoutine("blink", host->Forever());
  host->StartRoutine("blink", host->Forever());
  RoutineHandle c = host->StartRoutine("other", host->Forever());
  EXPECT_TRUE(host->IsRoutineRunning("blink"));
  host->StopRoutine("blink");
  EXPECT_FALSE(host->IsRoutineRunning(a));
  EXPECT_FALSE(host->IsRoutineRunning("blink"));
  EXPECT_TRUE(host->IsRoutineRunning(c));
  host->log.clear();
  world.Step(0.02);
  EXPECT_EQ(std::count(host->log.begin(), host->log.end(), "tick"), 1);
  host->StopRoutine(c);
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(RoutineTest, DeactivationStopsRoutinesButDisablingTheComponentDoesNot) {
  host->StartRoutine("r", host->Forever());
  host->SetEnabled(false);
  host->log.clear();
  world.Step(0.02);
  EXPECT_EQ(host->log, (std::vector<std::string>{"tick"}));  // disabled: no LateUpdate, routine goes on
  host->SetEnabled(true);
  host->gameObject()->SetActive(false);
  EXPECT_FALSE(host->IsRoutineRunning("r"));
  host->gameObject()->SetActive(true);
  host->log.clear();
  world.Step(0.02);
  EXPECT_EQ(host->log, (std::vector<std::string>{"late 3"}));
}

TEST_F(RoutineTest, DestroyingTheHostEndsItsRoutines) {
  host->StartRoutine("r", host->Forever());
  Destroy(host->gameObject());
  world.Step(0.02);
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(RoutineTest, WaitUntilAndWaitForAnotherRoutine) {
  bool flag = false;
  host->StartRoutine(host->UntilFlag(&flag));
  world.Step(0.02);
  flag = true;
  world.Step(0.02);
  EXPECT_NE(std::find(host->log.begin(), host->log.end(), "flag 3"), host->log.end());

  RoutineHandle inner = host->StartRoutine(host->Seconds(0.04f));
  auto outer = [](Host* h, RoutineHandle other) -> Routine {
    co_await Wait::For(other);
    h->log.push_back("outer " + std::to_string(Time::frameCount()));
  };
  host->StartRoutine(outer(host, inner));
  host->log.clear();
  for (int i = 0; i < 4; ++i) world.Step(0.02);
  // inner ends at frame 5; outer, later in the same routine pass, resumes in that frame.
  auto after = std::find(host->log.begin(), host->log.end(), "after 5");
  auto outerAt = std::find(host->log.begin(), host->log.end(), "outer 5");
  ASSERT_NE(after, host->log.end());
  ASSERT_NE(outerAt, host->log.end());
  EXPECT_LT(after, outerAt);
}

TEST_F(RoutineTest, InvokeRepeatingRunsOnScaledTimeAndStopsWithItsName) {
  int calls = 0;
  host->InvokeRepeating("rep", [&] { ++calls; }, 0.04f, 0.02f);
  for (int i = 0; i < 2; ++i) world.Step(0.02);
  EXPECT_EQ(calls, 1);
  for (int i = 0; i < 3; ++i) world.Step(0.02);
  EXPECT_EQ(calls, 4);
  host->StopRoutine("rep");
  world.Step(0.02);
  EXPECT_EQ(calls, 4);
}

}  // namespace
}  // namespace qm::test
