// The clocks game time is read from: the real clock's readings in whole quanta (so a manual
// clock stepped by the same lengths reproduces them bit for bit), and a frame source pushed on
// the World for a while and popped again.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>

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
    ASSERT_EQ(std::bit_cast<std::uint64_t>(later.Now() - before), std::bit_cast<std::uint64_t>(frame)) << "frame " << i;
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

}  // namespace
}  // namespace qm
