// The planner's level checker: in the real driving scene, headless, the planner finds a way into
// each career level's bay for each car template with no authored route, and the autopilot drives
// it to a three-star win. One case per level and car, so ctest runs them side by side.
//
// Not yet in the list: level 9 (the bay is on a deck up a ramp: the planner's ground is flat),
// level 11 (the bay opens only after the checkpoints) and level 12 (a trailer to couple first).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "game/keys.h"
#include "game_world.h"
#include "level/autopilot.h"
#include "level/solver.h"
#include "platform/core/world.h"

namespace Quillmoor::Game {
namespace {

constexpr int kPlannedLevels[] = {1, 2, 3, 4, 5, 6, 7, 8, 10};

int CarCount() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::string(QM_CONTENT_DIR) + "/Prefabs/Cars"))
    if (e.is_regular_file() && e.path().extension() == ".json") ++n;
  return n;
}

struct Case {
  int level;  // 1-based
  int car;
};

void PrintTo(const Case& c, std::ostream* os) { *os << "level " << c.level << ", car " << c.car; }

std::vector<Case> Cases() {
  std::vector<Case> out;
  const int cars = CarCount();
  for (int level : kPlannedLevels)
    for (int car = 0; car < cars; ++car) {
#ifdef QM_SAMPLE_ONLY
      // The sanitizer build, many times slower: one car a level, a different one each time.
      if (car != level % cars) continue;
#endif
      out.push_back({level, car});
    }
  return out;
}

class PlannerChecker : public Testing::GameWorldTest, public ::testing::WithParamInterface<Case> {
 protected:
  ~PlannerChecker() override { Autopilot::SetEnabled(false); }
};

TEST_P(PlannerChecker, PlannedWayWinsWithThreeStars) {
  const Case& c = GetParam();
  Start("fill=0");
  Keys::Set(Keys::kCurrentScene, "Levels");
  Keys::Set(Keys::kLevelId, c.level - 1);
  Keys::Set(Keys::kCarIndex, c.car);
  int code = -1;
  world.AddSubsystem(MakeSolveRun(c.level, c.car, [&](int result) { code = result; }));
  StartScene("City");
  for (int i = 0; i < 15000 && code < 0; ++i) world.Step(0.02);
  EXPECT_EQ(code, 0) << "level " << c.level << ", car " << c.car;
}

INSTANTIATE_TEST_SUITE_P(Career, PlannerChecker, ::testing::ValuesIn(Cases()), [](const ::testing::TestParamInfo<Case>& p) {
  return "Level" + std::to_string(p.param.level) + "_Car" + std::to_string(p.param.car);
});

}  // namespace
}  // namespace Quillmoor::Game

namespace Quillmoor::Game {
namespace {

// From 20 starts around each level's own (seeded, so every run draws the same), how many the
// planner and the autopilot park with three stars. Reported per level, not held to a figure:
// a start can be one the car cannot leave without touching (facing a wall at arm's length).
class PlannerRandomStarts : public Testing::GameWorldTest, public ::testing::WithParamInterface<int> {
 protected:
  ~PlannerRandomStarts() override { Autopilot::SetEnabled(false); }
};

TEST_P(PlannerRandomStarts, SuccessRateIsReported) {
  const int level = GetParam();
#ifdef QM_SAMPLE_ONLY
  constexpr int kStarts = 4;
#else
  constexpr int kStarts = 20;
#endif
  Start("fill=0");
  std::mt19937 rng(static_cast<std::uint32_t>(1000 + level));
  std::uniform_real_distribution<float> side(-2.5f, 2.5f), ahead(-3.0f, 3.0f), turn(-25.0f, 25.0f);
  int won = 0, tried = 0;
  int code = -1;
  SolveRunner* run = world.AddSubsystem(MakeSolveRun(level, 0, [&](int result) { code = result; }));
  for (int draws = 0; tried < kStarts && draws < kStarts * 4; ++draws) {
    Keys::Set(Keys::kCurrentScene, "Levels");
    Keys::Set(Keys::kLevelId, level - 1);
    Keys::Set(Keys::kCarIndex, 0);
    code = -1;
    run->Restart(StartOffset{side(rng), ahead(rng), turn(rng)});
    StartScene("City");
    for (int i = 0; i < 15000 && code < 0; ++i) world.Step(0.02);
    if (code == kStartBlocked) continue;
    ++tried;
    if (code == 0) ++won;
  }
  std::printf("level %d: %d of %d random starts won with three stars\n", level, won, tried);
  RecordProperty("won", won);
  RecordProperty("starts", tried);
  EXPECT_EQ(tried, kStarts) << "too few starts where the car can stand";
}

INSTANTIATE_TEST_SUITE_P(Career, PlannerRandomStarts, ::testing::ValuesIn(kPlannedLevels),
                         [](const ::testing::TestParamInfo<int>& p) { return "Level" + std::to_string(p.param); });

}  // namespace
}  // namespace Quillmoor::Game
