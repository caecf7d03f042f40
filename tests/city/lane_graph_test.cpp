// The lane graph: lane points per side and driving side, distances along a lane, joins between
// pieces and across junctions, and the stop volumes each lane passes through.

#include <gtest/gtest.h>

#include <algorithm>

#include "city/traffic_lights.h"
#include "city/traffic_system.h"
#include "city/waypoints_container.h"
#include "city_world.h"
#include "platform/core/transform.h"
#include "platform/scene/resources.h"

namespace Gridwell::Testing {
namespace {

using qm::Vector3;

void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

class LaneGraph : public CityWorld {
 protected:
  // A traffic system used only to build the graph (never started).
  TrafficSystem* Builder() {
    qm::GameObject* go = qm::GameObject::Create("TrafficSystem");
    go->SetActive(false);
    return go->AddComponent<TrafficSystem>();
  }
};

TEST_F(LaneGraph, SidesLieBesideTheCentreLineByDrivingSide) {
  GridwellWaypointsContainer* way = Lanes("Road", {{0, 0, 0}, {0, 0, 30}, {0, 0, 60}});
  way->GetWaypoints();
  // Right-hand traffic: side 0 runs first to last on the right (+x), side 1 back on the left.
  ExpectNear(way->Node(0, 0), {1.75f, 0, 0});
  ExpectNear(way->Node(0, 2), {1.75f, 0, 60});
  ExpectNear(way->Node(1, 0), {-1.75f, 0, 60});
  ExpectNear(way->Node(1, 2), {-1.75f, 0, 0});
  ExpectNear(way->Node(0, 0, 1.0f), {2.75f, 0, 0});  // offset to the right of travel
  ExpectNear(way->AvanceNode(0, 0, 45), {1.75f, 0, 45});
  ExpectNear(way->AvanceNode(0, 1, 40), {1.75f, 0, 70});  // beyond the end: along the last segment
  ExpectNear(way->NodeRotation(1, 0) * Vector3::forward(), {0, 0, -1});
  EXPECT_NEAR(way->Length(1), 60.0f, 1e-3f);
  // Left-hand traffic swaps the sides' places, not their directions.
  way->InvertNodesDirection(1);
  ExpectNear(way->Node(0, 0), {-1.75f, 0, 0});
  ExpectNear(way->Node(1, 0), {1.75f, 0, 60});
  // A one-way road has one lane on the centre line, its direction following the driving side.
  way->oneway = true;
  way->InvertNodesDirection(0);
  EXPECT_FALSE(way->SideUsed(0));
  EXPECT_TRUE(way->SideUsed(1));
  ExpectNear(way->Node(1, 0), {0, 0, 60});
}

TEST_F(LaneGraph, PiecesEdgeToEdgeContinueIntoEachOther) {
  GridwellWaypointsContainer* a = Lanes("A", {{0, 0, 0}, {0, 0, 60}});
  GridwellWaypointsContainer* b = Lanes("B", {{0, 0, 60}, {0, 0, 120}});
  GridwellWaypointsContainer* far = Lanes("Far", {{200, 0, 60}, {200, 0, 120}});
  Builder()->UpdateAllWayPoints();
  EXPECT_EQ(a->Next(0), (std::vector<LaneRef>{{b, 0}}));
  EXPECT_EQ(b->Next(1), (std::vector<LaneRef>{{a, 1}}));
  EXPECT_TRUE(a->Next(1).empty());  // the open end of the road
  EXPECT_TRUE(b->Next(0).empty());
  EXPECT_TRUE(far->Next(0).empty());
}

TEST_F(LaneGraph, JunctionArmsLeadIntoTheOtherArmsAndStopBeforeTheirPost) {
  qm::GameObject* tpl = qm::Resources::Load("Prefabs/Traffic/Examples/RoadJunction4");
  ASSERT_NE(tpl, nullptr);
  qm::GameObject* junction = qm::Instantiate(tpl, {100, 0, 0}, qm::Quaternion::identity());
  Builder()->UpdateAllWayPoints();
  auto arm = [&](const char* name) {
    return junction->transform()->Find(name)->gameObject()->GetComponent<GridwellWaypointsContainer>();
  };
  GridwellWaypointsContainer *n = arm("LanesN"), *e = arm("LanesE"), *s = arm("LanesS"), *w = arm("LanesW");
  // Arriving from the north (side 1 ends at the junction box): out east, south or west.
  std::vector<LaneRef> next = n->Next(1);
  std::sort(next.begin(), next.end(), [](const LaneRef& x, const LaneRef& y) { return x.way < y.way; });
  std::vector<LaneRef> expected = {{e, 0}, {s, 0}, {w, 0}};
  std::sort(expected.begin(), expected.end(), [](const LaneRef& x, const LaneRef& y) { return x.way < y.way; });
  EXPECT_EQ(next, expected);
  EXPECT_TRUE(n->Next(0).empty());  // leaving the piece: nothing beyond its edge here
  // The arriving lane passes the north post's stop volume: 11.5 m from the centre, 8.5 m in.
  ASSERT_EQ(n->Stops(1).size(), 1u);
  EXPECT_NEAR(n->Stops(1)[0].along, 8.5f, 0.05f);
  const TrafficLight* post = junction->transform()->Find("TrafficLightN")->gameObject()->GetComponent<TrafficLight>();
  EXPECT_EQ(n->Stops(1)[0].volume.get(), post->StopCollider.get());
  EXPECT_TRUE(n->Stops(0).empty());  // the leaving lane has none
}

}  // namespace
}  // namespace Gridwell::Testing
