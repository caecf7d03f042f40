// The wheel model on a four-wheeled test car: standing, holding on a slope, driving,
// steering, braking to a real stop, walls at speed and bit-identical reruns.

#include <cmath>
#include <cstring>
#include <algorithm>
#include <vector>

#include "physics_fixture.h"

namespace qm::testing {
namespace {

float Speed(const TestCar& car) { return car.body->velocity().magnitude(); }

TEST_F(PhysicsTest, CarStandsStillOnFlatGround) {
  Ground();
  TestCar car = TestCar::Build({0, 0.5f, 0});
  Seconds(1.0f);  // settles on its springs
  for (WheelCollider* w : car.wheels) EXPECT_TRUE(w->isGrounded());
  Vector3 start = car.root->transform()->position();
  Seconds(10.0f);
  EXPECT_LT(Vector3::Distance(car.root->transform()->position(), start), 0.01f);
  WheelHit hit;
  ASSERT_TRUE(car.wheels[0]->GetGroundHit(hit));
  EXPECT_NEAR(hit.force, 1200 * 9.81f / 4, 100.0f) << "a quarter of the weight on each wheel";
  EXPECT_EQ(hit.collider, GameObject::Find("Ground")->GetComponent<Collider>());
  EXPECT_LT(std::fabs(hit.sidewaysSlip), 0.01f);
  // Ride height: wheel centre on the ground's surface plus the radius.
  Vector3 pos;
  Quaternion rot;
  car.wheels[0]->GetWorldPose(pos, rot);
  EXPECT_NEAR(pos.y, 0.34f, 0.01f);
}

TEST_F(PhysicsTest, BrakesHoldTheCarOnATenDegreeSlope) {
  struct Case {
    const char* name;
    float front, rear;
  } cases[] = {{"hand brake (rear only)", 0, 1400}, {"engine braking (all four)", 280, 280}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* ground = Ground(0, 10);
    Quaternion tilt = Quaternion::Euler(10, 0, 0);
    TestCar car = TestCar::Build(tilt * Vector3{0, 0.5f, 0}, tilt);
    car.Brake(c.front, c.rear);
    Seconds(1.0f);
    Vector3 start = car.root->transform()->position();
    Seconds(10.0f);
    EXPECT_LT(Vector3::Distance(car.root->transform()->position(), start), 0.10f);
    // Released, it rolls down the hill (+z is downhill).
    car.Brake(0, 0);
    Seconds(2.0f);
    EXPECT_GT(car.root->transform()->position().z - start.z, 1.0f);
    world_->DestroyImmediate(car.root);
    world_->DestroyImmediate(ground);
    Steps(1);
  }
}

TEST_F(PhysicsTest, MotorTorqueDrivesForwardAndBackward) {
  Ground();
  TestCar car = TestCar::Build({0, 0.5f, 0});
  Seconds(0.5f);
  car.Motor(600);
  Seconds(3.0f);
  Vector3 v = car.body->velocity();
  EXPECT_GT(v.z, 3.0f) << "accelerates forward";
  EXPECT_LT(std::fabs(v.x), 0.05f) << "straight";
  EXPECT_GT(car.wheels[2]->rpm(), 0.0f);
  // Rolling wheels: surface speed matches the ground.
  EXPECT_NEAR(car.wheels[2]->rpm() * 2 * Mathf::PI / 60 * 0.34f, v.z, 0.5f);
  car.Motor(-600);
  Seconds(6.0f);
  EXPECT_LT(car.body->velocity().z, -1.0f) << "reverses";
}

TEST_F(PhysicsTest, PositiveSteerTurnsRight) {
  Ground();
  TestCar car = TestCar::Build({0, 0.5f, 0});
  Seconds(0.5f);
  car.Motor(400);
  car.Steer(20);
  Seconds(3.0f);
  float yaw = car.root->transform()->eulerAngles().y;
  EXPECT_GT(yaw, 10.0f);
  EXPECT_LT(yaw, 180.0f);
  EXPECT_GT(car.root->transform()->position().x, 0.5f);
  Vector3 pos;
  Quaternion rot;
  car.wheels[0]->GetWorldPose(pos, rot);
  // The wheel's axle (its right, which spin leaves alone) is turned 20 degrees right of the car's.
  EXPECT_NEAR(Vector3::SignedAngle(car.root->transform()->right(), rot * Vector3::right(), Vector3::up()), 20.0f, 0.5f);
}

TEST_F(PhysicsTest, BrakingBringsTheCarToARealStopWithoutJitter) {
  Ground();
  TestCar car = TestCar::Build({0, 0.5f, 0});
  Seconds(0.5f);
  car.body->SetVelocity({0, 0, 15});
  car.Brake(1400, 700);
  Seconds(6.0f);
  EXPECT_LT(Speed(car), 1e-3f);
  EXPECT_LT(car.root->transform()->position().z, 40.0f);
  Vector3 stopped = car.root->transform()->position();
  Seconds(3.0f);
  EXPECT_LT(Vector3::Distance(car.root->transform()->position(), stopped), 1e-3f);
  // Locked wheels while skidding hard are real slip.
}

TEST_F(PhysicsTest, HardBrakingAtSpeedLocksWheelsAndSlides) {
  Ground();
  TestCar car = TestCar::Build({0, 0.5f, 0});
  Seconds(0.5f);
  car.body->SetVelocity({0, 0, 20});
  Steps(1);
  car.Brake(6000, 6000);
  Steps(5);
  WheelHit hit;
  ASSERT_TRUE(car.wheels[0]->GetGroundHit(hit));
  EXPECT_LT(hit.forwardSlip, -0.5f) << "wheel slower than the ground: locked";
  EXPECT_NEAR(car.wheels[0]->rpm(), 0.0f, 1.0f);
  EXPECT_GT(Speed(car), 15.0f) << "the tyres can only take so much";
}

TEST_F(PhysicsTest, SideSlipShowsOnlyInASkid) {
  Ground();
  TestCar car = TestCar::Build({0, 0.5f, 0});
  Seconds(0.5f);
  car.body->SetVelocity({0, 0, 12});
  Seconds(0.5f);
  WheelHit hit;
  ASSERT_TRUE(car.wheels[3]->GetGroundHit(hit));
  EXPECT_LT(std::fabs(hit.sidewaysSlip), 0.01f) << "rolling straight";
  EXPECT_NEAR(hit.forwardDir.z, 1.0f, 1e-3f);
  EXPECT_NEAR(hit.sidewaysDir.x, 1.0f, 1e-3f);
  car.body->SetVelocity({8, 0, 12});  // thrown sideways: more than the tyres can hold at once
  Steps(2);
  ASSERT_TRUE(car.wheels[3]->GetGroundHit(hit));
  EXPECT_GT(hit.sidewaysSlip, 0.07f);
}

TEST_F(PhysicsTest, CarNeverPassesThroughAThinWallAt100Kmh) {
  Ground();
  StaticBox("Wall", {0, 1.5f, 30}, {6, 3, 0.3f});
  TestCar car = TestCar::Build({0, 0.5f, 0});
  Seconds(0.5f);
  car.body->SetVelocity({0, 0, 100 / 3.6f});
  for (int i = 0; i < 150; ++i) {
    Steps(1);
    ASSERT_LT(car.root->transform()->position().z, 30.0f - 2.0f + 0.3f) << "step " << i;
  }
}

TEST_F(PhysicsTest, SleepingCarWakesWhenDriven) {
  Ground();
  TestCar car = TestCar::Build({0, 0.5f, 0});
  car.Brake(300, 300);
  Seconds(5.0f);
  EXPECT_TRUE(car.body->IsSleeping());
  car.Brake(0, 0);
  car.Motor(500);
  Seconds(1.0f);
  EXPECT_FALSE(car.body->IsSleeping());
  EXPECT_GT(car.body->velocity().z, 0.5f);
}

// One run of a scripted drive; returns every pose the car had, as raw floats.
std::vector<float> DriveOnce() {
  World world;
  world.AddSubsystem(std::make_unique<PhysicsSubsystem>());
  GameObject* g = GameObject::Create("Ground");
  auto* m = g->AddComponent<MeshCollider>();
  m->SetTriangles({{-200, 0, -200}, {200, 0, -200}, {200, 0, 200}, {-200, 0, 200}}, {0, 2, 1, 0, 3, 2});
  GameObject* ramp = GameObject::Create("Ramp");
  ramp->transform()->SetPositionAndRotation({0, 0, 15}, Quaternion::Euler(-8, 0, 0));
  ramp->AddComponent<BoxCollider>()->SetSize({6, 0.5f, 6});
  TestCar car = TestCar::Build({0, 0.5f, 0});
  std::vector<float> out;
  for (int i = 0; i < 400; ++i) {
    car.Motor(i < 200 ? 900.0f : 0.0f);
    car.Steer(i > 120 && i < 260 ? 25.0f : -5.0f);
    car.Brake(i > 300 ? 1000.0f : 0.0f, i > 300 ? 500.0f : 0.0f);
    world.Step(0.02);
    Vector3 p = car.root->transform()->position();
    Quaternion q = car.root->transform()->rotation();
    out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
  }
  return out;
}

TEST(PhysicsDeterminism, TwoRunsAreBitIdentical) {
  std::vector<float> a = DriveOnce();
  std::vector<float> b = DriveOnce();
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
  EXPECT_GT(std::fabs(a[a.size() - 5]), 1.0f) << "the car did drive somewhere";
}

}  // namespace
}  // namespace qm::testing

namespace qm::testing {
namespace {

// Radius of the circle through three points in the x/z plane.
float CircleRadius(Vector3 a, Vector3 b, Vector3 c) {
  float ab = Vector3::Distance(a, b), bc = Vector3::Distance(b, c), ca = Vector3::Distance(c, a);
  float cross = std::fabs((b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x));
  return ab * bc * ca / std::max(2 * cross, 1e-6f);
}

// At full lock and walking pace the undriven front wheels roll (no wheel stays locked once its
// side grip is in use) and the car turns on the circle the wheelbase and the lock give.
TEST_F(PhysicsTest, FullLockAtWalkingPaceRollsTheFreeWheelsOnTheGeometricCircle) {
  Ground();
  TestCar car = TestCar::Build({0, 0.5f, 0});
  Seconds(0.5f);
  const float steer = 43, target = 10 / 3.6f, wheelbase = 2.6f;
  car.Steer(steer);
  auto rearAxle = [&] { return car.root->transform()->position() - car.root->transform()->forward() * (wheelbase / 2); };
  std::vector<Vector3> path;
  float worstSlip = 0;
  for (int i = 0; i < 600; ++i) {
    float v = Vector3::Dot(car.body->velocity(), car.root->transform()->forward());
    car.Motor(std::clamp((target - v) * 800.0f, 0.0f, 600.0f));
    Steps(1);
    if (i < 300) continue;  // up to speed and into the circle
    path.push_back(rearAxle());
    for (int k : {0, 1}) {
      WheelHit hit;
      ASSERT_TRUE(car.wheels[k]->GetGroundHit(hit));
      worstSlip = std::max(worstSlip, std::fabs(hit.forwardSlip));
    }
  }
  EXPECT_NEAR(Vector3::Dot(car.body->velocity(), car.root->transform()->forward()), target, 0.3f);
  EXPECT_LT(worstSlip, 0.05f) << "the unbraked front wheels roll";
  const float expected = wheelbase / std::tan(steer * Mathf::Deg2Rad);
  float r = CircleRadius(path[0], path[path.size() / 3], path[2 * path.size() / 3]);
  EXPECT_NEAR(r, expected, 0.10f * expected);
}

// A car dropped onto its springs with its weight forward and the engine-braking torque on all
// four wheels: from its first settled frames it reads no motion a game rule could take for
// driving off (forward or backward), and it stays where it settled.
TEST_F(PhysicsTest, SpawnedCarReadsNoVelocityOnceSettled) {
  Ground();
  TestCar car = TestCar::Build({0, 0.53f, 0});
  car.body->SetCenterOfMass({0, 0.35f, 0.05f});
  car.Brake(200, 200);
  Seconds(0.5f);
  const Vector3 settled = car.root->transform()->position();
  for (int i = 0; i < 250; ++i) {
    Steps(1);
    Vector3 v = car.body->velocity();
    float forward = Vector3::Dot(v, car.root->transform()->forward());
    float sideways = Vector3::Dot(v, car.root->transform()->right());
    ASSERT_LT(std::fabs(forward), 1e-4f) << "step " << i;
    ASSERT_LT(std::fabs(sideways), 1e-3f) << "step " << i;
  }
  EXPECT_TRUE(car.body->IsSleeping());
  EXPECT_LT(Vector3::Distance(car.root->transform()->position(), settled), 1e-3f);
  // Still a car: released brakes and throttle wake it.
  car.Brake(0, 0);
  car.Motor(500);
  Seconds(0.5f);
  EXPECT_GT(car.body->velocity().z, 0.3f);
}

}  // namespace
}  // namespace qm::testing

namespace qm::testing {
namespace {

// The wheel's body is looked up once and kept; every change of the hierarchy between the wheel
// and its body, and every body added or removed, must still show at once (a stale answer would
// hang the wheel off a destroyed body).
TEST_F(PhysicsTest, WheelBodyFollowsHierarchyAndBodyChanges) {
  Ground();
  TestCar car = TestCar::Build({0, 0.5f, 0});
  TestCar other = TestCar::Build({10, 0.5f, 0});
  Steps(2);
  WheelCollider* w = car.wheels[0];
  Vector3 pos;
  Quaternion rot;
  EXPECT_EQ(w->attachedRigidbody(), car.body);
  EXPECT_EQ(w->attachedRigidbody(), car.body) << "second read, from the kept answer";

  GameObject* mid = GameObject::Create("Mid", car.root->transform());
  w->transform()->SetParent(mid->transform());
  EXPECT_EQ(w->attachedRigidbody(), car.body) << "through an object without a body";
  Rigidbody* midBody = mid->AddComponent<Rigidbody>();
  EXPECT_EQ(w->attachedRigidbody(), midBody) << "a body added nearer the wheel";
  Steps(1);
  EXPECT_EQ(w->attachedRigidbody(), midBody);
  world_->DestroyImmediate(midBody);
  EXPECT_EQ(w->attachedRigidbody(), car.body) << "the nearer body destroyed";
  w->GetWorldPose(pos, rot);

  w->transform()->SetParent(other.root->transform());
  EXPECT_EQ(w->attachedRigidbody(), other.body) << "moved to another car";
  w->transform()->SetParent(nullptr);
  EXPECT_EQ(w->attachedRigidbody(), nullptr) << "on its own";
  w->GetWorldPose(pos, rot);
  w->transform()->SetParent(other.root->transform());
  world_->DestroyImmediate(other.body);
  EXPECT_EQ(w->attachedRigidbody(), nullptr) << "its car's body destroyed";
  w->GetWorldPose(pos, rot);
  Steps(2);
}

// Wheels stand on what is solid under them: a trigger volume between the wheel and the road is
// passed through, and a dynamic body under the wheels is stood on (and carries the load).
TEST_F(PhysicsTest, WheelRaysSkipTriggersAndStandOnBodies) {
  Ground();
  StaticBox("Zone", {0, 0.3f, 0}, {6, 0.6f, 6}, /*trigger=*/true);
  GameObject* pad = DynamicBox("Pad", {20, 0.25f, 0}, {6, 0.5f, 6}, 5000.0f);
  TestCar onRoad = TestCar::Build({0, 0.5f, 0});
  TestCar onPad = TestCar::Build({20, 1.0f, 0});
  Seconds(1.0f);
  for (int i = 0; i < 4; ++i) {
    WheelHit hit;
    ASSERT_TRUE(onRoad.wheels[i]->GetGroundHit(hit));
    EXPECT_EQ(hit.collider, GameObject::Find("Ground")->GetComponent<Collider>());
    ASSERT_TRUE(onPad.wheels[i]->GetGroundHit(hit));
    EXPECT_EQ(hit.collider, pad->GetComponent<Collider>());
    EXPECT_EQ(hit.collider->attachedRigidbody(), pad->GetComponent<Rigidbody>()) << "wheel " << i;
  }
  EXPECT_NEAR(onPad.root->transform()->position().y, onRoad.root->transform()->position().y + 0.5f, 0.05f);
}

}  // namespace
}  // namespace qm::testing
