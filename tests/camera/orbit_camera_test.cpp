// The touch orbit camera: start-up, single-finger drag with the pitch limits, pinch zoom and
// its clamp, the angle clamp, and the drag switch.

#include "camera/orbit_camera.h"
#include "camera_fixture.h"
#include "platform/render/camera.h"

namespace Quillmoor::testing {
namespace {

using qm::Vector2;
using qm::Vector3;

TEST(ClampAngle, WrapsOnceThenClamps) {
  struct Case {
    float angle, min, max, expected;
  };
  for (const Case& c : {
           Case{45, 10, 80, 45},
           Case{5, 10, 80, 10},
           Case{95, 10, 80, 80},
           Case{-400, -360, 360, -40},  // below -360: +360
           Case{400, -360, 360, 40},    // above 360: -360
           Case{370, 0, 20, 10},
           Case{-370, 10, 80, 10},      // -10 after the wrap, then the floor
           Case{-360, -360, 360, -360}, // the bounds themselves are not wrapped
           Case{360, -360, 360, 360},
           Case{725, -360, 360, 360},   // wrapped only once: 365, then clamped
       }) {
    EXPECT_FLOAT_EQ(Kit::CameraMove::ClampAngle(c.angle, c.min, c.max), c.expected)
        << c.angle << " in [" << c.min << ", " << c.max << "]";
  }
}

class OrbitCamera : public CameraWorld {
 protected:
  OrbitCamera() {
    player = MakeCar({0, 0, 0});
    qm::GameObject* go = qm::GameObject::Create("Camera-4-Orbit");
    go->transform()->SetEulerAngles({30, 0, 0});
    go->AddComponent<qm::Camera>();
    orbit = go->AddComponent<Kit::CameraMove>();
    orbit->canDrag = true;
    orbit->pinchSpeed = 1.0f;
  }
  float DistanceToTarget() const {
    return Vector3::Distance(orbit->transform()->position(), player->transform()->position());
  }

  VehicleController2017* player = nullptr;
  Kit::CameraMove* orbit = nullptr;
};

TEST_F(OrbitCamera, FindsThePlayerAfterItsStartDelayAndOrbitsAtItsDistance) {
  Frames(1);
  EXPECT_FLOAT_EQ(orbit->y, 30.0f);  // read from its own rotation
  EXPECT_EQ(orbit->target.get(), nullptr);
  Frames(20);
  ASSERT_EQ(orbit->target.get(), player->transform());
  EXPECT_FLOAT_EQ(orbit->x, -15.0f);  // newXValue
  EXPECT_NEAR(DistanceToTarget(), 1.5f, 1e-4f);
  const Vector3 e = orbit->transform()->eulerAngles();
  EXPECT_NEAR(e.x, 30.0f, 1e-3f);
  EXPECT_NEAR(qm::Mathf::DeltaAngle(e.y, -15.0f), 0.0f, 1e-3f);
}

TEST_F(OrbitCamera, OneFingerDragTurnsAndPitchStaysInsideItsLimits) {
  Frames(20);
  input.TouchBegin(1, {100, 100});
  Frames(1);
  input.TouchMove(1, {110, 100});  // 10 px right: yaw +35°
  Frames(1);
  EXPECT_NEAR(orbit->x, -15.0f + 35.0f, 1e-3f);
  EXPECT_NEAR(orbit->y, 30.0f, 1e-3f);
  input.TouchMove(1, {110, -900});  // far down: pitch would pass the upper limit
  Frames(1);
  EXPECT_FLOAT_EQ(orbit->y, 80.0f);
  input.TouchMove(1, {110, 2000});  // far up: held at the lower limit
  Frames(1);
  EXPECT_FLOAT_EQ(orbit->y, 10.0f);
  EXPECT_NEAR(DistanceToTarget(), 1.5f, 1e-4f);
}

TEST_F(OrbitCamera, SpreadingTwoFingersMovesAwayAndTheDistanceIsClampedNextFrame) {
  Frames(20);
  const float before = DistanceToTarget();
  input.TouchBegin(1, {100, 100});
  input.TouchBegin(2, {200, 100});
  Frames(1);
  input.TouchMove(1, {50, 100});
  input.TouchMove(2, {250, 100});
  Frames(1);
  // |(-50,0) - (50,0)| × pinchSpeed / 10 = 10 m further out this frame.
  EXPECT_NEAR(orbit->distance, 11.5f, 1e-3f);
  EXPECT_GT(DistanceToTarget(), before + 5.0f);
  Frames(1);
  EXPECT_FLOAT_EQ(orbit->distance, orbit->maxDistance);
  EXPECT_NEAR(DistanceToTarget(), orbit->maxDistance, 1e-4f);

  // Pinching back in moves closer, and the next frame's clamp holds the floor.
  input.TouchMove(1, {140, 100});
  input.TouchMove(2, {160, 100});
  Frames(1);
  EXPECT_LT(orbit->distance, orbit->minDistance);
  Frames(1);
  EXPECT_FLOAT_EQ(orbit->distance, orbit->minDistance);
  EXPECT_NEAR(DistanceToTarget(), orbit->minDistance, 1e-4f);
}

TEST_F(OrbitCamera, ScrollWheelZoomsWithinTheLimits) {
  Frames(20);
  input.Scroll(-5);  // -0.5 on the axis: half the distance
  Frames(1);
  EXPECT_NEAR(orbit->distance, 0.75f, 1e-4f);
  input.Scroll(-5);
  Frames(1);
  EXPECT_FLOAT_EQ(orbit->distance, orbit->minDistance);
}

TEST_F(OrbitCamera, DragCameraFindsTheOrbitCameraByNameAndSwitchesDragging) {
  qm::GameObject* ui = qm::GameObject::Create("Interface");
  auto* drag = ui->AddComponent<Kit::DragCamera>();
  Frames(20);
  ASSERT_EQ(drag->cm.get(), orbit);
  drag->EnableDrag(false);
  EXPECT_FALSE(orbit->canDrag);

  // No dragging: a finger drag leaves the camera where it is.
  const Vector3 pos = orbit->transform()->position();
  input.TouchBegin(1, {100, 100});
  Frames(1);
  input.TouchMove(1, {150, 100});
  Frames(1);
  EXPECT_EQ(orbit->transform()->position(), pos);
  drag->EnableDrag(true);
  EXPECT_TRUE(orbit->canDrag);
}

TEST_F(CameraWorld, DragCameraWithoutAnOrbitCameraDisablesItself) {
  qm::GameObject* ui = qm::GameObject::Create("Interface");
  auto* drag = ui->AddComponent<Kit::DragCamera>();
  Frames(1);
  EXPECT_FALSE(drag->enabled());
  drag->EnableDrag(true);  // a binding may still call it: harmless
}

}  // namespace
}  // namespace Quillmoor::testing
