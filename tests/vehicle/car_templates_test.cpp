// Every car template of the car list drives: it stands still, accelerates, turns the way it
// is steered and brakes straight on flat ground, each within the band its character gives it
// (the roadster quick, the van heavy and slow).

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/gameobject.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/material.h"
#include "platform/scene/resources.h"
#include "platform/store/store.h"
#include "vehicle/vehicle_controller.h"
#include "content_world.h"

namespace Quillmoor {
namespace {

using qm::GameObject;
using qm::Vector3;

constexpr double kStep = 0.02;
constexpr float kKmh = 1.0f / 3.6f;

class CarTemplates : public testing::ContentWorld {
 protected:
  CarTemplates() : ContentWorld({.input = true, .groundHalf = 2000}) {}

  double Run(double seconds, const std::function<bool()>& done = {}) {
    double t = 0;
    while (t < seconds - 1e-9) {
      world.Step(kStep);
      t += kStep;
      if (done && done()) break;
    }
    return t;
  }
  static float ForwardSpeed(const VehicleController2017* car) {
    return Vector3::Dot(car->rigid->velocity(), car->rigid->rotation() * Vector3::forward());
  }
  static Vector3 Heading(const VehicleController2017* car) { return car->rigid->rotation() * Vector3::forward(); }

};

struct Band {
  const char* name;
  double accelMin, accelMax;  // seconds from rest to 50 km/h
  float stopMax;              // metres from 50 km/h to standstill with full reverse input
  float turnMaxRadius;        // metres, at 15 km/h and full lock
};

// The car list in its order; each car gets its own band.
const Band kBands[] = {
    {"Hatchback", 2.0, 8.0, 25, 9},  {"Pickup", 2.5, 11.0, 28, 11},  {"Roadster", 1.2, 5.0, 22, 9},
    {"Saloon", 2.0, 8.0, 25, 10},    {"Suv", 2.0, 10.0, 28, 11},     {"Van", 4.0, 14.0, 32, 12},
};

TEST_F(CarTemplates, TheCarListHoldsTheSixCarsInOrder) {
  std::vector<GameObject*> all = qm::Resources::LoadAll("Prefabs/Cars");
  ASSERT_EQ(all.size(), std::size(kBands));
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(kBands[i].name);
    EXPECT_EQ(all[i]->name(), kBands[i].name);
    EXPECT_EQ(all[i]->tag(), "Player");
    EXPECT_NE(all[i]->GetComponent<qm::Rigidbody>(), nullptr);
    auto* car = all[i]->GetComponent<VehicleController2017>();
    ASSERT_NE(car, nullptr);
    ASSERT_EQ(car->Wheel_Colliders.size(), 4u);
    EXPECT_EQ(car->brakeLights.size(), 2u);
    EXPECT_GE(static_cast<int>(car->gearsPower.size()), car->numberOfGears);
  }
}

TEST_F(CarTemplates, EachCarStandsAcceleratesTurnsAndBrakes) {
  std::map<std::string, double> accel;
  float x = 0;
  for (const Band& b : kBands) {
    SCOPED_TRACE(b.name);
    GameObject* prefab = qm::Resources::Load(std::string("Prefabs/Cars/") + b.name);
    ASSERT_NE(prefab, nullptr);
    auto* car = qm::Instantiate(prefab, {x, 0.05f, 0}, qm::Quaternion::identity())->GetComponent<VehicleController2017>();
    x += 40;
    Run(1);
    const Vector3 rest = car->rigid->position();
    Run(3);
    EXPECT_LT(Vector3::Distance(car->rigid->position(), rest), 0.02f) << "stands still";
    EXPECT_LT(Vector3::Angle(car->rigid->rotation() * Vector3::up(), Vector3::up()), 3.0f) << "sits level";

    car->Move(1, 0, false);
    const double t = Run(20, [&] { return ForwardSpeed(car) >= 50 * kKmh; });
    accel[b.name] = t;
    EXPECT_GE(t, b.accelMin);
    EXPECT_LE(t, b.accelMax);
    EXPECT_LT(Vector3::Angle(Heading(car), Vector3::forward()), 3.0f) << "runs straight";

    const Vector3 from = car->rigid->position();
    car->Move(-1, 0, false);
    EXPECT_LT(Run(10, [&] { return ForwardSpeed(car) <= 0; }), 10.0);
    EXPECT_LE(Vector3::Distance(car->rigid->position(), from), b.stopMax);
    EXPECT_LT(Vector3::Angle(Heading(car), Vector3::forward()), 5.0f) << "brakes straight";

    // A right-hand circle at walking-to-town speed: the heading turns clockwise seen from above.
    const float target = 15 * kKmh;
    auto hold = [&] {
      const float v = ForwardSpeed(car);
      car->Move(v < target ? 0.6f : 0.0f, 1, false);
      return false;
    };
    Run(4, hold);
    const Vector3 h0 = Heading(car);
    const Vector3 p0 = car->rigid->position();
    Run(1, hold);
    const Vector3 h1 = Heading(car);
    const float turned = Vector3::SignedAngle(h0, h1, Vector3::up());
    EXPECT_GT(turned, 0.0f) << "turns right";
    const float radius = Vector3::Distance(p0, car->rigid->position()) / (turned * qm::Mathf::Deg2Rad);
    EXPECT_LT(radius, b.turnMaxRadius);
    EXPECT_GT(radius, 2.0f);

    // Full lock at town speed keeps every car on its wheels (the lock narrows with speed).
    car->Move(1, 0, false);
    Run(20, [&] { return ForwardSpeed(car) >= 50 * kKmh; });
    car->Move(0.3f, 1, false);
    float worstTilt = 0;
    Run(4, [&] {
      worstTilt = qm::Mathf::Max(worstTilt, Vector3::Angle(car->rigid->rotation() * Vector3::up(), Vector3::up()));
      return false;
    });
    EXPECT_LT(worstTilt, 20.0f) << "stays on its wheels";
    std::printf("%-10s worst tilt %.1f deg\n", b.name, worstTilt);
    car->Move(0, 0, true);
    qm::Destroy(car->gameObject());
    Run(0.1);
  }
  EXPECT_LT(accel["Roadster"], accel["Hatchback"]);
  EXPECT_LT(accel["Hatchback"], accel["Van"]);
  for (const auto& [name, t] : accel) std::printf("%-10s 0-50 km/h %.2f s\n", name.c_str(), t);
}

}  // namespace
}  // namespace Quillmoor
