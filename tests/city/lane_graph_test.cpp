// The lane graph: lane points per side and driving side, distances along a lane, joins between
// pieces and across junctions, and the stop volumes each lane passes through.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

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

// The lane-start lookup the joins use must never miss a start within the join distance, and
// must hand the rows over in row order (the joins list continuations in that order). Starts
// sit on cell edges, below zero, far off the grid and at different heights.
TEST_F(LaneGraph, LaneStartLookupMissesNoStartWithinReachAndKeepsRowOrder) {
  WpData table;
  std::vector<Vector3> starts = {{0, 0, 0},    {32, 0, 0},   {31.999f, 0, -0.001f}, {-32, 0, -32}, {-0.5f, 5, 0.5f},
                                 {64, -3, 30}, {10, 0, 95},  {1.0e9f, 0, 0},        {-40, 0, 20},  {29, 0, 29},
                                 {0, 0, 0},    {100, 0, 100}};
  for (std::size_t i = 0; i < starts.size(); ++i) {
    table.tsActive.push_back(i != 5);  // one inactive row: never a candidate
    table.tf01.push_back(starts[i]);
  }
  struct Query {
    Vector3 p;
    float radius;
  };
  const Query queries[] = {{{0, 0, 0}, 3},     {{0, 0, 0}, 30},      {{31, 0, 1}, 3},  {{-20, 0, -20}, 30},
                           {{64, 0, 30}, 30},  {{1.0e9f, 0, 0}, 3},  {{50, 0, 60}, 60}, {{0, 0, 0}, 0}};
  std::vector<int> got;
  for (const Query& q : queries) {
    table.RowsNear(q.p, q.radius, got);
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
    for (int row = 0; row < table.rows(); ++row) {
      const bool listed = std::find(got.begin(), got.end(), row) != got.end();
      if (!table.tsActive[static_cast<std::size_t>(row)]) {
        EXPECT_FALSE(listed) << "inactive row " << row;
      } else if (Vector3::Distance(q.p, starts[static_cast<std::size_t>(row)]) <= q.radius) {
        EXPECT_TRUE(listed) << "row " << row << " from (" << q.p.x << ", " << q.p.z << ") r " << q.radius;
      }
    }
  }
  // A radius no grid can serve hands over every active row.
  table.RowsNear({0, 0, 0}, std::numeric_limits<float>::quiet_NaN(), got);
  EXPECT_EQ(got.size(), starts.size() - 1);
  // Refilled, the table is looked up afresh.
  table.Clear();
  table.tsActive.push_back(true);
  table.tf01.push_back({500, 0, 500});
  table.RowsNear({500, 0, 501}, 3, got);
  EXPECT_EQ(got, (std::vector<int>{0}));
}

}  // namespace
}  // namespace Gridwell::Testing
