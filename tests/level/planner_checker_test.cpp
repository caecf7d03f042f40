// The planner's level checker: in the real driving scene, headless, the planner finds a way into
// each career level's bay for each car template with no authored route (through the gates
// first, up a ramp, or with the trailer in tow), and the autopilot drives it to a three-star
// win. One case per level with every car inside it, so ctest runs the levels side by side.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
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

constexpr int kLevels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

int CarCount() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::string(QM_CONTENT_DIR) + "/Prefabs/Cars"))
    if (e.is_regular_file() && e.path().extension() == ".json") ++n;
  return n;
}

class PlannerChecker : public Testing::GameWorldTest, public ::testing::WithParamInterface<int> {
 protected:
  ~PlannerChecker() override { Autopilot::SetEnabled(false); }
};

TEST_P(PlannerChecker, EveryCarWinsWithThreeStars) {
  const int level = GetParam();
  const int cars = CarCount();
  ASSERT_GT(cars, 0);
  Start("fill=0");
  int code = -1;
  SolveRunner* run = world.AddSubsystem(MakeSolveRun(level, 0, [&](int result) { code = result; }));
  for (int car = 0; car < cars; ++car) {
#ifdef QM_SAMPLE_ONLY
    // The sanitizer build, many times slower: one car a level, a different one each level.
    if (car != level % cars) continue;
#endif
    Keys::Set(Keys::kCurrentScene, "Levels");
    Keys::Set(Keys::kLevelId, level - 1);
    Keys::Set(Keys::kCarIndex, car);
    code = -1;
    run->Restart(std::nullopt, car);
    StartScene("City");
    for (int i = 0; i < 15000 && code < 0; ++i) world.Step(0.02);
    EXPECT_EQ(code, 0) << "level " << level << ", car " << car;
  }
}

INSTANTIATE_TEST_SUITE_P(Career, PlannerChecker, ::testing::ValuesIn(kLevels),
                         [](const ::testing::TestParamInfo<int>& p) { return "Level" + std::to_string(p.param); });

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

INSTANTIATE_TEST_SUITE_P(Career, PlannerRandomStarts, ::testing::ValuesIn(kLevels),
                         [](const ::testing::TestParamInfo<int>& p) { return "Level" + std::to_string(p.param); });

}  // namespace
}  // namespace Quillmoor::Game

#include "level/parking.h"
#include "level/show_me.h"
#include "platform/core/gameobject.h"
#include "platform/physics/physics.h"
#include "vehicle/vehicle_controller.h"

namespace Quillmoor::Game {
namespace {

using ShowMeHint = Testing::GameWorldTest;

TEST_F(ShowMeHint, AGhostDrivesThePlannedWayAndTheAttemptGoesOnUntouched) {
  Start("fill=0");
  Keys::Set(Keys::kCurrentScene, "Levels");
  Keys::Set(Keys::kLevelId, 2);
  StartScene("City");
  for (int i = 0; i < 30; ++i) world.Step(0.02);
  ShowMe* hint = qm::FindObjectOfType<ShowMe>(true);
  ASSERT_NE(hint, nullptr) << "the pause pop-up has no Show me";
  const VehicleController2017* car = qm::FindObjectOfType<VehicleController2017>();
  ASSERT_NE(car, nullptr);
  const qm::Vector3 carAt = car->transform()->position();
  hint->Play();
  qm::GameObject* ghost = qm::GameObject::Find("Hint ghost");
  ASSERT_NE(ghost, nullptr);
  EXPECT_TRUE(ghost->GetComponentsInChildren<qm::Collider>(true).empty());
  EXPECT_TRUE(ghost->GetComponentsInChildren<qm::Rigidbody>(true).empty());
  for (int i = 0; i < 150; ++i) world.Step(0.02);
  EXPECT_GT((ghost->transform()->position() - carAt).magnitude(), 5.0f) << "the ghost did not drive off";
  EXPECT_LT((car->transform()->position() - carAt).magnitude(), 0.2f) << "the car moved by itself";
  const ParkingManager* referee = qm::FindObjectOfType<ParkingManager>();
  ASSERT_NE(referee, nullptr);
  EXPECT_FALSE(referee->over());
  EXPECT_EQ(referee->CollisionCount, 0);
}

}  // namespace
}  // namespace Quillmoor::Game

namespace Quillmoor::Game {
namespace {

TEST_F(ShowMeHint, InTheTrailersLevelTheHintShowsTheTowIntoTheBayToo) {
  Start("fill=0");
  Keys::Set(Keys::kCurrentScene, "Levels");
  Keys::Set(Keys::kLevelId, 11);
  StartScene("City");
  for (int i = 0; i < 30; ++i) world.Step(0.02);
  const VehicleController2017* car = qm::FindObjectOfType<VehicleController2017>();
  ASSERT_NE(car, nullptr);
  const std::optional<CarShape> shape = MeasureCar(*car);
  ASSERT_TRUE(shape);
  const std::optional<Planner::Pose2> bay = BayPose(*shape);
  ASSERT_TRUE(bay);
  const Planner::Plan toTrailer = PlanToBay(*car, 60);
  const Planner::Plan whole = PlanWholeJob(*car, 60);
  ASSERT_TRUE(toTrailer.solved) << toTrailer.why;
  ASSERT_TRUE(whole.solved) << whole.why;
  const Planner::Pose2& end = whole.segments.back().points.back();
  EXPECT_LT(std::hypot(end.x - bay->x, end.z - bay->z), 0.2) << "the hint stops short of the bay";
  const Planner::Pose2& hitched = toTrailer.segments.back().points.back();
  EXPECT_GT(std::hypot(end.x - hitched.x, end.z - hitched.z), 10.0) << "the hint ends at the trailer";
  // Backing onto the trailer, then towing forwards only.
  ASSERT_GT(whole.segments.size(), toTrailer.segments.size());
  EXPECT_TRUE(whole.segments[toTrailer.segments.size() - 1].reverse);
  for (std::size_t s = toTrailer.segments.size(); s < whole.segments.size(); ++s) EXPECT_FALSE(whole.segments[s].reverse);
}

}  // namespace
}  // namespace Quillmoor::Game
