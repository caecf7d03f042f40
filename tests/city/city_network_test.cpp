// The generated city's streets as one traffic network: the lanes of neighbouring pieces join,
// also across road blocks; the signalled crossings offer every way on with the stop volume of
// the driving side's posts on each approach; and a car driven by the lane graph goes from block
// to block, turning at junctions, without leaving the road.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "city/city_autopilot.h"
#include "city/city_generator.h"
#include "city/traffic_car.h"
#include "city/traffic_lights.h"
#include "city/traffic_system.h"
#include "city/waypoints_container.h"
#include "city_world.h"
#include "platform/core/transform.h"
#include "platform/physics/physics.h"
#include "game/game_state.h"
#include "platform/scene/resources.h"
#include "vehicle/driving_input.h"

namespace Gridwell::Testing {
namespace {

using qm::GameObject;
using qm::Vector3;

Vector3 Flat(Vector3 v) { return Vector3{v.x, 0.0f, v.z}.normalized(); }

// Signed turn from heading a to heading b, degrees: positive to the right.
float TurnRight(Vector3 a, Vector3 b) {
  a = Flat(a);
  b = Flat(b);
  const float cross = a.z * b.x - a.x * b.z;  // +z towards +x is a right turn
  return std::atan2(cross, Vector3::Dot(a, b)) * qm::Mathf::Rad2Deg;
}

// The road piece (a direct child of "City-Maker") that holds a lane.
const qm::Transform* PieceOf(const qm::Transform* t) {
  for (; t && t->parent(); t = t->parent())
    if (t->parent()->gameObject()->name() == "City-Maker") return t;
  return nullptr;
}

// Whether anything stands above the road surface under p (a sidewalk, a kerb, a building),
// ignoring the colliders of `self`.
bool OffRoad(Vector3 p, const qm::Transform* self = nullptr) {
  for (const qm::RaycastHit& hit : qm::Physics::RaycastAll(p + Vector3{0, 6, 0}, Vector3{0, -1, 0}, 12.0f)) {
    if (self && hit.transform && hit.transform->IsChildOf(self)) continue;
    return hit.point.y > 0.05f;
  }
  return false;
}

class CityNetwork : public CityWorld {};

TEST_F(CityNetwork, TheFreeDriveCityIsOneNetworkWithSignalledCrossingsOnEitherDrivingSide) {
  GameObject::Create("DefaultSpawn");
  ASSERT_NE(qm::Instantiate(qm::Resources::Load("Prefabs/Modes/FreeDrive")), nullptr);
  Frame();
  auto* ts = world.FindObjectOfType<TrafficSystem>();
  ASSERT_NE(ts, nullptr);
  const auto junctions = world.FindObjectsOfType<TFShiftHand2>();
  ASSERT_GT(junctions.size(), 10u);

  for (int hand : {0, 1, 2}) {
    SCOPED_TRACE(hand);
    ts->DeffineDirection(hand);
    Frame();
    // Only the posts of this driving side stand.
    const char* set = hand == 0 ? "RightHandLights" : hand == 1 ? "LeftHandLights" : "LeftHandLightsJapan";
    for (const TrafficLight* post : world.FindObjectsOfType<TrafficLight>())
      EXPECT_EQ(post->transform()->parent()->gameObject()->name(), set);
    EXPECT_EQ(world.FindObjectsOfType<TrafficLights2>().size(), junctions.size());

    std::vector<LaneRef> lanes;
    std::map<std::pair<const void*, int>, int> index;
    for (GridwellWaypointsContainer* w : world.FindObjectsOfType<GridwellWaypointsContainer>())
      for (int s = 0; s < 2; ++s)
        if (w->SideUsed(s)) index[{w, s}] = static_cast<int>(lanes.size()), lanes.push_back({w, s});
    ASSERT_GT(lanes.size(), 200u);

    // From any lane every other lane can be reached, and back: one network over all blocks,
    // the border's exit, the highway and the satellite town.
    std::vector<std::vector<int>> out(lanes.size()), in(lanes.size());
    int offRoadJoins = 0;
    for (std::size_t i = 0; i < lanes.size(); ++i) {
      const LaneRef& l = lanes[i];
      const Vector3 a = l.way->Node(l.side, l.way->count() - 1);
      const Vector3 ad = Flat(l.way->NodeDirection(l.side, l.way->count() - 2));
      EXPECT_FALSE(l.way->Next(l.side).empty()) << "dead end at " << a.x << ", " << a.z;
      for (const LaneRef& n : l.way->Next(l.side)) {
        const int j = index.at({n.way, n.side});
        out[i].push_back(j);
        in[static_cast<std::size_t>(j)].push_back(static_cast<int>(i));
        // The way across stays on the asphalt (a curve as the cars drive it).
        const Vector3 b = n.way->Node(n.side, 0), bd = Flat(n.way->NodeDirection(n.side, 0));
        const float h = Vector3::Distance(a, b) * 0.4f;
        for (int k = 1; k < 10; ++k) {
          const float t = k / 10.0f, u = 1 - t;
          const Vector3 q = a * (u * u * u) + (a + ad * h) * (3 * u * u * t) + (b - bd * h) * (3 * u * t * t) + b * (t * t * t);
          if (OffRoad(q)) {
            ++offRoadJoins;
            break;
          }
        }
      }
    }
    EXPECT_EQ(offRoadJoins, 0);
    for (const auto* graph : {&out, &in}) {
      std::vector<char> seen(lanes.size(), 0);
      std::vector<int> stack{0};
      seen[0] = 1;
      std::size_t reached = 1;
      while (!stack.empty()) {
        const int u = stack.back();
        stack.pop_back();
        for (int v : (*graph)[static_cast<std::size_t>(u)])
          if (!seen[static_cast<std::size_t>(v)]) seen[static_cast<std::size_t>(v)] = 1, ++reached, stack.push_back(v);
      }
      EXPECT_EQ(reached, lanes.size());
    }

    // Every approach to a signalled crossing stops before it at one active post and offers the
    // ways straight on, left and right.
    int approaches = 0;
    for (const LaneRef& l : lanes) {
      const auto& stops = l.way->Stops(l.side);
      if (stops.empty()) continue;
      ++approaches;
      ASSERT_EQ(stops.size(), 1u);
      const float len = l.way->Length(l.side);
      EXPECT_GT(stops[0].along, len - 4.0f);
      EXPECT_LE(stops[0].along, len);
      ASSERT_NE(stops[0].volume.get(), nullptr);
      // Its post stands (the volume itself is on only while the light is not green).
      EXPECT_TRUE(stops[0].volume->transform()->parent()->gameObject()->activeInHierarchy());
      int straight = 0, left = 0, right = 0;
      const Vector3 ad = l.way->NodeDirection(l.side, l.way->count() - 2);
      for (const LaneRef& n : l.way->Next(l.side)) {
        const float turn = TurnRight(ad, n.way->NodeDirection(n.side, 0));
        if (std::fabs(turn) < 20.0f) ++straight;
        else if (turn > 60.0f && turn < 120.0f) ++right;
        else if (turn < -60.0f && turn > -120.0f) ++left;
      }
      EXPECT_EQ(straight, 1);
      EXPECT_EQ(left, 1);
      EXPECT_EQ(right, 1);
    }
    EXPECT_EQ(approaches, static_cast<int>(4 * junctions.size()));
  }
}

// Two real road blocks in their border; a self-driving car (a traffic car tagged "Player")
// heads for the middle of one block, then of the other, and so on, choosing its way at every
// junction from the lane graph.
TEST_F(CityNetwork, ACarDrivenByTheLaneGraphGoesFromBlockToBlockTurningAtJunctionsOnTheRoad) {
  Ground(2000.0f);
  auto* gen = GameObject::Create("Generator")->AddComponent<CityGenerator>();
  gen->largeBlocks = {qm::Resources::Load("Prefabs/City/Blocks/Block_Rings"),
                      qm::Resources::Load("Prefabs/City/Blocks/Block_Grid")};
  gen->smallBorder = {qm::Resources::Load("Prefabs/City/Borders/SmallBorder")};
  gen->GenerateCity(2, false, false);
  std::vector<const qm::Transform*> blocks;
  for (const qm::Transform* piece : gen->cityRoot()->transform()->children())
    if (piece->gameObject()->name().rfind("Block_", 0) == 0) blocks.push_back(piece);
  ASSERT_EQ(blocks.size(), 2u);

  GameObject* tsGo = GameObject::Create("TrafficSystem");
  tsGo->SetActive(false);
  auto* ts = tsGo->AddComponent<TrafficSystem>();
  ts->maxVehiclesWithPlayer = 1;  // no templates: the system only builds the lane graph
  tsGo->SetActive(true);
  Frame();
  // Start on the first lane of the first block.
  GridwellWaypointsContainer* start = nullptr;
  for (GridwellWaypointsContainer* w : world.FindObjectsOfType<GridwellWaypointsContainer>())
    if (PieceOf(w->transform()) == blocks[0] && w->Length(0) > 40.0f) {
      start = w;
      break;
    }
  ASSERT_NE(start, nullptr);
  GameObject* go = qm::Instantiate(qm::Resources::Load("Prefabs/Traffic/SedanBlue"),
                                   start->Node(0, 0) + Vector3{0, 0.05f, 0}, start->NodeRotation(0, 0));
  go->SetTag("Player");
  ts->player = go->transform();
  auto* car = go->GetComponent<TrafficCar>();
  car->atualWayScript = start;
  car->sideAtual = 0;
  car->currentNode = 1;
  car->headForGoal = true;
  int target = 1;
  car->goal = blocks[1]->position();

  int blockChanges = 0, lefts = 0, rights = 0, offRoad = 0;
  const qm::Transform* lastBlock = blocks[0];
  LaneRef lane{start, 0};
  float lowest = 1e9f;
  Run(900, [&] {
    const Vector3 p = car->position();
    lowest = std::min(lowest, p.y);
    if (OffRoad(p, go->transform())) ++offRoad;
    if (Vector3{p.x - car->goal.x, 0, p.z - car->goal.z}.magnitude() < 90.0f) {
      target = 1 - target;
      car->goal = blocks[static_cast<std::size_t>(target)]->position();
    }
    GridwellWaypointsContainer* way = car->atualWayScript.get();
    if (way && (way != lane.way || car->sideAtual != lane.side)) {
      const float turn = TurnRight(lane.way->NodeDirection(lane.side, lane.way->count() - 2),
                                   way->NodeDirection(car->sideAtual, 0));
      if (turn > 60.0f) ++rights;
      if (turn < -60.0f) ++lefts;
      lane = {way, car->sideAtual};
      const qm::Transform* block = PieceOf(way->transform());
      if (block && block != lastBlock) ++blockChanges, lastBlock = block;
    }
  });
  std::printf("block changes %d, left turns %d, right turns %d\n", blockChanges, lefts, rights);
  EXPECT_GE(blockChanges, 3);  // there and back, and there again
  EXPECT_GE(lefts, 3);
  EXPECT_GE(rights, 3);
  EXPECT_EQ(offRoad, 0);
  EXPECT_GT(lowest, -0.5f);
}

}  // namespace
}  // namespace Gridwell::Testing

namespace Gridwell::Testing {
namespace {

// The driver switch hands the player's car to the city's self-driving player and back.
TEST_F(CityNetwork, TheDriverSwitchDrivesThePlayersCarAlongItsLaneAndHandsTheControlsBack) {
  Ground(1000.0f);
  GridwellWaypointsContainer* road = Lanes("Road", {{0, 0, 0}, {0, 0, 100}, {0, 0, 200}, {0, 0, 300}});
  GameObject* tsGo = GameObject::Create("TrafficSystem");
  tsGo->SetActive(false);
  tsGo->AddComponent<TrafficSystem>()->maxVehiclesWithPlayer = 1;
  tsGo->SetActive(true);
  GameObject* car = qm::Instantiate(qm::Resources::Load("Prefabs/Cars/Hatchback"), road->Node(0, 0) + Vector3{0, 0.3f, 5},
                                    qm::Quaternion::identity());
  ASSERT_NE(car, nullptr);
  auto* input = GameObject::Create("Controller")->AddComponent<Quillmoor::InputSystem>();
  auto* pilot = GameObject::Create("CityAutopilot")->AddComponent<CityAutopilot>();
  Run(1.0);
  ASSERT_FALSE(pilot->driving());  // the switch is off: the player drives

  Quillmoor::Core::AutopilotSwitch::Set(true);
  Run(20.0);
  EXPECT_TRUE(pilot->driving());
  EXPECT_EQ(input->controllType, Quillmoor::InputSystem::InputType::Mobile);
  const Vector3 p = car->transform()->position();
  EXPECT_GT(p.z, 60.0f);                     // it drove along the lane...
  EXPECT_NEAR(p.x, road->Node(0, 1).x, 0.8f);  // ...in it
  EXPECT_NE(pilot->monitor(), nullptr);

  Quillmoor::Core::AutopilotSwitch::Set(false);
  Run(0.1);
  EXPECT_FALSE(pilot->driving());
  EXPECT_EQ(car->GetComponent<TrafficCar>(), nullptr);
  EXPECT_EQ(input->controllType, Quillmoor::InputSystem::InputType::Keyboard);
  EXPECT_EQ(input->motorInput, 0.0f);
  EXPECT_EQ(input->steerInput, 0.0f);
}

}  // namespace
}  // namespace Gridwell::Testing
