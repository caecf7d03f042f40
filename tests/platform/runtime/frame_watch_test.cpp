/*
 * Feeds FrameWatch made-up frame times and run-clock values, so no real time passes. One test uses
 * a 50 ms limit and follows which slow frames are excused and which is reported as worst; the
 * other sets no limit.
 */
#include <gtest/gtest.h>

#include "platform/runtime/frame_watch.h"

namespace qm {
namespace {

// Frames of 0.02 s of run clock; scene 1 activates at t=0, scene 2 at t=2.
TEST(FrameWatchTest, TheRunsFirstSecondAndEachScenesFirstFrameAreExemptAndTheWorstFrameIsNamed) {
  FrameWatch watch(50);
  std::uint64_t frame = 0;
  auto run = [&](double from, double to, std::uint32_t scene, const char* name, double ms) {
    bool ok = true;
    // Record stands left of the && so that it still runs after a failed frame. The 1e-9 keeps
    // rounding in the summed t from adding a frame.
    for (double t = from; t < to - 1e-9; t += 0.02) ok = watch.Record(ms, ++frame, t + 0.02, scene, name) && ok;
    return ok;
  };
  EXPECT_TRUE(run(0, 0.98, 1, "Garage", 400)) << "loading frames of the first second";
  EXPECT_EQ(watch.worst().ms, 0);
  EXPECT_TRUE(run(0.98, 2, 1, "Garage", 20));
  EXPECT_TRUE(watch.Record(300, ++frame, 2.02, 2, "City")) << "the frame the new scene activates in";
  EXPECT_FALSE(watch.Record(60, ++frame, 2.04, 2, "City")) << "the rest of the switch counts";
  EXPECT_EQ(watch.over().frame, frame);
  EXPECT_EQ(watch.over().scene, "City");
  EXPECT_EQ(FrameWatch::Describe(watch.worst()), "60.0 ms (frame " + std::to_string(frame) + " at t=2.04 s in 'City')");
  EXPECT_EQ(watch.TakePeriodWorst().ms, 60);
  EXPECT_EQ(watch.TakePeriodWorst().ms, 0) << "the period's worst is forgotten once taken";
  EXPECT_EQ(watch.worst().ms, 60) << "the run's is not";
}

TEST(FrameWatchTest, NoLimitOnlyWatches) {
  FrameWatch watch;
  EXPECT_TRUE(watch.Record(5000, 1, 0.0, 7, "Launch"));
  EXPECT_TRUE(watch.Record(5000, 2, 1.5, 7, "Launch"));
  EXPECT_EQ(watch.worst().ms, 5000);
}

}  // namespace
}  // namespace qm
