#include <gtest/gtest.h>

#include "platform/runtime/frame_watch.h"

namespace qm {
namespace {

// Frames of 0.02 s of run clock; the first scene starts at t=0, the second at t=2.
TEST(FrameWatchTest, OnlyTheRunsFirstSecondIsExemptAndTheWorstFrameIsNamed) {
  FrameWatch watch(50);
  std::uint64_t frame = 0;
  auto run = [&](double from, double to, const char* name, double ms) {
    bool ok = true;
    for (double t = from; t < to - 1e-9; t += 0.02) ok = watch.Record(ms, ++frame, t + 0.02, name) && ok;
    return ok;
  };
  EXPECT_TRUE(run(0, 0.98, "Garage", 400)) << "loading frames of the first second";
  EXPECT_EQ(watch.worst().ms, 0);
  EXPECT_TRUE(run(0.98, 2, "Garage", 20));
  EXPECT_TRUE(watch.Record(30, ++frame, 2.02, "Garage"));
  EXPECT_FALSE(watch.Record(60, ++frame, 2.04, "City")) << "a scene switched to later has no grace";
  EXPECT_EQ(watch.over().frame, frame);
  EXPECT_EQ(watch.over().scene, "City");
  EXPECT_EQ(FrameWatch::Describe(watch.worst()), "60.0 ms (frame " + std::to_string(frame) + " at t=2.04 s in 'City')");
  EXPECT_EQ(watch.TakePeriodWorst().ms, 60);
  EXPECT_EQ(watch.TakePeriodWorst().ms, 0) << "the period's worst is forgotten once taken";
  EXPECT_EQ(watch.worst().ms, 60) << "the run's is not";
}

TEST(FrameWatchTest, NoLimitOnlyWatches) {
  FrameWatch watch;
  EXPECT_TRUE(watch.Record(5000, 1, 0.0, "Launch"));
  EXPECT_TRUE(watch.Record(5000, 2, 1.5, "Launch"));
  EXPECT_EQ(watch.worst().ms, 5000);
}

}  // namespace
}  // namespace qm
