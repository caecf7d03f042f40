// The traffic system's placing rules and messages, and the traffic car's driving: stopping at
// a red light, keeping its distance, and switching between the physics car and the cheap model.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "city/traffic_car.h"
#include "city/traffic_lights.h"
#include "city/traffic_system.h"
#include "city/waypoints_container.h"
#include "city_world.h"
#include "platform/core/transform.h"
#include "platform/scene/resources.h"

namespace Gridwell::Testing {
namespace {

using qm::GameObject;
using qm::Vector3;

class TrafficSystemTest : public CityWorld {
 protected:
  TrafficSystemTest() { Ground(); }
  GameObject* Player(Vector3 at) {
    GameObject* p = GameObject::Create("Player");
    p->SetTag("Player");
    p->transform()->SetPosition(at);
    return p;
  }
  // A traffic system with the sedan as its only template, started on the next frame.
  TrafficSystem* System(GameObject* player, int budget = 20, float around = 300) {
    GameObject* go = GameObject::Create("TrafficSystem");
    go->SetActive(false);
    auto* ts = go->AddComponent<TrafficSystem>();
    if (player) ts->player = player->transform();
    ts->maxVehiclesWithPlayer = budget;
    ts->around = around;
    if (GameObject* tpl = qm::Resources::Load("Prefabs/Traffic/SedanRed")) ts->IaCars.push_back(tpl->GetComponent<TrafficCar>());
    go->SetActive(true);
    return ts;
  }
  static int Cars() {
    GameObject* c = GameObject::Find("CarContainer");
    return c ? c->transform()->childCount() : 0;
  }
};

TEST_F(TrafficSystemTest, SpawnPointsSitInTheMiddleOfSegmentsLongerThan20m) {
  Lanes("Road", {{0, 0, 0}, {0, 0, 20}, {0, 0, 50}});
  TrafficSystem* ts = System(nullptr);
  Frame();
  // Side 0: the 20 m segment gives none, the 30 m one a point 15 m along it; side 1 likewise.
  ASSERT_EQ(ts->spawnPoints().size(), 2u);
  const WpDataSpawn& a = ts->spawnPoints()[0];
  EXPECT_EQ(a.side, 0);
  EXPECT_EQ(a.node, 1);
  EXPECT_FLOAT_EQ(a.locateZ, 15.0f);
  EXPECT_NEAR(a.position.z, 35.0f, 1e-3f);
  EXPECT_NEAR(a.position.x, 1.75f, 1e-3f);
  const WpDataSpawn& b = ts->spawnPoints()[1];
  EXPECT_EQ(b.side, 1);
  EXPECT_EQ(b.node, 0);
  EXPECT_NEAR(b.position.z, 35.0f, 1e-3f);
  EXPECT_NEAR(b.position.x, -1.75f, 1e-3f);
  EXPECT_TRUE(log.Contains(qm::LogLevel::Warning, "You have not set the player in the Traffic System on Inspector"));
}

TEST_F(TrafficSystemTest, CarsGoOnlyWhereThePlayerIsFarEnoughAndCannotSee) {
  // Four roads across the player's sight 100 m away, two hidden behind a building; one road
  // 50 m away; the player in between.
  Lanes("Hidden", {{-15, 0, 100}, {15, 0, 100}});
  Lanes("Open", {{85, 0, 50}, {115, 0, 50}});
  Lanes("Near", {{-65, 0, -15}, {-65, 0, 15}});
  Block({0, 10, 50}, {60, 20, 4});
  GameObject* player = Player({0, 0, 0});
  TrafficSystem* ts = System(player);
  Frame();
  Frame();
  ASSERT_EQ(ts->spawnPoints().size(), 6u);
  int hidden = 0;
  for (qm::Transform* car : GameObject::Find("CarContainer")->transform()->children()) {
    const Vector3 p = car->position();
    EXPECT_NEAR(p.z, 100.0f, 2.5f) << "placed at " << p.x << ", " << p.z;
    ++hidden;
  }
  EXPECT_EQ(hidden, 2);  // one a side of the hidden road
  // Each placed car was set up on its spawn point's lane, to leave when far from the player.
  for (TrafficCar* car : ts->cars()) {
    EXPECT_FLOAT_EQ(car->distanceToSelfDestroy, 300.0f);
    EXPECT_EQ(car->player.get(), player->transform());
    EXPECT_EQ(car->currentNode, 1);
  }
}

TEST_F(TrafficSystemTest, NoCarsWithinEightyMetresOrOverTheBudget) {
  const struct {
    const char* name;
    float playerDistance;
    int budget, alreadyThere, expected;
  } cases[] = {{"player 50 m from every spawn point", 50, 20, 0, 0},
               {"budget full", 100, 10, 10, 10},
               {"room for one", 100, 3, 2, 3}};
  // The cases run one after another in this world: each cleans up what it made.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* road = Lanes("Road", {{-15, 0, 0}, {15, 0, 0}})->gameObject();
    GameObject* player = Player({0, 0, c.playerDistance});
    GameObject* wall = Block({0, 10, c.playerDistance / 2}, {60, 20, 2});  // out of sight: only distance and budget count
    GameObject* container = GameObject::Create("CarContainer");
    for (int i = 0; i < c.alreadyThere; ++i) GameObject::Create("Parked", container->transform());
    TrafficSystem* ts = System(player, c.budget);
    Frame();
    Frame();
    EXPECT_EQ(Cars(), c.expected);
    for (GameObject* g : {road, player, wall, container, ts->gameObject()}) qm::Destroy(g);
    Frame();
  }
}

TEST_F(TrafficSystemTest, ConfigurationProblemsAreLogged) {
  // No budget: an error, and nothing is set up.
  Lanes("Road", {{0, 0, 0}, {0, 0, 30}});
  TrafficSystem* ts = System(Player({0, 0, 200}), 0);
  Frame();
  EXPECT_TRUE(log.Contains(qm::LogLevel::Error, "You need to set the maximum number of vehicles in the Traffic System"));
  EXPECT_TRUE(ts->spawnPoints().empty());
  // A city of the older traffic layout; an empty container is removed.
  GameObject::Create("Traffic-Light-T");
  GameObject* empty = GameObject::Create("Empty");
  empty->AddComponent<GridwellWaypointsContainer>();
  ts->maxVehiclesWithPlayer = 5;
  ts->LoadCars(0);
  EXPECT_TRUE(log.Contains(qm::LogLevel::Error, "It is not compatible with the previous traffic system.\nTo use the new system you need to generate the city again"));
  Frame();
  EXPECT_EQ(GameObject::Find("Empty"), nullptr);
}

TEST_F(TrafficSystemTest, DrivingSideShowsItsRoadMarkings) {
  GameObject* mark = GameObject::Create("Road-Mark");
  GameObject* right = GameObject::Create("RoadMark", mark->transform());
  GameObject* markRev = GameObject::Create("Road-Mark-Rev");
  GameObject* left = GameObject::Create("RoadMarkRev", markRev->transform());
  GridwellWaypointsContainer* way = Lanes("Road", {{0, 0, 0}, {0, 0, 30}});
  GameObject* go = GameObject::Create("TrafficSystem");
  go->SetActive(false);
  auto* ts = go->AddComponent<TrafficSystem>();
  for (int hand : {1, 0, 2}) {
    SCOPED_TRACE(hand);
    ts->DeffineDirection(hand);
    EXPECT_EQ(right->activeSelf(), hand == 0);
    EXPECT_EQ(left->activeSelf(), hand != 0);
    EXPECT_EQ(way->rightHand, hand == 0 ? 1 : 0);
  }
}

// ---- Driving ---------------------------------------------------------------------------------
class TrafficDriving : public TrafficSystemTest {
 protected:
  // A 400 m straight along +z; a registry (traffic system without templates) for the cars.
  void Road() {
    way = Lanes("Road", {{0, 0, 0}, {0, 0, 100}, {0, 0, 200}, {0, 0, 300}, {0, 0, 400}});
    GameObject* go = GameObject::Create("TrafficSystem");
    go->SetActive(false);
    ts = go->AddComponent<TrafficSystem>();
    ts->maxVehiclesWithPlayer = 10;
    ts->player = player->transform();
    go->SetActive(true);
  }
  TrafficCar* Car(float z, bool physics, float cruise = 11.0f) {
    GameObject* tpl = qm::Resources::Load("Prefabs/Traffic/SedanRed");
    GameObject* go = qm::Instantiate(tpl, {1.75f, 0.05f, z}, qm::Quaternion::identity());
    auto* car = go->GetComponent<TrafficCar>();
    car->atualWayScript = way;
    car->sideAtual = 0;
    car->currentNode = 1;
    car->alwaysPhysics = physics;
    car->cruiseSpeed = cruise;
    car->player = player->transform();
    car->tSystem = ts;
    return car;
  }
  // A light post whose stop volume lies across side 0 at z (entered at z - 1.5).
  TrafficLight* Light(float z) {
    GameObject* tpl = qm::Resources::Load("Prefabs/Traffic/TrafficLightPost");
    GameObject* post = qm::Instantiate(tpl, {5.0f, 0, z + 1.0f}, qm::Quaternion::Euler(0, 180, 0));
    ts->UpdateAllWayPoints();
    return post->GetComponent<TrafficLight>();
  }
  GameObject* player = Player({-40, 0, -600});  // far: cars not forced to physics run cheap
  GridwellWaypointsContainer* way = nullptr;
  TrafficSystem* ts = nullptr;
};

TEST_F(TrafficDriving, StopsBeforeARedLightAndGoesOnGreenOnEitherModel) {
  for (bool physics : {true, false}) {
    SCOPED_TRACE(physics ? "physics car" : "cheap model");
    Road();
    Frame();
    TrafficLight* light = Light(150);
    light->SetStatus("1");
    TrafficCar* car = Car(60, physics);
    float maxFront = 0, minY = 1;
    Run(40, [&] {
      maxFront = std::max(maxFront, car->position().z + car->halfLength);
      minY = std::min(minY, car->position().y);
    });
    EXPECT_EQ(car->physics(), physics);
    EXPECT_LT(maxFront, 148.5f);  // never into the volume
    EXPECT_GT(maxFront, 142.0f);  // but drove up to it
    EXPECT_LT(std::fabs(car->speed()), 0.3f);
    EXPECT_EQ(car->holdReason(), TrafficCar::Hold::StopVolume);
    EXPECT_GT(minY, -0.2f);
    light->SetStatus("3");
    Run(15);
    EXPECT_GT(car->position().z, 170.0f);
    EXPECT_LT(std::fabs(car->position().x - 1.75f), 0.4f);  // still in its lane
    for (GameObject* g : {car->gameObject(), light->gameObject(), way->gameObject(), ts->gameObject()}) qm::Destroy(g);
    Frame();
  }
}

TEST_F(TrafficDriving, KeepsItsDistanceBehindAStoppedCar) {
  for (bool physics : {true, false}) {
    SCOPED_TRACE(physics ? "physics car" : "cheap model");
    Road();
    TrafficCar* ahead = Car(120, physics, 0.0f);  // stands
    TrafficCar* car = Car(40, physics);
    float minGap = 1e9f;
    Run(30, [&] {
      minGap = std::min(minGap, (ahead->position().z - ahead->halfLength) - (car->position().z + car->halfLength));
    });
    EXPECT_GT(minGap, 1.5f);
    EXPECT_LT(minGap, 6.0f);
    EXPECT_EQ(car->holdReason(), TrafficCar::Hold::RoadUser);
    EXPECT_EQ(car->heldBy(), ahead);
    for (GameObject* g : {car->gameObject(), ahead->gameObject(), way->gameObject(), ts->gameObject()}) qm::Destroy(g);
    Frame();
  }
}

TEST_F(TrafficDriving, TurnsIntoAPhysicsCarNearThePlayerAndBackWithoutLeavingItsLane) {
  Road();
  TrafficCar* car = Car(20, false);
  Run(3);
  EXPECT_FALSE(car->physics());
  float minY = 1, maxLateral = 0;
  auto watch = [&] {
    minY = std::min(minY, car->position().y);
    maxLateral = std::max(maxLateral, std::fabs(car->position().x - 1.75f));
  };
  // The player comes alongside: a real car from there on.
  player->transform()->SetPosition({-6, 0, car->position().z + 40});
  Run(0.1, watch);
  EXPECT_TRUE(car->physics());
  const float speedAtSwitch = car->speed();
  Run(8, watch);
  EXPECT_GT(car->speed(), speedAtSwitch - 1.0f);  // drove on without a jolt to a stop
  // The player leaves: back to the cheap model.
  player->transform()->SetPosition({-40, 0, -600});
  Run(0.1, watch);
  EXPECT_FALSE(car->physics());
  Run(5, watch);
  EXPECT_GT(minY, -0.2f);
  EXPECT_LT(maxLateral, 0.4f);
}

TEST_F(TrafficDriving, LeavesWhenFartherFromThePlayerThanItsDistance) {
  Road();
  TrafficCar* car = Car(20, false);
  car->distanceToSelfDestroy = 100;
  car->ActivateSelfDestructWhenAwayFromThePlayer();
  player->transform()->SetPosition({-6, 0, 60});
  Run(3);
  EXPECT_TRUE(GameObject::Find(car->gameObject()->name()) != nullptr);
  qm::Ref<TrafficCar> ref(car);
  player->transform()->SetPosition({-6, 0, 500});
  Run(1.5);
  EXPECT_EQ(ref.get(), nullptr);
}

}  // namespace
}  // namespace Gridwell::Testing
