// The clocks game time is read from: the real clock's readings in whole quanta (so a manual
// clock stepped by the same lengths reproduces them bit for bit), a frame source pushed on the
// World for a while and popped again, and a frame's place between two fixed steps.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/compat.h"
#include "platform/core/time.h"
#include "platform/core/world.h"

namespace qm {
namespace {

TEST(ClockTest, RealClockFrameLengthsAreExactOnAnyManualClock) {
  // A steady clock a few seconds after the machine started, ticking at odd moments.
  double steady = 3.123456789;
  RealClock real([&] { return steady; });
  ManualClock later(98765.4321);  // a re-run's clock, reading far more
  double last = real.Now();
  for (int i = 0; i < 2000; ++i) {
    steady += 1.0 / 60 + (i % 7) * 0.000913 - (i % 3) * 0.00171;
    const double now = real.Now();
    ASSERT_GE(now, last);
    ASSERT_EQ(std::floor(now / kFrameQuantum), now / kFrameQuantum) << "a reading between quanta";
    ASSERT_LT(steady - 3.123456789 - now, kFrameQuantum);
    const double frame = now - last;
    const double before = later.Now();
    later.Advance(frame);
    ASSERT_EQ(qm::BitCast<std::uint64_t>(later.Now() - before), qm::BitCast<std::uint64_t>(frame)) << "frame " << i;
    last = now;
  }
}

TEST(ClockTest, APushedFrameSourceStepsItsOwnClockAndPoppingGivesTheRunsBack) {
  World world(std::make_unique<ManualClock>(500.0));
  ManualClock* run = world.manualClock();
  world.Step(0.02);
  world.Step(0.02);
  const double realBefore = Time::realtimeAsDouble();

  int asked = 0;
  world.PushFrameSource([&] {
    ++asked;
    return World::FrameStep{0.05, 0.05, true};
  });
  ASSERT_NE(world.frameSource(), nullptr);
  EXPECT_NE(world.manualClock(), run) << "the source steps a clock of its own";
  (*world.frameSource())();
  world.Step(0.05);
  EXPECT_EQ(asked, 1);
  EXPECT_DOUBLE_EQ(Time::unscaledDeltaAsDouble(), 0.05);
  EXPECT_NEAR(Time::realtimeAsDouble(), realBefore + 0.05, 1e-9) << "the run's real time goes on";

  world.PopFrameSource();
  EXPECT_EQ(world.frameSource(), nullptr);
  EXPECT_EQ(world.manualClock(), run);
  world.Step(0.02);
  EXPECT_NEAR(Time::unscaledDeltaAsDouble(), 0.02, 1e-9) << "no frame as long as the time the source ran";
  EXPECT_NEAR(Time::realtimeAsDouble(), realBefore + 0.07, 1e-9);
  world.PopFrameSource();  // none pushed: nothing happens
  EXPECT_EQ(world.manualClock(), run);
}

// Resets the fixed phase inside its frame, before the fixed steps (as a scene loaded over the
// frames before is switched to).
class ResetInFrame final : public Subsystem {
 public:
  bool armed = false;
  void PreUpdate() override {
    if (armed) World::Current().ResetFixedPhase();
    armed = false;
  }
};

TEST(ClockTest, AFramesPlaceBetweenStepsDoesNotDependOnWhereInItsFrameThePhaseWasReset) {
  // Real-clock frames (whole quanta), so both clocks measure them alike.
  std::vector<double> frames;
  for (int q : {53, 119, 68, 168, 72, 82, 136, 69}) frames.push_back(q * kFrameQuantum);
  std::vector<double> between, within;
  {
    World world(std::make_unique<ManualClock>(7.0));
    world.Step(0.017);
    world.ResetFixedPhase();  // between frames
    for (double f : frames) world.Step(f), between.push_back(Time::fixedLeftover());
  }
  {
    World world(std::make_unique<ManualClock>(1234.5));
    ResetInFrame* reset = world.AddSubsystem(std::make_unique<ResetInFrame>());
    for (int i = 0; i < 5; ++i) world.Step(0.011);
    reset->armed = true;  // in the first of the frames below
    for (double f : frames) world.Step(f), within.push_back(Time::fixedLeftover());
  }
  ASSERT_EQ(between.size(), within.size());
  for (std::size_t i = 0; i < between.size(); ++i) {
    EXPECT_EQ(qm::BitCast<std::uint64_t>(between[i]), qm::BitCast<std::uint64_t>(within[i])) << "frame " << i;
    EXPECT_GE(between[i], 0.0);
    EXPECT_LT(between[i], Time::fixedDeltaTime());
  }
}

}  // namespace
}  // namespace qm
