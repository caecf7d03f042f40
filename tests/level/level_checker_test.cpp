// The level checker: the autopilot plays every career level with every car template, in the
// real driving scene headless, and each run must win with three stars: no collision, inside
// the level's countdown. One case per level and car, so ctest runs them side by side.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "game/car_ownership.h"
#include "game/keys.h"
#include "game_world.h"
#include "level/autopilot.h"
#include "level/parking.h"
#include "platform/core/gameobject.h"
#include "platform/core/world.h"
#include "vehicle/trailer.h"
#include "vehicle/vehicle_controller.h"

namespace Quillmoor::Game {
namespace {

constexpr int kLevels = 12;

// The car templates in the order the game lists them (file names, byte-sorted).
std::vector<std::string> CarTemplates() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(std::string(QM_CONTENT_DIR) + "/Prefabs/Cars"))
    if (e.is_regular_file() && e.path().extension() == ".json") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Case {
  int level;
  int car;
  std::string carName;
};

void PrintTo(const Case& c, std::ostream* os) { *os << "level " << c.level + 1 << ", " << c.carName; }

std::vector<Case> Cases() {
  std::vector<Case> out;
  const std::vector<std::string> cars = CarTemplates();
  for (int level = 0; level < kLevels; ++level)
    for (std::size_t c = 0; c < cars.size(); ++c) out.push_back({level, static_cast<int>(c), cars[c]});
  return out;
}

class LevelChecker : public Testing::GameWorldTest, public ::testing::WithParamInterface<Case> {
 protected:
  ~LevelChecker() override { Autopilot::SetEnabled(false); }
};

TEST_P(LevelChecker, AutopilotWinsWithThreeStars) {
  const Case& c = GetParam();
  Start("fill=0");
  Keys::Set(Keys::kCurrentScene, "Levels");
  Keys::Set(Keys::kLevelId, c.level);
  Core::CarOwnership().Grant(c.car);
  Core::CarOwnership().Choose(c.car);
  Autopilot::SetEnabled(true);
  StartScene("City");

  ParkingManager* pm = nullptr;
  ASSERT_TRUE(RunUntil([&] { return (pm = qm::FindObjectOfType<ParkingManager>()) != nullptr; }, 1.0));
  qm::Ref<ParkingManager> referee = pm;
  const bool timed = pm->timeLimit;
  ASSERT_TRUE(RunUntil([] { return qm::FindObjectOfType<VehicleController2017>() != nullptr; }, 1.0));
  VehicleController2017* car = qm::FindObjectOfType<VehicleController2017>();
  EXPECT_EQ(car->gameObject()->name().rfind(c.carName, 0), 0u) << "spawned " << car->gameObject()->name();

  int collisions = 0;
  const bool ended = RunUntil(
      [&] {
        ParkingManager* m = referee.get();
        if (m) collisions = m->CollisionCount;
        return !m || m->over();
      },
      180.0);
  ASSERT_TRUE(ended) << "the level neither won nor lost in 180 s";
  ParkingManager* m = referee.get();
  ASSERT_NE(m, nullptr) << "lost at the collision limit";
  EXPECT_TRUE(m->FinisheD) << (timed ? "lost: the countdown ran out" : "lost");
  EXPECT_EQ(collisions, 0);
  EXPECT_EQ(Keys::Get(Keys::Star(c.level)), 3);
  if (timed) {
    EXPECT_GT(m->minutes * 60 + m->seconds, 0.0f);
  }
  // A level with a trailer is won towing it: coupled, and standing behind the car.
  if (const Trailer* t = qm::FindObjectOfType<Trailer>()) {
    EXPECT_TRUE(t->isActive) << "parked without the trailer";
    const qm::Vector3 back = car->transform()->InverseTransformPoint(t->transform()->position());
    EXPECT_LT(back.z, -4.0f) << "the trailer is not behind the car";
    EXPECT_LT(std::fabs(back.x), 0.5f) << "the trailer stands askew";
  }
}

INSTANTIATE_TEST_SUITE_P(Career, LevelChecker, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& p) {
                           return "Level" + std::to_string(p.param.level + 1) + "_" + p.param.carName;
                         });

}  // namespace
}  // namespace Quillmoor::Game
