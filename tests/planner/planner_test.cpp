// Ways for a car that turns no tighter than a circle: found through open ground and narrow
// lanes, driven backwards where only that reaches the goal, and refused in time when walls
// close the goal in.

#include <gtest/gtest.h>

#include <cmath>

#include "planner/planner.h"

namespace Quillmoor::Planner {
namespace {

double Distance(const Pose2& a, const Pose2& b) { return std::hypot(a.x - b.x, a.z - b.z); }
double HeadingError(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

// Every point of the plan is free, stretches join end to start, and it ends at the goal.
void ExpectDrivable(const Plan& plan, const Request& r) {
  ASSERT_TRUE(plan.solved) << plan.why;
  ASSERT_FALSE(plan.segments.empty());
  EXPECT_LT(Distance(plan.segments.front().points.front(), r.start), 0.01);
  const Pose2& end = plan.segments.back().points.back();
  EXPECT_LT(Distance(end, r.goal), 0.1);
  EXPECT_LT(HeadingError(end.heading, r.goal.heading), 3.0);
  for (std::size_t s = 0; s < plan.segments.size(); ++s) {
    const Segment& seg = plan.segments[s];
    if (s > 0) {
      EXPECT_LT(Distance(seg.points.front(), plan.segments[s - 1].points.back()), 1e-6);
    }
    for (std::size_t i = 0; i < seg.points.size(); ++i) {
      EXPECT_TRUE(r.free(seg.points[i])) << "segment " << s << " point " << i;
      if (i > 0) {
        EXPECT_LE(Distance(seg.points[i], seg.points[i - 1]), r.spacing + 1e-6);
      }
    }
  }
  EXPECT_EQ(plan.reversals, static_cast<int>(plan.segments.size()) - 1);
}

TEST(Planner, DrivesAheadAcrossOpenGround) {
  Request r;
  r.start = {0, 0, 0};
  r.goal = {0, 20, 0};
  r.free = [](const Pose2&) { return true; };
  const Plan plan = Solve(r);
  ExpectDrivable(plan, r);
  EXPECT_EQ(plan.reversals, 0);
  EXPECT_FALSE(plan.segments[0].reverse);
  EXPECT_NEAR(plan.length, 20.0, 0.5);
}

TEST(Planner, BacksDownALaneTooNarrowToTurnIn) {
  // A lane 3 m wide along z: the goal lies behind the car, facing the same way.
  Request r;
  r.start = {0, 10, 0};
  r.goal = {0, -5, 0};
  r.minZ = -10;
  r.maxZ = 20;
  r.free = [](const Pose2& p) { return std::fabs(p.x) < 1.5 && p.z > -8 && p.z < 18; };
  const Plan plan = Solve(r);
  ExpectDrivable(plan, r);
  EXPECT_EQ(plan.reversals, 0);
  EXPECT_TRUE(plan.segments[0].reverse);
}

TEST(Planner, TurnsRoundWithReversalsWhereThereIsNoRoomForACircle) {
  // A 9 m square yard and a 5 m turning circle: facing the other way needs forward-and-back.
  Request r;
  r.start = {0, 0, 0};
  r.goal = {0, 0, 180};
  r.minX = r.minZ = -10;
  r.maxX = r.maxZ = 10;
  r.free = [](const Pose2& p) { return std::fabs(p.x) < 4.5 && std::fabs(p.z) < 4.5; };
  const Plan plan = Solve(r);
  ExpectDrivable(plan, r);
  EXPECT_GE(plan.reversals, 1);
}

TEST(Planner, HeadingsAllRoundTheCompass) {
  // Every heading reaches the search inside its angle range, whichever way the car faces.
  for (double heading : {0.0, 90.0, 180.0, 269.0, 271.0, 350.0, 359.9}) {
    Request r;
    r.start = {0, 0, heading};
    r.goal = {10, 10, heading};
    r.free = [](const Pose2&) { return true; };
    const Plan plan = Solve(r);
    ExpectDrivable(plan, r);
  }
}

TEST(Planner, RefusesAWalledInGoalOnItsBudget) {
  Request r;
  r.start = {0, 0, 0};
  r.goal = {0, 20, 0};
  r.maxTests = 200000;
  // A ring of wall around the goal: free inside it and outside, never across.
  r.free = [](const Pose2& p) {
    const double d = std::hypot(p.x, p.z - 20);
    return d < 3 || d > 6;
  };
  const Plan plan = Solve(r);
  EXPECT_FALSE(plan.solved);
  EXPECT_FALSE(plan.cutShort);
  EXPECT_NE(plan.why.find("no path"), std::string::npos) << plan.why;
  // The budget, not the clock, ended it (the search may overrun by an edge's checks).
  EXPECT_GE(plan.tests, r.maxTests);
  EXPECT_LT(plan.tests, r.maxTests + 10000);

  r.free = [](const Pose2& p) { return std::hypot(p.x, p.z - 20) > 1; };
  const Plan blocked = Solve(r);
  EXPECT_FALSE(blocked.solved);
  EXPECT_NE(blocked.why.find("blocked"), std::string::npos) << blocked.why;
}

TEST(Planner, TheSafetyNetSaysSoInsteadOfPassingOffAWorseWay) {
  // A test so slow the net is reached long before the budget: with no way found it is no
  // "no path"; with one found (open ground, the first search quick) the later searches are cut
  // and the way says it was.
  Request r;
  r.start = {0, 0, 0};
  r.goal = {0, 20, 0};
  r.safetySeconds = 0.05;
  r.free = [](const Pose2& p) {
    volatile double sink = 0;
    for (int i = 0; i < 20000; ++i) sink = sink + std::sqrt(static_cast<double>(i));
    return std::hypot(p.x, p.z - 20) < 3 || std::hypot(p.x, p.z - 20) > 6;
  };
  const Plan walled = Solve(r);
  EXPECT_FALSE(walled.solved);
  EXPECT_TRUE(walled.cutShort);
  EXPECT_NE(walled.why.find("safety limit"), std::string::npos) << walled.why;
  EXPECT_EQ(walled.why.find("no path"), std::string::npos) << walled.why;

  r.free = [](const Pose2&) { return true; };
  r.attempts = 1000000;
  r.maxTests = 1000000000000LL;
  r.safetySeconds = 0.2;
  const Plan open = Solve(r);
  ASSERT_TRUE(open.solved) << open.why;
  EXPECT_TRUE(open.cutShort);
  EXPECT_NE(open.why.find("safety limit"), std::string::npos) << open.why;
}

TEST(Planner, ForwardOnlyNeverBacksEvenWhereBackingIsShorter) {
  // The goal 8 m straight behind, facing the same way: backing is the short way, and the one
  // a towing car may not take; it loops round instead.
  Request r;
  r.start = {0, 10, 0};
  r.goal = {0, 2, 0};
  r.minX = r.minZ = -30;
  r.maxX = r.maxZ = 30;
  r.free = [](const Pose2&) { return true; };
  const Plan both = Solve(r);
  ExpectDrivable(both, r);
  EXPECT_TRUE(both.segments[0].reverse);

  r.forwardOnly = true;
  const Plan ahead = Solve(r);
  ExpectDrivable(ahead, r);
  EXPECT_EQ(ahead.reversals, 0);
  EXPECT_FALSE(ahead.segments[0].reverse);
  EXPECT_GT(ahead.length, 2 * r.turningRadius * 3.14159 * 0.5) << "a loop is longer than half a circle";
}

TEST(Planner, TheSameRequestPlansTheSameWayWhateverWasPlannedBefore) {
  // A way that needs the search (a wall across the direct one), planned, then planned again
  // after other requests have drawn from the library's generators.
  Request r;
  r.start = {0, 0, 0};
  r.goal = {0, 20, 0};
  r.free = [](const Pose2& p) { return !(std::fabs(p.z - 10) < 1 && p.x > -6 && p.x < 8); };
  const Plan first = Solve(r);
  ExpectDrivable(first, r);
  Request other = r;
  other.seed = 7;
  (void)Solve(other);
  (void)Solve(other);
  const Plan again = Solve(r);
  ASSERT_EQ(again.segments.size(), first.segments.size());
  for (std::size_t s = 0; s < first.segments.size(); ++s) {
    ASSERT_EQ(again.segments[s].points.size(), first.segments[s].points.size());
    for (std::size_t i = 0; i < first.segments[s].points.size(); ++i)
      EXPECT_LT(Distance(again.segments[s].points[i], first.segments[s].points[i]), 1e-9);
  }
}

}  // namespace
}  // namespace Quillmoor::Planner
