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
  for (TrafficCar* c : ts->cars()) {
    if (std::fabs(c->speed()) < 0.3f) {
      auto p = c->position();
      auto q = c->heldBy() ? c->heldBy()->position() : qm::Vector3{};
      std::printf("still car %u at (%.1f %.1f %.1f) hold %d by %u at (%.1f %.1f) target %.2f phys %d\n", c->id(), p.x, p.y, p.z,
                  c->holdReason(), c->heldBy() ? c->heldBy()->id() : 0, q.x, q.z, c->targetSpeed(), c->physics());
      { auto pp = c->PathPointAt(c->progress()); std::printf("   path point (%.1f %.1f) s %.1f\n", pp.x, pp.z, c->progress()); }
      if (c->heldBy()) std::printf("   along %.1f fwd dot %.2f speed of blocker %.2f\n", c->AlongPath(q, 2.0f, 45.0f),
                                   qm::Vector3::Dot(c->forwardFlat(), c->heldBy()->forwardFlat()), c->heldBy()->speed());
    }
  }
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

}  // namespace
}  // namespace Gridwell::Testing
