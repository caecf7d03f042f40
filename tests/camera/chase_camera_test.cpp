// The chase cameras: placement behind the car, the yaw that follows only a moving car, the
// field of view that widens with speed up to its ceiling, and the simple follow camera.

#include <cmath>

#include "camera/smooth_follow.h"
#include "camera/smooth_follow2.h"
#include "camera_fixture.h"
#include "platform/render/camera.h"

namespace Quillmoor::testing {
namespace {

using qm::Vector3;

constexpr float kMph = 2.2369363f;

void ExpectNear(Vector3 a, Vector3 b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Yaw difference folded into [0, 180].
float YawGap(float a, float b) { return std::fabs(qm::Mathf::DeltaAngle(a, b)); }

class ChaseCamera : public CameraWorld {
 protected:
  void Build(Vector3 carPos = {}, float carYaw = 0.0f) {
    car = MakeCar(carPos, carYaw);
    qm::GameObject* go = qm::GameObject::Create("Main Camera");
    go->SetTag("MainCamera");
    cam = go->AddComponent<qm::Camera>();
    follow = go->AddComponent<SmoothFollow>();
  }
  qm::Rigidbody* body() const { return car->GetComponent<qm::Rigidbody>(); }
  qm::Transform* camTransform() const { return cam->transform(); }

  VehicleController2017* car = nullptr;
  qm::Camera* cam = nullptr;
  SmoothFollow* follow = nullptr;
};

TEST_F(ChaseCamera, IsPlacedBehindAndAboveTheCarAtTheEndOfTheFirstFrame) {
  Build({5, 0, 3}, 90.0f);  // the car faces +x
  EXPECT_FALSE(follow->initialRotationSet());
  Frames(1);
  ASSERT_TRUE(follow->initialRotationSet());
  EXPECT_EQ(follow->target(), car->transform());
  // 10 m behind (along -x) and 5 m up, looking at the car.
  ExpectNear(camTransform()->position(), {-5, 5, 3}, 1e-3f);
  const Vector3 toCar = (car->transform()->position() - camTransform()->position()).normalized();
  ExpectNear(camTransform()->forward(), toCar, 1e-3f);
}

TEST_F(ChaseCamera, CarAtRestNeverTurnsTheCameraButAMovingCarDoes) {
  Build();
  Frames(1);
  const float startYaw = camTransform()->eulerAngles().y;
  for (float heading : {45.0f, 90.0f, 180.0f, 270.0f, 359.0f}) {
    car->transform()->SetRotation(qm::Quaternion::Euler(0, heading, 0));
    Frames(100);
    EXPECT_LT(YawGap(camTransform()->eulerAngles().y, startYaw), 1e-3f) << "car heading " << heading;
    EXPECT_FLOAT_EQ(follow->rotationDamping(), 0.0f);
  }

  // Now the car drives off at 20 m/s towards +x: the camera swings round behind it.
  car->transform()->SetRotation(qm::Quaternion::Euler(0, 90, 0));
  body()->SetVelocity({20, 0, 0});
  Frames(150);
  EXPECT_FLOAT_EQ(follow->rotationDamping(), 3.0f);  // full rate above 13.3 m/s
  EXPECT_LT(YawGap(camTransform()->eulerAngles().y, 90.0f), 0.5f);
  const Vector3 behind = camTransform()->position() - car->transform()->position();
  EXPECT_NEAR(std::hypot(behind.x, behind.z), 10.0f, 0.5f);
  EXPECT_LT(behind.x, -9.0f);
}

TEST_F(ChaseCamera, FieldOfViewFollowsSpeedAndStopsAtTheCeiling) {
  struct Case {
    float mph;
    float fov;
  };
  // 60 + mph / 5, at most 74.
  for (const Case& c : {Case{0, 60}, Case{35, 67}, Case{70, 74}, Case{100, 74}, Case{160, 74}}) {
    SCOPED_TRACE(c.mph);
    Build();
    Frames(1);
    body()->SetVelocity({0, 0, c.mph / kMph});
    float highest = 0;
    for (int i = 0; i < 60; ++i) {
      Frames(1);
      highest = std::max(highest, cam->fieldOfView);
    }
    EXPECT_NEAR(follow->speed(), c.mph, 0.01f);
    EXPECT_NEAR(cam->fieldOfView, c.fov, 1e-3f);
    EXPECT_LE(highest, 74.0f);
    qm::Destroy(car->gameObject());
    qm::Destroy(cam->gameObject());
    Frames(1);
  }
}

TEST_F(ChaseCamera, WaitsWithoutACarAndSetInitialRotationPlacesItLater) {
  qm::GameObject* go = qm::GameObject::Create("Main Camera");
  go->AddComponent<qm::Camera>();
  follow = go->AddComponent<SmoothFollow>();
  go->transform()->SetPosition({1, 2, 3});
  Frames(3);
  EXPECT_FALSE(follow->initialRotationSet());
  EXPECT_TRUE(log.Contains(qm::LogLevel::Warning, "no VehicleController2017"));
  follow->SetInitialRotation();  // still no car: nothing happens
  ExpectNear(go->transform()->position(), {1, 2, 3}, 0);
}

class FollowCamera2 : public CameraWorld {};

TEST_F(FollowCamera2, SettlesAtTheCarsLocalPointBehindOrInFront) {
  struct Case {
    bool followBehind;
    bool smoothRotation;
    Vector3 expected;  // the car at the origin, facing +x
  };
  for (const Case& c : {Case{true, true, {-3, 3, 0}}, Case{false, true, {3, 3, 0}}, Case{true, false, {-3, 3, 0}}}) {
    SCOPED_TRACE(c.followBehind ? "behind" : "in front");
    VehicleController2017* car = MakeCar({}, 90.0f);
    qm::GameObject* go = qm::GameObject::Create("Chase");
    go->transform()->SetPosition({0, 20, 20});
    auto* follow = go->AddComponent<Kit::SmoothFollow2>();
    follow->followBehind = c.followBehind;
    follow->smoothRotation = c.smoothRotation;
    Frames(150);
    EXPECT_EQ(follow->target.get(), car->transform());
    ExpectNear(go->transform()->position(), c.expected, 1e-2f);
    ExpectNear(go->transform()->forward(), (Vector3{} - c.expected).normalized(), 1e-2f);
    qm::Destroy(car->gameObject());
    qm::Destroy(go);
    Frames(1);
  }
}

TEST_F(ChaseCamera, ClimbsTowardsARaisedCarAtTheHeightDampingRateNotAtOnce) {
  Build();
  Frames(1);
  ASSERT_NEAR(camTransform()->position().y, 5.0f, 1e-3f);
  car->transform()->SetPosition({0, 4, 0});  // the car is lifted 4 m at once
  Frames(1);
  // One frame of 0.02 s at 2/s closes 4 % of the 4 m gap.
  EXPECT_NEAR(camTransform()->position().y, 5.0f + 4.0f * 0.04f, 1e-3f);
  Frames(400);
  EXPECT_NEAR(camTransform()->position().y, 9.0f, 1e-2f);
}

}  // namespace
}  // namespace Quillmoor::testing
