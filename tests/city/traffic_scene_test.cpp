// Whole-city runs of the demo grid (16 junctions with lights, buildings, a self-driving
// player): the traffic system's promises hold over minutes of game time, and the night look
// lights the lamps.

#include <gtest/gtest.h>

#include <cstdio>

#include "city/traffic_car.h"
#include "city/traffic_monitor.h"
#include "city/traffic_system.h"
#include "city_world.h"
#include "platform/core/transform.h"
#include "platform/render/renderer.h"

namespace Gridwell::Testing {
namespace {

class TrafficScene : public CityWorld {};

TEST_F(TrafficScene, ThreeMinutesOfFreeDrivingKeepEveryRule) {
  ASSERT_TRUE(LoadScene("scenes/TrafficDemo.json"));
  Frame();
  auto* monitor = world.FindObjectOfType<TrafficMonitor>();
  auto* ts = world.FindObjectOfType<TrafficSystem>();
  ASSERT_NE(monitor, nullptr);
  ASSERT_NE(ts, nullptr);
  Run(180);
  const TrafficReport& r = monitor->report();
  std::printf("%s\n", r.Text().c_str());
  EXPECT_GT(r.carsSeen, 20);
  EXPECT_LE(r.maxCars, r.budget);
  EXPECT_EQ(r.redEntries, 0);
  EXPECT_EQ(r.nearSpawns, 0);
  EXPECT_EQ(r.visibleSpawns, 0);
  EXPECT_EQ(r.falls, 0);
  EXPECT_EQ(r.overlaps, 0);
  EXPECT_EQ(r.stuckOver30s, 0);
  EXPECT_GT(r.meanSpeed, 2.5);  // lights hold each axis about 36 s of every 58
}

TEST_F(TrafficScene, AtNightTrafficCarsDriveWithTheirLampsLit) {
  ASSERT_TRUE(LoadScene("scenes/TrafficDemoNight.json"));
  Run(12);
  auto* ts = world.FindObjectOfType<TrafficSystem>();
  ASSERT_NE(ts, nullptr);
  ASSERT_GT(ts->cars().size(), 10u);
  for (TrafficCar* car : ts->cars())
    for (qm::MeshRenderer* r : car->GetComponentsInChildren<qm::MeshRenderer>(true))
      if (r->gameObject()->name() == "_LightV") EXPECT_TRUE(r->enabled()) << "car " << car->id();
}

}  // namespace
}  // namespace Gridwell::Testing
