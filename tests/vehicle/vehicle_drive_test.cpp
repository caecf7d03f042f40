// Acceptance runs of the prefab car on the real physics: standing, hand brake on a slope,
// acceleration, engine braking, braking by reverse input, turning circle, a wall at speed,
// skids, determinism, and the Sandbox scene driven by the keyboard axes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/material.h"
#include "platform/scene/resources.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/store.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_effects.h"

namespace Quillmoor {
namespace {

using qm::GameObject;
using qm::Quaternion;
using qm::Vector3;

// Fifty frames to a simulated second, so Run(1) is 50 steps.
constexpr double kStep = 0.02;
// Multiplying by it turns km/h into m/s: 50 km/h becomes about 13.9 m/s, 100 km/h about 27.8.
constexpr float kKmh = 1.0f / 3.6f;  // m/s per km/h

// Comes before a prefab or scene is loaded: the content root says where to look, and the loaders
// turn the clips and materials it refers to into objects.
void PrepareContent() {
  qm::Assets::SetContentRoot(QM_CONTENT_DIR);
  qm::RegisterAudioClipLoader();
  qm::Material::RegisterLoaders();
}

// No renderer or interface here: these runs need input, physics and the audio subsystem.
void InstallSubsystems(qm::World& world) {
  world.AddSubsystem(std::make_unique<qm::InputSubsystem>());
  world.AddSubsystem(std::make_unique<qm::PhysicsSubsystem>());
  world.AddSubsystem(std::make_unique<qm::AudioSubsystem>());
}

// A static two-triangle mesh: exact wheel contacts (a huge box would not be).
GameObject* MeshQuad(const char* name, Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
  // The corners go round the quad in order, since the two triangles share the diagonal a-c. The
  // order also sets the facing: for FlatGround, (b - a) × (c - a) points up, and the slope below
  // keeps the same order.
  GameObject* go = GameObject::Create(name);
  go->AddComponent<qm::MeshCollider>()->SetTriangles({a, b, c, d}, {0, 1, 2, 0, 2, 3});
  return go;
}

GameObject* FlatGround() { return MeshQuad("Ground", {-500, 0, -500}, {-500, 0, 500}, {500, 0, 500}, {500, 0, -500}); }

// Null when the prefab does not load or carries no controller, so callers check the result before
// they use it. The default height of 0.05 m used by the tests lets the car drop onto its springs.
VehicleController2017* SpawnCar(Vector3 position, Quaternion rotation = Quaternion::identity()) {
  GameObject* prefab = qm::Resources::Load("Prefabs/Cars/Hatchback");
  if (!prefab) return nullptr;
  GameObject* car = qm::Instantiate(prefab, position, rotation);
  return car ? car->GetComponent<VehicleController2017>() : nullptr;
}

class VehicleDrive : public ::testing::Test {
 protected:
  VehicleDrive() {
    PrepareContent();
    InstallSubsystems(world);
    qm::Prefs::Install(&store);
  }
  // Prefs lets go of the store here, before the members are destroyed, so it is not left pointing
  // at a dead store.
  ~VehicleDrive() override { qm::Prefs::Install(nullptr); }

  // Steps the world until `seconds` pass or `done` holds (checked after each frame); the
  // seconds taken.
  double Run(double seconds, const std::function<bool()>& done = {}, const std::function<void()>& everyFrame = {}) {
    // Empty callbacks are skipped. everyFrame runs before the step, so it sets the input for that
    // frame and sees the state left by the last one. The 1e-9 slack absorbs rounding in the summed
    // steps; without it a sum just short of `seconds` would cost one extra frame.
    double t = 0;
    while (t < seconds - 1e-9) {
      if (everyFrame) everyFrame();
      world.Step(kStep);
      t += kStep;
      if (done && done()) break;
    }
    return t;
  }
  // Speed along the car's own nose: negative when it rolls backwards, and sideways sliding adds
  // nothing.
  static float ForwardSpeed(const VehicleController2017* car) {
    return Vector3::Dot(car->rigid->velocity(), car->rigid->rotation() * Vector3::forward());
  }
  // Lets a new car drop onto its springs and come to rest (its body falls asleep).
  void Settle(VehicleController2017* car) {
    // Gives up after 5 s without failing, so a car that stays awake goes on into the test as it
    // is.
    Run(5, [&] { return car->rigid->IsSleeping(); });
  }
  // Accelerates from where the car is until it is at `kmh`; the seconds taken.
  double AccelerateTo(VehicleController2017* car, float kmh, double limit = 20) {
    // One Move call is enough, as the controller keeps its input between frames. Full throttle is
    // still held on return, so the caller must call Move again to lift off or brake.
    car->Move(1, 0, false);
    return Run(limit, [&] { return ForwardSpeed(car) >= kmh * kKmh; });
  }

  qm::World world;
  qm::MemoryStore store;
};

TEST_F(VehicleDrive, StandsStillOnFlatGround) {
  FlatGround();
  VehicleController2017* car = SpawnCar({0, 0.05f, 0});
  ASSERT_NE(car, nullptr);
  Run(1);  // down onto its springs; not yet asleep
  const Vector3 start = car->rigid->position();
  Run(10);
  EXPECT_LT(Vector3::Distance(car->rigid->position(), start), 0.01f);
}

TEST_F(VehicleDrive, HandBrakeHoldsOnTenDegreeSlope) {
  // Metres climbed per metre along z, about 0.176. The surface is y = z * rise, which passes
  // through the origin.
  const float rise = std::tan(10.0f * qm::Mathf::Deg2Rad);
  MeshQuad("Slope", {-50, -10 * rise, -10}, {-50, 100 * rise, 100}, {50, 100 * rise, 100}, {50, -10 * rise, -10});
  // Facing uphill and downhill: the hand brake holds the rear pair only.
  const struct {
    const char* name;
    float x, yaw;
  } cases[] = {{"facing uphill", -20, 0}, {"facing downhill", 20, 180}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // At z = 20 the surface is about 3.53 m high, plus 0.05 m to drop. The pitch lays the car
    // along the slope: nose up (-10) at yaw 0, nose down (10) at yaw 180. The first car stays in
    // the world, so the second stands 40 m to its side.
    VehicleController2017* car = SpawnCar({c.x, 20 * rise + 0.05f, 20}, Quaternion::Euler(c.yaw == 0 ? -10 : 10, c.yaw, 0));
    ASSERT_NE(car, nullptr);
    // Set before the first frame, so the car does not start rolling while it drops. The first
    // second of settling is left out of the measured drift.
    car->Move(0, 0, true);
    Run(1);
    const Vector3 start = car->rigid->position();
    Run(10);
    EXPECT_LT(Vector3::Distance(car->rigid->position(), start), 0.10f);
  }
}

TEST_F(VehicleDrive, AcceleratesThenCoastsToRestByEngineBraking) {
  FlatGround();
  VehicleController2017* car = SpawnCar({0, 0.05f, 0});
  ASSERT_NE(car, nullptr);
  Settle(car);
  const double t = AccelerateTo(car, 50);
  EXPECT_GE(t, 2.0);
  EXPECT_LE(t, 8.0);

  const Vector3 released = car->rigid->position();
  car->Move(0, 0, false);
  const double coast = Run(60, [&] { return car->rigid->velocity().magnitude() < 0.05f; });
  EXPECT_LT(coast, 60.0) << "never came to rest";
  EXPECT_LE(Vector3::Distance(car->rigid->position(), released), 150.0f);
  // With no throttle, each wheel carries a fifth of the brake power as engine braking.
  for (const auto& wheel : car->Wheel_Colliders) EXPECT_FLOAT_EQ(wheel->brakeTorque, car->brakePower / 5);
}

TEST_F(VehicleDrive, ReverseInputStopsStraightThenDrivesBackwardsAtHalfPower) {
  FlatGround();
  VehicleController2017* car = SpawnCar({0, 0.05f, 0});
  ASSERT_NE(car, nullptr);
  Settle(car);
  AccelerateTo(car, 50);
  const Vector3 heading = car->rigid->rotation() * Vector3::forward();
  const Vector3 from = car->rigid->position();
  car->Move(-1, 0, false);
  const double stop = Run(10, [&] { return ForwardSpeed(car) <= 0; });
  EXPECT_LT(stop, 10.0);
  // Stopping from 13.9 m/s within 25 m takes a mean deceleration of v² / 2d, about 3.9 m/s².
  EXPECT_LE(Vector3::Distance(car->rigid->position(), from), 25.0f);
  EXPECT_LT(Vector3::Angle(heading, car->rigid->rotation() * Vector3::forward()), 5.0f);

  // The reverse input from before the stop is still held: the same -1 that braked the car now
  // drives it backwards.
  Run(3);
  EXPECT_LT(ForwardSpeed(car), -1.0f) << "drives backwards";
  EXPECT_TRUE(car->reversing);
  EXPECT_EQ(car->currentGear, 0);
  // Colliders 0 and 1 are the front pair, 2 and 3 the driven rear pair.
  for (std::size_t i : {2u, 3u}) {
    EXPECT_FLOAT_EQ(car->Wheel_Colliders[i]->motorTorque, -car->enginePower / 2) << "backward torque is capped";
    EXPECT_FLOAT_EQ(car->Wheel_Colliders[i]->brakeTorque, 0);
  }
  for (const auto& lamp : car->reverseLights) EXPECT_FLOAT_EQ(lamp->intensity, 1);
  for (const auto& lamp : car->brakeLights) EXPECT_FLOAT_EQ(lamp->intensity, 0);
}

// Least-squares circle through points in the x/z plane (algebraic fit); returns the radius.
double FitCircleRadius(const std::vector<Vector3>& pts) {
  // Minimise sum (x² + z² + D x + E z + F)²: normal equations in D, E, F.
  double sxx = 0, sxz = 0, szz = 0, sx = 0, sz = 0, n = 0, sxr = 0, szr = 0, sr = 0;
  for (const Vector3& p : pts) {
    const double x = p.x, z = p.z, r = x * x + z * z;
    sxx += x * x; sxz += x * z; szz += z * z; sx += x; sz += z; n += 1;
    sxr += x * r; szr += z * r; sr += r;
  }
  // The symmetric 3×3 system for D, E and F. It needs at least three points that are not on one
  // line, or its determinant is zero.
  const double m[3][3] = {{sxx, sxz, sx}, {sxz, szz, sz}, {sx, sz, n}};
  const double rhs[3] = {-sxr, -szr, -sr};
  auto det = [](const double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  const double d = det(m);
  double sol[3];
  // Cramer's rule: column k is replaced by the right-hand side, and the ratio of determinants is
  // unknown k.
  for (int k = 0; k < 3; ++k) {
    double mk[3][3];
    std::memcpy(mk, m, sizeof m);
    for (int r = 0; r < 3; ++r) mk[r][k] = rhs[r];
    sol[k] = det(mk) / d;
  }
  // Expanding (x - cx)² + (z - cz)² = R² gives D = -2cx, E = -2cz and F = cx² + cz² - R². A circle
  // of radius 2 about (3, 0) has D = -6, E = 0, F = 5, which gives back cx = 3 and √(9 - 5) = 2.
  const double cx = -sol[0] / 2, cz = -sol[1] / 2;
  return std::sqrt(cx * cx + cz * cz - sol[2]);
}

// The turning radius of the front axle's centre is wheelbase / sin(steer angle) when no tyre
// slips. Both front wheels steer the same angle (no Ackermann), so at full lock the outer one
// scrubs and the circle comes out somewhat wider.
TEST_F(VehicleDrive, TurningCircleAtFullLockMatchesWheelbase) {
  FlatGround();
  VehicleController2017* car = SpawnCar({0, 0.05f, 0});
  ASSERT_NE(car, nullptr);
  Settle(car);
  const Vector3 frontL = car->Wheel_Colliders[0]->transform()->localPosition();
  const Vector3 frontR = car->Wheel_Colliders[1]->transform()->localPosition();
  const float wheelbase = frontL.z - car->Wheel_Colliders[2]->transform()->localPosition().z;
  const Vector3 frontAxle = (frontL + frontR) * 0.5f;
  const double expected = wheelbase / std::sin(car->maxSteer * qm::Mathf::Deg2Rad);

  const float target = 10 * kKmh;
  // Throttle follows the shortfall, so it has to run every frame. The target is 2.78 m/s: at 2 m/s
  // the throttle is 0.15 + 0.78 = 0.93, and at or above the target it is 0 and engine braking
  // slows the car. Steering stays at full lock.
  auto holdSpeed = [&] {
    const float v = ForwardSpeed(car);
    car->Move(v < target ? qm::Mathf::Min(1.0f, 0.15f + (target - v)) : 0.0f, 1, false);
  };
  // Gets the car up to a steady speed first, so the run-up does not distort the fitted circle.
  Run(5, {}, holdSpeed);
  EXPECT_NEAR(ForwardSpeed(car), target, 0.5f);
  EXPECT_FLOAT_EQ(car->Wheel_Colliders[0]->steerAngle, car->maxSteer) << "full lock below 10 mph";
  std::vector<Vector3> path;
  Run(8, {}, [&] {
    holdSpeed();
    // Turns the axle's offset from the car's frame into the world's. Tracking the body's origin
    // instead would give a different radius from the one expected.
    path.push_back(car->rigid->position() + car->rigid->rotation() * frontAxle);
  });
  EXPECT_NEAR(FitCircleRadius(path), expected, 0.25 * expected) << "wheelbase " << wheelbase;
}

TEST_F(VehicleDrive, NeverPassesThroughAWallAtHundredKmh) {
  FlatGround();
  constexpr float wallZ = 30;
  GameObject* wall = GameObject::Create("Wall");
  // Half the wall's 1.5 m height, so it stands on the ground.
  wall->transform()->SetPosition({0, 0.75f, wallZ});
  wall->AddComponent<qm::BoxCollider>()->SetSize({6, 1.5f, 0.3f});
  VehicleController2017* car = SpawnCar({0, 0.05f, 0});
  ASSERT_NE(car, nullptr);
  Settle(car);
  // At 27.8 m/s the car covers about 0.56 m a frame, more than the wall's 0.3 m thickness, so
  // testing for overlap once a frame could miss it.
  car->rigid->SetVelocity({0, 0, 100 * kKmh});
  car->Move(1, 0, false);
  float furthest = -1e9f;
  // The callback also records the furthest point on each frame; it ends the run early once the
  // car's origin is past the wall's middle.
  Run(3, [&] {
    const float z = car->rigid->position().z;
    furthest = qm::Mathf::Max(furthest, z);
    return z > wallZ;
  });
  // The wall's near face is at 30 - 0.15 = 29.85. The lower bound of 26 below shows that the car
  // really arrived, so the first check cannot pass on a car that stopped short.
  EXPECT_LT(furthest, wallZ - 0.15f) << "the car's centre reached the wall";
  EXPECT_GT(furthest, wallZ - 4.0f) << "the car never got to the wall";
}

TEST_F(VehicleDrive, SlidingRearWheelsLeaveSkidMarks) {
  FlatGround();
  VehicleController2017* car = SpawnCar({0, 0.05f, 0});
  ASSERT_NE(car, nullptr);
  Settle(car);
  AccelerateTo(car, 60);
  // Throttle off, full lock and hand brake together at 60 km/h make the rear wheels slide.
  car->Move(0, 1, true);
  bool skidded = false;
  Run(3, [&] {
    for (SkidMarks* s : car->GetComponentsInChildren<SkidMarks>()) skidded = skidded || s->skiding;
    return skidded;
  });
  EXPECT_TRUE(skidded);
  int trails = 0;
  for (GameObject* go : world.AllObjects())
    if (go->name() == "skid") ++trails;
  EXPECT_GE(trails, 1);
}

struct Pose {
  Vector3 position, velocity;
  Quaternion rotation;
};

// Each call builds its own World and plays the same 6.5 s of input, so two calls can be compared.
// Without a car both Poses would be defaults and compare equal; the test's distance check is there
// for that.
Pose DriveScript() {
  qm::World world;
  InstallSubsystems(world);
  FlatGround();
  VehicleController2017* car = SpawnCar({0, 0.05f, 0});
  if (!car) return {};
  auto run = [&](double s) {
    for (double t = 0; t < s - 1e-9; t += kStep) world.Step(kStep);
  };
  run(1);
  car->Move(1, 0.3f, false);
  run(3);
  car->Move(-1, -0.6f, false);
  run(1.5);
  car->Move(0, 0, true);
  run(1);
  return {car->rigid->position(), car->rigid->velocity(), car->rigid->rotation()};
}

TEST(VehicleDeterminism, SameInputsGiveBitIdenticalRuns) {
  PrepareContent();
  qm::MemoryStore store;
  qm::Prefs::Install(&store);
  const Pose a = DriveScript();
  const Pose b = DriveScript();
  qm::Prefs::Install(nullptr);
  EXPECT_GT(a.position.magnitude(), 5.0f) << "the script drove somewhere";
  // Compared as raw bytes, with no tolerance: a difference in the last bit of one float fails.
  EXPECT_EQ(std::memcmp(&a.position, &b.position, sizeof(Vector3)), 0);
  EXPECT_EQ(std::memcmp(&a.velocity, &b.velocity, sizeof(Vector3)), 0);
  EXPECT_EQ(std::memcmp(&a.rotation, &b.rotation, sizeof(Quaternion)), 0);
}

TEST_F(VehicleDrive, SandboxSceneDrivesByKeyboardAxes) {
  // Created before the load, so that messages from loading, start-up and settling are all checked
  // below.
  qm::LogCapture log;
  ASSERT_TRUE(qm::SceneManager::LoadScene("Sandbox"));
  // The loaded scene becomes active during a frame, so the step comes before the lookups.
  world.Step(kStep);
  EXPECT_EQ(qm::SceneManager::GetActiveScene().name, "Sandbox");
  ASSERT_NE(GameObject::FindWithTag("MainCamera"), nullptr);
  GameObject* player = GameObject::FindWithTag("Player");
  ASSERT_NE(player, nullptr);
  auto* car = player->GetComponent<VehicleController2017>();
  ASSERT_NE(car, nullptr);
  Settle(car);
  for (const qm::LogEntry& e : log.entries()) EXPECT_EQ(e.level, qm::LogLevel::Info) << e.text;
  EXPECT_EQ(player->transform()->GetChild(1)->childCount(), 4) << "second child holds the wheel models";
  EXPECT_NE(GameObject::FindWithTag("Front"), nullptr);
  EXPECT_NE(GameObject::FindWithTag("Back"), nullptr);

  const Vector3 start = car->rigid->position();
  // The test makes no Move call here: the throttle has to reach the car from the axis through the
  // scene's own input.
  qm::Input::SetAxisOverride("Vertical", 1);
  Run(3);
  qm::Input::ClearAllAxisOverrides();
  EXPECT_GT(car->rigid->position().z - start.z, 5.0f);
  EXPECT_GT(car->Revs, 0.0f);
}

}  // namespace
}  // namespace Quillmoor
