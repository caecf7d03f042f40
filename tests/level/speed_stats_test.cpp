// The speed readout: the car's speed by size, rounded halves to even, through its format.

#include <gtest/gtest.h>

#include "level/speed_stats.h"
#include "level_fixture.h"

namespace Quillmoor::testing {
namespace {

class SpeedStatsTest : public LevelWorld {};

TEST_F(SpeedStatsTest, ShowsTheRoundedSizeOfTheSpeedOnceACarExists) {
  auto* stats = qm::GameObject::Create("SpeedDisplay")->AddComponent<SpeedStats>();
  stats->_speedTemplate = "{0} mph";
  stats->_speedText = TextObject("SpeedText", "--");
  Frame();
  EXPECT_EQ(stats->_speedText->text, "--") << "no car yet: nothing shown";
  auto* car = qm::GameObject::Create("Car")->AddComponent<VehicleController2017>();
  Frame();  // looked up again while missing
  ASSERT_EQ(stats->_vehicle.get(), car);
  const struct { float mph; const char* shown; } cases[] = {{-12.5f, "12 mph"}, {13.5f, "14 mph"}, {0.4f, "0 mph"}};
  for (const auto& c : cases) {
    car->currentSpeed = c.mph;  // as the controller reports it (the frame would recompute it)
    stats->ShowSpeed();
    EXPECT_EQ(stats->_speedText->text, c.shown) << c.mph;
  }
}

}  // namespace
}  // namespace Quillmoor::testing
