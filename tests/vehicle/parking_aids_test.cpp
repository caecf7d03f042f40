// Parking aids on the shipped hatchback: the sensors' beep rhythm read from the silent audio
// backend's play log against walls at set distances, the switches, the rear-view inset while
// reversing, and the guide lines' path (the bicycle model at the car's wheelbase).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "game/keys.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_backend.h"
#include "platform/core/gameobject.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/scene/resources.h"
#include "platform/store/store.h"
#include "vehicle/parking_aids.h"
#include "vehicle/vehicle_controller.h"
#include "content_world.h"

namespace Quillmoor {
namespace {

using qm::Vector3;

class ParkingAidsTest : public testing::ContentWorld {
 protected:
  ParkingAidsTest() : ContentWorld({.input = true, .groundHalf = 200}) {}

  // The car at rest at the origin facing +z, with the switches as given.
  ParkingAids* Car(bool sensors, bool rearView) {
    Keys::Set(Keys::kParkingSensors, sensors ? Keys::kSwitchOn : 0);
    Keys::Set(Keys::kRearViewCamera, rearView ? Keys::kSwitchOn : 0);
    car = qm::Instantiate(qm::Resources::Load("Prefabs/Cars/Hatchback"), {0, 0.05f, 0}, qm::Quaternion::identity());
    auto* aids = car->GetComponent<ParkingAids>();
    Run(2.0);  // settle on the springs
    return aids;
  }
  // A wall across the car's path, its near face `d` metres from the bumper at local z.
  void Wall(float bumperZ, float dir, float d) {
    qm::GameObject* w = qm::GameObject::Create("Wall");
    w->transform()->SetPosition({0, 1, bumperZ + dir * (d + 0.25f)});
    w->AddComponent<qm::BoxCollider>()->SetSize({6, 2, 0.5f});
  }
  void Run(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += 0.02) world.Step(0.02);
  }
  const qm::SilentAudioBackend& Log() const { return static_cast<const qm::SilentAudioBackend&>(audio->backend()); }
  int Count(const std::string& clip, double from) const {
    int n = 0;
    for (const auto& p : Log().played())
      if (p.time >= from && p.clip.find(clip) != std::string::npos) ++n;
    return n;
  }

  qm::GameObject* car = nullptr;
};

TEST(ParkingAidsRules, BeepPeriodRisesFromSilenceToASteadyTone) {
  EXPECT_LT(ParkingAids::BeepPeriod(std::numeric_limits<float>::infinity()), 0);
  EXPECT_LT(ParkingAids::BeepPeriod(1.5f), 0);
  EXPECT_NEAR(ParkingAids::BeepPeriod(1.49f), ParkingAids::kSlowPeriod, 0.01f);
  EXPECT_GT(ParkingAids::BeepPeriod(1.2f), ParkingAids::BeepPeriod(0.6f));
  EXPECT_NEAR(ParkingAids::BeepPeriod(0.31f), ParkingAids::kFastPeriod, 0.01f);
  EXPECT_EQ(ParkingAids::BeepPeriod(0.29f), 0.0f);
  EXPECT_EQ(ParkingAids::BeepPeriod(0.0f), 0.0f);
}

struct Case {
  const char* what;
  float dir;       // +1 a wall ahead, -1 behind
  float distance;  // m from the bumper
  double minRate, maxRate;  // beeps a second over 6 s
  bool tone;
};

TEST_F(ParkingAidsTest, BeepRateFollowsTheDistanceAheadAndBehind) {
  const Case cases[] = {
      {"rear 1.2 m: slow beeps", -1, 1.2f, 1.4, 2.1, false},
      {"front 0.6 m: quick beeps", +1, 0.6f, 3.0, 4.3, false},
      {"rear 0.25 m: a steady tone", -1, 0.25f, 0, 0, true},
      {"rear bumper against the wall: still the tone", -1, 0.01f, 0, 0, true},
      {"rear 2 m: silence", -1, 2.0f, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParkingAids* aids = Car(true, false);
    ASSERT_NE(aids, nullptr);
    Wall(c.dir > 0 ? aids->frontZ : aids->rearZ, c.dir, c.distance);
    Run(0.1);
    const float measured = c.dir > 0 ? aids->frontDistance() : aids->rearDistance();
    if (c.distance < ParkingAids::kRange) {
      EXPECT_NEAR(measured, c.distance, 0.06f);
    }
    const double from = qm::Time::timeAsDouble();
    Run(6.0);
    const double rate = Count("sensorBeep", from) / 6.0;
    EXPECT_GE(rate, c.minRate);
    EXPECT_LE(rate, c.maxRate);
    bool toneLooping = false;
    for (const auto& p : Log().played())
      if (p.time >= from - 0.2 && p.clip.find("sensorTone") != std::string::npos && p.loop) toneLooping = true;
    EXPECT_EQ(toneLooping, c.tone);
    if (c.tone) {
      EXPECT_EQ(Count("sensorTone", from - 0.2), 1);  // started once, held
    }
    for (qm::GameObject* go : world.AllObjects())
      if (go->name() == "Wall" || go == car) qm::Destroy(go);
    Run(0.04);  // the log is kept across cases; each case counts from its own start
  }
}

TEST_F(ParkingAidsTest, SensorsSwitchedOffStaySilentEvenAgainstAWall) {
  ParkingAids* aids = Car(false, false);
  Wall(aids->rearZ, -1, 0.2f);
  Run(3.0);
  EXPECT_EQ(Count("sensor", 0), 0);
}

TEST_F(ParkingAidsTest, RearViewInsetShowsWhileReversingOnlyWhenSwitchedOn) {
  ParkingAids* aids = Car(false, true);
  auto* ctrl = car->GetComponent<VehicleController2017>();
  qm::Camera* cam = aids->rearView.get();
  ASSERT_NE(cam, nullptr);
  EXPECT_FALSE(cam->isActiveAndEnabled());
  ctrl->throttleInput = -1;
  Run(0.5);
  EXPECT_TRUE(aids->insetShown());
  EXPECT_TRUE(cam->isActiveAndEnabled());
  EXPECT_FLOAT_EQ(cam->rect.z, aids->insetRect.z);
  // Looking back: the camera's forward points behind the car.
  EXPECT_LT(Vector3::Dot(cam->transform()->forward(), car->transform()->forward()), -0.5f);
  ctrl->throttleInput = 1;
  Run(2.5);
  EXPECT_FALSE(aids->insetShown());
  EXPECT_FALSE(cam->isActiveAndEnabled());
  qm::Destroy(car);
  Run(0.04);

  aids = Car(false, false);
  car->GetComponent<VehicleController2017>()->throttleInput = -1;
  Run(1.0);
  EXPECT_FALSE(aids->insetShown());
}

TEST(ParkingAidsRules, GuideLinesFollowTheBicycleModelsArc) {
  const float wheelbase = 2.5f, halfTrack = 0.75f, axleZ = -1.2f;
  // Straight: both lines run straight back from the rear wheels.
  for (int side : {-1, 1}) {
    const Vector3 p = ParkingAids::GuidePoint(3, side, 0, wheelbase, halfTrack, axleZ);
    EXPECT_NEAR(p.x, side * halfTrack, 1e-5f);
    EXPECT_NEAR(p.z, axleZ - 3, 1e-5f);
  }
  for (float steer : {-30.0f, -10.0f, 10.0f, 30.0f}) {
    SCOPED_TRACE(steer);
    const float R = wheelbase / std::tan(steer * qm::Mathf::Deg2Rad);
    for (int side : {-1, 1}) {
      const Vector3 start = ParkingAids::GuidePoint(0, side, steer, wheelbase, halfTrack, axleZ);
      EXPECT_NEAR(start.x, side * halfTrack, 1e-4f);
      EXPECT_NEAR(start.z, axleZ, 1e-4f);
      for (float s : {0.5f, 1.5f, 3.0f}) {
        const Vector3 p = ParkingAids::GuidePoint(s, side, steer, wheelbase, halfTrack, axleZ);
        // Each line keeps its distance from the turning centre on the rear axle's line.
        EXPECT_NEAR(std::hypot(p.x - R, p.z - axleZ), std::fabs(side * halfTrack - R), 1e-3f);
        EXPECT_LT(p.z, axleZ);  // behind the axle
        // Reversing with the wheels turned right swings the tail to the right.
        EXPECT_GT((p.x - side * halfTrack) * steer, 0);
      }
    }
  }
}

}  // namespace
}  // namespace Quillmoor
