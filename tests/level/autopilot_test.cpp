// The autopilot on the real car and physics, on open ground: it follows forward and reverse
// routes, stops where the route ends with the route's heading, drives only through the
// player's input component, and hands the car back when switched off.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "level/autopilot.h"
#include "level/trailer_connection.h"
#include "platform/audio/audio.h"
#include "platform/core/gameobject.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/material.h"
#include "platform/scene/resources.h"
#include "platform/store/store.h"
#include "vehicle/driving_input.h"
#include "vehicle/trailer.h"
#include "vehicle/vehicle_controller.h"

namespace Quillmoor::Game {
namespace {

using qm::GameObject;
using qm::Vector3;

constexpr double kStep = 0.02;

class AutopilotDrive : public ::testing::Test {
 protected:
  AutopilotDrive() {
    qm::Assets::SetContentRoot(QM_CONTENT_DIR);
    qm::RegisterAudioClipLoader();
    qm::Material::RegisterLoaders();
    world.AddSubsystem(std::make_unique<qm::InputSubsystem>());
    world.AddSubsystem(std::make_unique<qm::PhysicsSubsystem>());
    world.AddSubsystem(std::make_unique<qm::AudioSubsystem>());
    qm::Prefs::Install(&store);
    GameObject* ground = GameObject::Create("Ground");
    ground->AddComponent<qm::MeshCollider>()->SetTriangles(
        {{-300, 0, -300}, {-300, 0, 300}, {300, 0, 300}, {300, 0, -300}}, {0, 1, 2, 0, 2, 3});
    Autopilot::SetEnabled(false);
  }
  ~AutopilotDrive() override {
    Autopilot::SetEnabled(false);
    qm::Prefs::Install(nullptr);
  }

  VehicleController2017* SpawnCar(const std::string& prefab, Vector3 at, float yaw) {
    GameObject* t = qm::Resources::Load(prefab);
    if (!t) return nullptr;
    GameObject* go = qm::Instantiate(t, at, qm::Quaternion::Euler(0, yaw, 0));
    return go ? go->GetComponent<VehicleController2017>() : nullptr;
  }

  // The player's controls, the route and the driver; the controls find the car on their
  // first frame, as in a level.
  Autopilot* AddDriver(std::vector<AutopilotSegment> segments, Vector3 origin = {}) {
    input = GameObject::Create("Controller")->AddComponent<InputSystem>();
    GameObject* level = GameObject::Create("Level");
    level->transform()->SetPosition(origin);
    level->AddComponent<AutopilotRoute>()->segments = std::move(segments);
    return GameObject::Create("Driver")->AddComponent<Autopilot>();
  }

  // Frames until the driver parks or `seconds` pass; the seconds taken.
  double RunUntilParked(Autopilot* driver, double seconds) {
    double t = 0;
    while (t < seconds && !driver->parked()) {
      world.Step(kStep);
      t += kStep;
    }
    return t;
  }

  static float Yaw(const VehicleController2017* car) { return car->transform()->eulerAngles().y; }
  static float YawError(float yaw, float want) { return std::fabs(qm::Mathf::DeltaAngle(yaw, want)); }

  qm::MemoryStore store;
  qm::World world;
  InputSystem* input = nullptr;
};

struct RouteCase {
  const char* name;
  std::vector<AutopilotSegment> segments;
  Vector3 end;     // where the car's centre must come to rest (route frame)
  float endYaw;    // the car's heading there, degrees
  double seconds;  // a generous bound on the drive
};

std::vector<RouteCase> Routes() {
  return {
      {"straight_in", {{false, {{0, 0, 0}, {0, 0, 18}}, 4}}, {0, 0, 18}, 0, 25},
      {"reverse_in", {{true, {{0, 0, 0}, {0, 0, -12}}, 2}}, {0, 0, -12}, 0, 25},
      {"turn_into_bay", {{false, {{0, 0, 0}, {0, 0, 12}, {2, 0, 17}, {7, 0, 19}, {14, 0, 19}}, 3}}, {14, 0, 19}, 90, 35},
      // Past the bay, then back into it: the stop between the two segments changes direction.
      {"forward_then_reverse",
       {{false, {{0, 0, 0}, {0, 0, 14}, {3, 0, 19}, {8, 0, 21}}, 3},
        {true, {{8, 0, 21}, {3, 0, 21}, {-4, 0, 21}}, 1.5f}},
       {-4, 0, 21}, 90, 45},
      // A segment without two distinct points (a designer's slip) is skipped, not waited on.
      {"degenerate_segment_skipped",
       {{false, {{0, 0, 0}, {0, 0, 10}}, 3}, {true, {{0, 0, 10}, {0, 0, 10}}, 2}, {false, {{0, 0, 10}, {0, 0, 16}}, 3}},
       {0, 0, 16}, 0, 30},
  };
}

TEST_F(AutopilotDrive, FollowsRoutesAndParksWithTheRoutesHeading) {
  const std::vector<RouteCase> routes = Routes();
  for (std::size_t i = 0; i < routes.size(); ++i) {
    const RouteCase& c = routes[i];
    SCOPED_TRACE(c.name);
    // Each case on fresh objects far from the last, so nothing of one case meets the next.
    const Vector3 origin{60.0f * static_cast<float>(i) - 150, 0, -100};
    VehicleController2017* car = SpawnCar("Prefabs/Cars/Hatchback", origin, 0);
    ASSERT_NE(car, nullptr);
    Autopilot* driver = AddDriver(c.segments, origin);
    Autopilot::SetEnabled(true);
    const double taken = RunUntilParked(driver, c.seconds);
    EXPECT_TRUE(driver->parked()) << "still on segment " << driver->segmentIndex() << " after " << taken << " s";
    const Vector3 at = car->transform()->position() - origin;
    EXPECT_LT((Vector3(at.x, 0, at.z) - c.end).magnitude(), 0.35f) << at.x << ", " << at.z;
    EXPECT_LT(YawError(Yaw(car), c.endYaw), 4.0f) << Yaw(car);
    // Standing still a while later (the hand brake holds it).
    for (int i = 0; i < 50; ++i) world.Step(kStep);
    EXPECT_LT(car->rigid->velocity().magnitude(), 0.05f);
    Autopilot::SetEnabled(false);
    world.Step(kStep);
    qm::Destroy(car->gameObject());
    qm::Destroy(driver->gameObject());
    qm::Destroy(qm::GameObject::Find("Level"));
    qm::Destroy(input->gameObject());
    world.Step(kStep);
  }
}

TEST_F(AutopilotDrive, DrivesThroughTheInputComponentAndHandsBackWhenOff) {
  VehicleController2017* car = SpawnCar("Prefabs/Cars/Hatchback", {}, 0);
  ASSERT_NE(car, nullptr);
  Autopilot* driver = AddDriver({{false, {{0, 0, 0}, {0, 0, 40}}, 4}});
  world.Step(kStep);
  world.Step(kStep);
  ASSERT_EQ(input->controller.get(), car);
  EXPECT_EQ(input->controllType, InputSystem::InputType::Keyboard);

  Autopilot::SetEnabled(true);
  for (int i = 0; i < 100; ++i) world.Step(kStep);
  EXPECT_GT(input->motorInput, 0.0f) << "the throttle goes through the input component";
  world.Step(kStep);
  EXPECT_NEAR(car->throttleInput, input->motorInput, 0.05f);
  EXPECT_GT(car->rigid->velocity().z, 1.0f);
  // The keyboard does not fight the driver while it holds the car.
  qm::Input::SetAxisOverride("Vertical", -1);
  world.Step(kStep);
  EXPECT_GT(car->throttleInput, 0.0f);
  qm::Input::ClearAxisOverride("Vertical");

  Autopilot::SetEnabled(false);
  world.Step(kStep);
  EXPECT_EQ(input->controllType, InputSystem::InputType::Keyboard) << "the player's layout is restored";
  EXPECT_EQ(input->motorInput, 0.0f);
  EXPECT_FALSE(driver->parked());
}

// Backing onto a trailer ends where the car couples, well before the segment's last point
// (which lies inside the trailer): then the car tows it along the next segment.
TEST_F(AutopilotDrive, BackingOntoATrailerEndsAtTheCoupling) {
  VehicleController2017* car = SpawnCar("Prefabs/Cars/Hatchback", {0, 0.05f, 0}, 0);
  ASSERT_NE(car, nullptr);
  // The trailer's body starts 4.5 m behind the car's centre; its coupling is about 1 m back.
  Trailer* trailer = qm::Instantiate(qm::Resources::Load("Prefabs/Trailer/Trailer"), {0, 0.05f, -5.8f}, {})
                         ->GetComponent<Trailer>();
  ASSERT_NE(trailer, nullptr);
  GameObject::Create("HitchMount")->AddComponent<HitchMount>()->_hitch = qm::Resources::Load("Prefabs/Trailer/Hitch");
  Autopilot* driver = AddDriver({{true, {{0, 0, 0}, {0, 0, -6}}, 1.2f, true}, {false, {{0, 0, -1}, {0, 0, 12}}, 3}});
  for (int i = 0; i < 30; ++i) world.Step(kStep);  // settle; the car gets its hitch
  Autopilot::SetEnabled(true);
  float furthestBack = 0;
  for (double t = 0; t < 40 && !driver->parked(); t += kStep) {
    world.Step(kStep);
    furthestBack = std::min(furthestBack, car->transform()->position().z);
  }
  EXPECT_TRUE(driver->parked()) << "still on segment " << driver->segmentIndex();
  EXPECT_TRUE(trailer->isActive);
  EXPECT_GT(furthestBack, -2.0f) << "backed on past the coupling, pushing the trailer";
  EXPECT_NEAR(car->transform()->position().z, 12.0f, 0.35f);
  const Vector3 back = car->transform()->InverseTransformPoint(trailer->transform()->position());
  EXPECT_LT(back.z, -3.5f) << "towed behind the car";
}

}  // namespace
}  // namespace Quillmoor::Game
