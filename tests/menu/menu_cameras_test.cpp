// The garage cameras: viewpoint switches played on the real camera rig's animations, the
// start-up sequence, the main-camera switch-off and the drag controllers' limits.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "menu/menu_cameras.h"
#include "menu/menu_test_util.h"
#include "platform/anim/animator.h"
#include "platform/core/time.h"

namespace Quillmoor::Menu::Testing {
namespace {

// Runs the garage's camera components in small scenes written as inline JSON, stepping a private
// world in frames of 1/64 s and reading the result from the components and transforms. Every test
// loads its scene first and then finds its objects by name. The menu event hub links the tests to
// the components in both directions: one test listens for the lock event that a viewpoint switch
// sends, another sends the event that turns the main camera off.
class MenuCamerasTest : public MenuTest {};

TEST_F(MenuCamerasTest, ASwitchPlaysTheViewpointsStateAndTheRigHoldsWhereTheMoveEnds) {
  ASSERT_TRUE(Load(R"([
    { "id": "target", "name": "Target", "transform": { "position": [0, 0.75, 0] } },
    { "id": "rig", "name": "Rig", "components": [ { "type": "Camera" },
        { "type": "Animator", "fields": { "controller": {"asset": "anim/GarageCamera"} } },
        { "type": "CameraCinematicMovement" },
        { "type": "CameraDrag", "fields": { "_carTransform": {"ref": "target"} } } ] },
    { "id": "button", "name": "CharacterView", "components": [ { "type": "CameraSwitcher", "fields": { "_camerasEnum": 3 } } ] }
  ])"));
  Frame();
  auto* animator = Get<qm::Animator>("Rig");
  EXPECT_EQ(animator->currentStateName(), "Launch");
  // Starts as true so that the false expected below can come from nothing but the event.
  bool locked = true;
  MenuUIEvents::OnCameraLockedToMove.Add(this, nullptr, [&](bool l) { locked = l; });
  // The state and the lock event are checked before another frame runs, so the switch has to act
  // within this call.
  Get<CameraSwitcher>("CharacterView")->SwitchTo();
  EXPECT_EQ(animator->currentStateName(), "Character");
  EXPECT_FALSE(locked);
  Run(2.0);
  EXPECT_EQ(animator->currentStateName(), "CharacterHold");
  // The move also hands its end pose to the drag: its angles put the camera where it stands.
  qm::Transform* rig = qm::GameObject::Find("Rig")->transform();
  // Taken before SetAngles, so the exact comparison at the end covers both that call and the half
  // second after it.
  const qm::Vector3 before = rig->position();
  auto* drag = Get<CameraDrag>("Rig");
  drag->SetAngles();
  EXPECT_NEAR(drag->yAngle(), -6.0f, 0.01f);
  EXPECT_NEAR(drag->xAngle(), 176.0f, 0.01f);
  Run(0.5);
  EXPECT_EQ(rig->position(), before) << "once the move is over nothing moves the rig";
}

TEST_F(MenuCamerasTest, TheStartUpSequenceSwitchesAfterOneSecondAndShowsTheButtonsTwoLater) {
  ASSERT_TRUE(Load(R"([ { "id": "s", "name": "Startup", "components": [ { "type": "CameraGameStart" } ] },
                        { "id": "cam", "name": "MenuCamera", "components": [ { "type": "MainCamera" } ] } ])"));
  auto* start = Get<CameraGameStart>("Startup");
  // -1 stands for an event that never fired and fails the time checks below.
  double switched = -1, buttons = -1;
  start->CameraSwitch.AddListener(this, [&] { switched = qm::Time::timeAsDouble(); });
  start->ButtonEnabling.AddListener(this, [&] { buttons = qm::Time::timeAsDouble(); });
  Run(3.5);
  // Two frames are 0.03125 s, room for a timer that ends on a frame boundary.
  EXPECT_NEAR(switched, 1.0, 2 * kFrame);
  EXPECT_NEAR(buttons, 3.0, 2 * kFrame);

  EXPECT_TRUE(Active("MenuCamera"));
  MenuUIEvents::SendHideMainCamera();
  EXPECT_FALSE(Active("MenuCamera"));
}

TEST_F(MenuCamerasTest, DragKeepsPitchAndDistanceInTheirLimitsAndWrapsTheYaw) {
  ASSERT_TRUE(Load(R"([ { "id": "t", "name": "Target" },
      { "id": "c", "name": "Cam", "components": [ { "type": "Camera" },
        { "type": "CameraDrag", "fields": { "_carTransform": {"ref": "t"}, "_xAngle": 10 } } ] } ])"));
  Frame();
  auto* drag = Get<CameraDrag>("Cam");
  // The pitch stops at -60 here. The opposite drag then asks for -60 + 180 = 120 and stops at 0.
  drag->Orbit({0, 1}, 0);  // a whole screen height down: 180 degrees asked
  EXPECT_FLOAT_EQ(drag->yAngle(), -60.0f);
  drag->Orbit({0, -1}, 0);
  EXPECT_FLOAT_EQ(drag->yAngle(), 0.0f);
  // A positive zoom brings the camera closer, down to radius 1. A negative one moves it away, up
  // to 10.
  drag->Orbit({0, 0}, 30);
  EXPECT_FLOAT_EQ(drag->radius(), 1.0f);
  drag->Orbit({0, 0}, -30);
  EXPECT_FLOAT_EQ(drag->radius(), 10.0f);

  drag->Orbit({-351.0f / 180.0f, 0}, 0);  // yaw 10 + 351 = 361
  EXPECT_NEAR(drag->xAngle(), 1.0f, 1e-3f);
  drag->Orbit({2.0f / 180.0f, 0}, 0);  // 1 - 2 = -1
  EXPECT_NEAR(drag->xAngle(), 359.0f, 1e-3f);

  // The camera stands on its orbit and looks at the centre.
  qm::Transform* cam = qm::GameObject::Find("Cam")->transform();
  // The target has no transform in the scene and so sits at the origin, and the last zoom left the
  // radius at 10. The position's length is therefore the orbit's radius at any yaw or pitch.
  EXPECT_NEAR(cam->position().magnitude(), 10.0f, 1e-3f);
  const qm::Vector3 toCentre = (qm::Vector3{} - cam->position()).normalized();
  EXPECT_NEAR(qm::Vector3::Dot(cam->forward(), toCentre), 1.0f, 1e-4f);
}

TEST_F(MenuCamerasTest, TheTurntableSpinsSlowlyWhenUntouched) {
  ASSERT_TRUE(Load(R"([ { "id": "o", "name": "Show", "components": [ { "type": "ObjectRotation" } ] } ])"));
  Frame();
  Run(2.0);
  // 10 degrees in 2 s is 5 degrees a second, or about 0.08 a frame, so the tolerance absorbs the
  // extra frame run before the measured time.
  EXPECT_NEAR(qm::GameObject::Find("Show")->transform()->eulerAngles().y, 10.0f, 0.2f);
}

TEST_F(MenuCamerasTest, TheFreeLookRigReadsNoInputOfItsOwnAndRestsWithoutAFinger) {
  ASSERT_TRUE(Load(R"([ { "id": "t", "name": "Target" },
      { "id": "f", "name": "FreeLook", "components": [
        { "type": "FreeLookCamera", "fields": { "m_Follow": {"ref": "t"},
          "m_XAxis": { "m_InputAxisName": "Mouse X", "m_InputAxisValue": 3 },
          "m_YAxis": { "m_InputAxisName": "Mouse Y", "m_InputAxisValue": 1 } } },
        { "type": "OrbitCamera" } ] } ])"));
  Frame();
  auto* rig = Get<FreeLookCamera>("FreeLook");
  // The scene sets both axis names and non-zero input values, so finding them empty and zero shows
  // that the components cleared them by the first frame.
  EXPECT_TRUE(rig->m_XAxis.m_InputAxisName.empty());
  EXPECT_TRUE(rig->m_YAxis.m_InputAxisName.empty());
  EXPECT_EQ(rig->m_XAxis.m_InputAxisValue, 0.0f);
  EXPECT_EQ(rig->m_YAxis.m_InputAxisValue, 0.0f);
  const float yaw = rig->m_XAxis.Value;
  Run(0.5);
  EXPECT_EQ(rig->m_XAxis.Value, yaw);
}

}  // namespace
}  // namespace Quillmoor::Menu::Testing
