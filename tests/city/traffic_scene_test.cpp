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
#include "platform/scene/resources.h"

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

// The generated city of free driving (the mode group with its generator and traffic system),
// driven by a self-driving player from the mode's own start. The sanitizer build (unoptimised,
// about sixty times slower) watches one minute.
#ifdef QM_CITY_SHORT_RUNS
constexpr double kCitySeconds = 60;
#else
constexpr double kCitySeconds = 120;
#endif

TEST_F(TrafficScene, TwoMinutesInTheGeneratedCityKeepEveryRule) {
  qm::GameObject* spawn = qm::GameObject::Create("DefaultSpawn");
  qm::GameObject* mode = qm::Resources::Load("Prefabs/Modes/FreeDrive");
  ASSERT_NE(mode, nullptr);
  ASSERT_NE(qm::Instantiate(mode), nullptr);  // builds the city and moves the spawn point
  qm::GameObject* car = qm::Resources::Load("Prefabs/Traffic/SedanBlue");
  qm::GameObject* player = qm::Instantiate(car, spawn->transform()->position() + qm::Vector3{0, 0.05f, 0},
                                           spawn->transform()->rotation());
  player->SetTag("Player");
  auto* monitor = qm::GameObject::Create("TrafficMonitor")->AddComponent<TrafficMonitor>();
  Frame();
  auto* ts = world.FindObjectOfType<TrafficSystem>();
  ASSERT_NE(ts, nullptr);
  EXPECT_EQ(ts->player.get(), player->transform());
  float driven = 0;
  qm::Vector3 last = player->transform()->position();
  Run(kCitySeconds, [&] {
    driven += (player->transform()->position() - last).magnitude();
    last = player->transform()->position();
  });
  const TrafficReport& r = monitor->report();
  std::printf("%s; the player drove %.0f m\n", r.Text().c_str(), driven);
  EXPECT_GT(r.carsSeen, 10);
  EXPECT_LE(r.maxCars, r.budget);
  EXPECT_EQ(r.redEntries, 0);
  EXPECT_EQ(r.nearSpawns, 0);
  EXPECT_EQ(r.visibleSpawns, 0);
  EXPECT_EQ(r.falls, 0);
  EXPECT_EQ(r.overlaps, 0);
  EXPECT_EQ(r.stuckOver30s, 0);
  // The player drove on through the city (a third of the time at lights).
  EXPECT_GT(driven, 3.3f * kCitySeconds);
}

TEST_F(TrafficScene, AtNightTrafficCarsDriveWithTheirLampsLit) {
  ASSERT_TRUE(LoadScene("scenes/TrafficDemoNight.json"));
  Run(12);
  auto* ts = world.FindObjectOfType<TrafficSystem>();
  ASSERT_NE(ts, nullptr);
  ASSERT_GT(ts->cars().size(), 10u);
  for (TrafficCar* car : ts->cars()) {
    for (qm::MeshRenderer* r : car->GetComponentsInChildren<qm::MeshRenderer>(true)) {
      if (r->gameObject()->name() == "_LightV") {
        EXPECT_TRUE(r->enabled()) << "car " << car->id();
      }
    }
  }
}

}  // namespace
}  // namespace Gridwell::Testing
