// A figure on foot: keyboard and mouse move and turn it, walls stop it, and the look pitch
// clamps the view but not the accumulated pitch; the touch sticks set the view as an offset.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/core/gameobject.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/scripted_input.h"
#include "platform/physics/physics.h"
#include "platform/render/settings.h"
#include "platform/ui/canvas.h"
#include "vehicle/character_controls.h"

namespace Quillmoor::testing {
namespace {

class WalkingTest : public ::testing::Test {
 protected:
  WalkingTest() {
    qm::Input::Reset();
    world.AddSubsystem(std::make_unique<qm::InputSubsystem>());
    world.AddSubsystem(std::make_unique<qm::PhysicsSubsystem>());
    qm::GameObject* ground = qm::GameObject::Create("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<qm::BoxCollider>()->SetSize({100, 1, 100});
  }
  ~WalkingTest() override { qm::Input::Reset(); }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(1.0 / 50.0);
  }
  // A capsule standing on the ground at the origin, facing +z, with its head camera.
  qm::GameObject* Figure() {
    qm::GameObject* go = qm::GameObject::Create("Walker");
    go->transform()->SetPosition({0, 1.0f, 0});
    auto* cc = go->AddComponent<qm::CharacterController>();
    cc->SetRadius(0.4f);
    cc->SetHeight(1.8f);
    qm::GameObject::Create("Camera", go->transform())->transform()->SetLocalPosition({0, 0.7f, 0});
    return go;
  }
  float CameraPitch(qm::GameObject* figure) {
    float x = figure->transform()->Find("Camera")->localEulerAngles().x;
    return x > 180 ? x - 360 : x;
  }

  qm::World world;
  qm::ScriptedInput input;
};

TEST_F(WalkingTest, KeysWalkAndTheMouseTurnsButAWallStopsTheFigure) {
  qm::GameObject* wall = qm::GameObject::Create("Wall");
  wall->transform()->SetPosition({0, 1, 6});
  wall->AddComponent<qm::BoxCollider>()->SetSize({10, 2, 0.5f});
  qm::GameObject* figure = Figure();
  auto* control = figure->AddComponent<CharacterControl>();
  Frames(5);
  EXPECT_TRUE(qm::Input::cursorLocked());
  ASSERT_TRUE(control->_characterController);

  input.KeyDown(qm::KeyCode::W);
  Frames(25);  // half a second: the axis ramps up, then full walking speed
  const float walked = figure->transform()->position().z;
  EXPECT_GT(walked, 1.0f);
  EXPECT_LT(walked, 6.0f * 0.5f);
  Frames(150);  // three more seconds would carry it far past the wall
  EXPECT_LT(figure->transform()->position().z, 6.0f - 0.25f - 0.4f + 0.05f) << "stopped by the wall";
  EXPECT_GT(figure->transform()->position().z, 5.0f);
  input.KeyUp(qm::KeyCode::W);
  Frames(30);

  // The mouse turns the body: 100 px to the right is 10 degrees.
  input.MoveMouse({100, 0});
  Frames(1);
  EXPECT_NEAR(figure->transform()->eulerAngles().y, 10.0f, 1e-3f);
  // Walking now goes along the new heading; Shift runs 1.4 times as fast.
  const qm::Vector3 from = figure->transform()->position();
  input.KeyDown(qm::KeyCode::D);
  input.KeyDown(qm::KeyCode::LeftShift);
  Frames(50);
  const qm::Vector3 step = figure->transform()->position() - from;
  EXPECT_GT(step.x, 0.0f);
  EXPECT_LT(step.z, 0.0f) << "the figure's right, turned 10 degrees, points slightly back";
  EXPECT_GT(std::hypot(step.x, step.z), 6.0f * 0.9f) << "running outpaces walking";
}

TEST_F(WalkingTest, LookPitchClampsTheViewNotTheAccumulatedPitch) {
  qm::GameObject* figure = Figure();
  auto* control = figure->AddComponent<CharacterControl>();
  Frames(1);
  struct Step { float mouseY; float pitch; float view; };
  // Mouse Y is 0.1 per pixel; moving up looks up (negative pitch).
  for (const Step& s : {Step{400, -40, -40}, Step{600, -100, -70}, Step{-200, -80, -70}, Step{-200, -60, -60},
                        Step{-1500, 90, 70}}) {
    input.MoveMouse({0, s.mouseY});
    Frames(1);
    EXPECT_NEAR(control->_pitch, s.pitch, 1e-3f);
    EXPECT_NEAR(CameraPitch(figure), s.view, 1e-3f);
  }
}

TEST_F(WalkingTest, TouchLookSetsAnOffsetAndReleasingKeepsTheView) {
  qm::Screen::SetCurrentSize(1280, 720);
  qm::GameObject* figure = Figure();
  figure->transform()->SetEulerAngles({0, 30, 0});
  qm::GameObject* ui = qm::GameObject::Create("MobileControls");
  qm::GameObject::Create("AnalogLeft", ui->transform());
  qm::GameObject::Create("LookDirection", ui->transform());
  ui->SetActive(false);
  auto* mobile = ui->AddComponent<MobileControl>();
  mobile->player = figure;
  ui->SetActive(true);  // created with its player set, as a scene builds it
  Frames(1);
  EXPECT_EQ(qm::Screen::targetFrameRate, 60);
  EXPECT_NEAR(mobile->_lookStart.y, 30.0f, 1e-3f);

  qm::PointerEventData right;
  right.position = {1000, 300};
  mobile->OnPointerDown(right);
  EXPECT_TRUE(mobile->_lookActive);
  mobile->_lookVector = {1, 0, 0.5f};  // full right, half up
  Frames(1);
  EXPECT_NEAR(figure->transform()->eulerAngles().y, 210.0f, 1e-2f);
  EXPECT_NEAR(CameraPitch(figure), -30.0f, 1e-2f);
  mobile->OnPointerUp(right);
  EXPECT_FALSE(mobile->_lookActive);
  Frames(1);
  EXPECT_NEAR(figure->transform()->eulerAngles().y, 210.0f, 1e-2f) << "stays where the stick left it";

  // The movement stick walks along the body's heading until its finger lifts.
  qm::PointerEventData left;
  left.position = {200, 200};
  mobile->OnPointerDown(left);
  EXPECT_TRUE(mobile->_moveActive);
  mobile->_moveVector = {0, 0, 1};
  const qm::Vector3 from = figure->transform()->position();
  Frames(25);
  const qm::Vector3 step = figure->transform()->position() - from;
  EXPECT_NEAR(std::atan2(step.x, step.z) * 57.29578f, -150.0f, 2.0f);  // heading 210
  mobile->OnPointerUp(left);
  EXPECT_FALSE(mobile->_moveActive);
  EXPECT_EQ(mobile->_moveVector.magnitude(), 0.0f);
}

TEST_F(WalkingTest, MouseAndTouchLookTakeTurnsWithoutUndoingEachOther) {
  qm::Screen::SetCurrentSize(1280, 720);
  qm::GameObject* figure = Figure();
  auto* control = figure->AddComponent<CharacterControl>();
  qm::GameObject* ui = qm::GameObject::Create("MobileControls");
  ui->SetActive(false);
  auto* mobile = ui->AddComponent<MobileControl>();
  mobile->player = figure;
  ui->SetActive(true);
  Frames(1);

  input.MoveMouse({300, 200});  // 30 degrees right, 20 up
  Frames(1);
  EXPECT_NEAR(figure->transform()->eulerAngles().y, 30.0f, 1e-2f);
  // The look finger starts from the view the mouse left: full right is 180 more.
  qm::PointerEventData right;
  right.position = {1000, 300};
  mobile->OnPointerDown(right);
  mobile->_lookVector = {1, 0, 0};
  Frames(1);
  EXPECT_NEAR(figure->transform()->eulerAngles().y, 210.0f, 1e-2f);
  EXPECT_NEAR(CameraPitch(figure), -20.0f, 1e-2f);
  mobile->_lookVector = {0, 0, -0.5f};  // half down: 30 degrees below the start
  Frames(1);
  EXPECT_NEAR(CameraPitch(figure), 10.0f, 1e-2f);
  mobile->OnPointerUp(right);
  // Released, the mouse turns on from there; a still mouse leaves the view alone.
  Frames(3);
  EXPECT_NEAR(CameraPitch(figure), 10.0f, 1e-2f);
  input.MoveMouse({100, 100});
  Frames(1);
  EXPECT_NEAR(figure->transform()->eulerAngles().y, 40.0f, 1e-2f);
  EXPECT_NEAR(CameraPitch(figure), 0.0f, 1e-2f);
  EXPECT_NEAR(control->_pitch, 0.0f, 1e-2f);

  // A freed cursor points at buttons: the mouse does not look.
  qm::Input::SetCursorLocked(false);
  input.MoveMouse({500, 500});
  Frames(1);
  EXPECT_NEAR(figure->transform()->eulerAngles().y, 40.0f, 1e-2f);
}

TEST_F(WalkingTest, MovementStickJumpsUnderTheFingerAndReadsItsDeflection) {
  qm::Screen::SetCurrentSize(1280, 720);
  qm::GameObject* figure = Figure();
  qm::GameObject* ui = qm::GameObject::Create("MobileControls");
  ui->AddComponent<qm::Canvas>();
  ui->AddComponent<qm::RectTransform>();
  auto stick = [&](const char* name, qm::Vector2 at) {
    qm::GameObject* bg = qm::GameObject::Create(name, ui->transform());
    auto* rt = bg->AddComponent<qm::RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->anchoredPosition = at;
    rt->sizeDelta = {200, 200};
    bg->AddComponent<qm::Image>();
    qm::GameObject* knob = qm::GameObject::Create("Knob", bg->transform());
    knob->AddComponent<qm::RectTransform>()->sizeDelta = {60, 60};
    knob->AddComponent<qm::Image>();
  };
  stick("AnalogLeft", {300, 300});
  stick("LookDirection", {900, 100});
  ui->SetActive(false);
  auto* mobile = ui->AddComponent<MobileControl>();
  mobile->player = figure;
  ui->SetActive(true);
  Frames(1);
  ASSERT_TRUE(mobile->_moveKnob);

  qm::PointerEventData finger;
  finger.position = {200, 200};
  mobile->OnPointerDown(finger);
  EXPECT_NEAR(mobile->_moveVector.magnitude(), 0.0f, 1e-3f) << "the stick is centred under the finger";
  struct Case { qm::Vector2 at; float x, z; };
  for (const Case& c : {Case{{250, 200}, 0.5f, 0}, Case{{200, 150}, 0, -0.5f}, Case{{600, 600}, 0.7071f, 0.7071f}}) {
    finger.position = c.at;
    mobile->OnDrag(finger);
    EXPECT_NEAR(mobile->_moveVector.x, c.x, 1e-3f);
    EXPECT_NEAR(mobile->_moveVector.z, c.z, 1e-3f);
    const qm::Vector2 knob = mobile->_moveKnob->GetComponent<qm::RectTransform>()->anchoredPosition;
    EXPECT_NEAR(knob.x, c.x * 200 / 3, 1e-2f);
    EXPECT_NEAR(knob.y, c.z * 200 / 3, 1e-2f);
  }
  mobile->OnPointerUp(finger);
  EXPECT_EQ(mobile->_moveKnob->GetComponent<qm::RectTransform>()->anchoredPosition.magnitude(), 0.0f);
}

}  // namespace
}  // namespace Quillmoor::testing
