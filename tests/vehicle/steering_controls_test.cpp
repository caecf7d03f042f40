// The on-screen driving controls: the steering wheel widget's rules in a small canvas built in
// code, and the real Sandbox scene driven headless through the interface's hit test (pedals,
// arrows, hand brake, wheel, a blocking group, the layout choice, the keyboard taking over).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/scripted_input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/render_subsystem.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_subsystem.h"
#include "vehicle/driving_input.h"
#include "vehicle/steering_wheel.h"
#include "vehicle/vehicle_controller.h"

namespace Quillmoor {
namespace {

using qm::GameObject;
using qm::Vector2;

constexpr double kStep = 0.02;

Vector2 CentreOf(const GameObject* go) { return qm::UiSubsystem::ScreenRectOf(go).center(); }

// ---------------------------------------------------------------------------------------------
// The wheel on its own: a 300-unit wheel image in the middle of a 1280×720 pixel canvas.

class WheelWidget : public ::testing::Test {
 protected:
  WheelWidget() {
    qm::Input::Reset();
    world.AddSubsystem(std::make_unique<qm::InputSubsystem>());
    world.AddSubsystem(qm::RenderSubsystem::CreateNull(1280, 720));
    world.AddSubsystem(std::make_unique<qm::UiSubsystem>());
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<qm::Canvas>();
    canvas->AddComponent<qm::RectTransform>();
    image = GameObject::Create("Wheel");
    image->transform()->SetParent(canvas->transform(), false);
    image->AddComponent<qm::RectTransform>()->sizeDelta = {300, 300};
    wheel = image->AddComponent<SteeringWheel>();
    wheel->UI_Element = image->AddComponent<qm::Image>();
    world.Step(kStep);  // Start: hooks the pointer and measures the centre
    centre = wheel->centerPoint;
  }
  qm::UiSubsystem& ui() { return *world.GetSubsystem<qm::UiSubsystem>(); }
  // A pointer on the circle of radius r around the centre, at `degrees` clockwise from up.
  Vector2 At(float degrees, float r = 100.0f) const {
    const float a = degrees * qm::Mathf::Deg2Rad;
    return centre + Vector2{std::sin(a) * r, std::cos(a) * r};
  }
  // Holds the wheel near the top and drags it round through `degrees` in 10° moves. The moves
  // keep off the vertical through the centre: a point exactly on it counts as the left half.
  void Turn(float degrees) {
    const float start = std::copysign(5.0f, degrees);
    ui().PointerDown(At(last = start));
    const int moves = static_cast<int>(std::fabs(degrees) / 10.0f);
    for (int i = 1; i <= moves; ++i) ui().PointerMove(At(last = start + std::copysign(10.0f * i, degrees)));
  }
  // Lets go where the last move ended (so the release adds no turn of its own).
  void Release() { ui().PointerUp(At(last)); }

  qm::World world;
  GameObject* image = nullptr;
  SteeringWheel* wheel = nullptr;
  Vector2 centre;
  float last = 0;  // degrees clockwise from up of the last pointer move
};

TEST_F(WheelWidget, CentreIsTheMiddleOfTheGraphicOnScreen) {
  EXPECT_FLOAT_EQ(centre.x, 640.0f);
  EXPECT_FLOAT_EQ(centre.y, 360.0f);
  EXPECT_EQ(wheel->rectT.get(), image->GetComponent<qm::RectTransform>());
}

TEST_F(WheelWidget, DraggingRoundTurnsTheWheelAndItsGraphic) {
  const struct {
    const char* name;
    float drag, angle;
  } cases[] = {
      {"clockwise a quarter turn", 90, 90},
      {"anticlockwise a quarter turn", -90, -90},
      {"clockwise past the right half into the left", 250, 200},  // clamped at the lock
      {"anticlockwise beyond the lock", -330, -200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    wheel->wheelAngle = 0;
    Turn(c.drag);
    EXPECT_TRUE(wheel->wheelBeingHeld);
    EXPECT_NEAR(wheel->GetAngle(), c.angle, 0.01f);
    EXPECT_NEAR(wheel->GetClampedValue(), c.angle / 200.0f, 1e-4f);
    world.Step(kStep);  // held: no return; the graphic shows the wheel turned
    const float z = image->transform()->localEulerAngles().z;
    EXPECT_NEAR(qm::Mathf::DeltaAngle(z, -c.angle), 0.0f, 0.01f) << "clockwise on screen is a negative z turn";
    Release();
    EXPECT_FALSE(wheel->wheelBeingHeld);
  }
}

TEST_F(WheelWidget, DragNearTheCentreOnlyMovesTheReference) {
  ui().PointerDown(At(0));
  ui().PointerMove(At(90, 15));  // inside the 20-pixel dead circle
  EXPECT_FLOAT_EQ(wheel->wheelAngle, 0.0f);
  EXPECT_NEAR(wheel->wheelPrevAngle, 90.0f, 0.01f);
  ui().PointerMove(At(120));  // the turn counts from the new reference
  EXPECT_NEAR(wheel->wheelAngle, 30.0f, 0.01f);
}

TEST_F(WheelWidget, ReleasedAtTheLockItReturnsInOneSecond) {
  Turn(220);  // the move across the bottom counts nothing: 210°, held at the lock
  Release();
  ASSERT_NEAR(wheel->wheelAngle, 200.0f, 0.01f);
  for (int i = 0; i < 49; ++i) world.Step(kStep);
  EXPECT_GT(wheel->wheelAngle, 0.0f);
  EXPECT_LT(wheel->wheelAngle, 4.1f);
  world.Step(kStep);
  EXPECT_NEAR(wheel->wheelAngle, 0.0f, 1e-3f);
}

TEST_F(WheelWidget, StartingAgainDoesNotHookThePointerTwice) {
  wheel->onStart();  // as after a resolution change
  wheel->onStart();
  Turn(90);
  EXPECT_NEAR(wheel->wheelAngle, 90.0f, 0.01f);
}

TEST_F(WheelWidget, DrivesTheInputWhileTurnedOnly) {
  GameObject* inputObject = GameObject::Create("Input");
  auto* input = inputObject->AddComponent<InputSystem>();
  wheel->inputSystem = input;
  input->steerInput = -1;  // an arrow held: a resting wheel leaves it alone
  world.Step(kStep);
  EXPECT_FLOAT_EQ(input->steerInput, -1.0f);
  Turn(100);
  world.Step(kStep);
  EXPECT_NEAR(input->steerInput, 0.5f, 1e-4f);
  Release();
  for (int i = 0; i < 30; ++i) world.Step(kStep);
  EXPECT_FLOAT_EQ(input->steerInput, 0.0f) << "back at the centre it lets go of the steering";
}

// ---------------------------------------------------------------------------------------------
// The Sandbox scene, as the binary runs it headless.

class SandboxControls : public ::testing::Test {
 protected:
  SandboxControls() {
    qm::Input::Reset();
    qm::Prefs::Install(&store);
    qm::Assets::SetContentRoot(QM_CONTENT_DIR);
    qm::RegisterAudioClipLoader();
    qm::Material::RegisterLoaders();
    world.AddSubsystem(std::make_unique<qm::InputSubsystem>());
    world.AddSubsystem(qm::RenderSubsystem::CreateNull(1280, 720));
    world.AddSubsystem(std::make_unique<qm::AudioSubsystem>());
    world.AddSubsystem(std::make_unique<qm::UiSubsystem>());
    world.AddSubsystem(std::make_unique<qm::PhysicsSubsystem>());
  }
  ~SandboxControls() override { qm::Prefs::Install(nullptr); }

  // Loads the Sandbox; `layout` (when not negative) replaces the stored "ControlType" after the
  // scene wrote its own and before the input reads it, as a choice in the menu would.
  void Load(int layout = -1) {
    ASSERT_TRUE(qm::SceneManager::LoadScene("Sandbox"));
    world.Step(kStep);  // activation: every Awake ran
    ASSERT_EQ(qm::SceneManager::GetActiveScene().name, "Sandbox");
    if (layout >= 0) qm::Prefs::SetInt(kControlTypeKey, layout);
    car = GameObject::FindWithTag("Player")->GetComponent<VehicleController2017>();
    input = GameObject::Find("InputSystem")->GetComponent<Game::CustomInputSystem>();
    ASSERT_NE(car, nullptr);
    ASSERT_NE(input, nullptr);
    // Down onto its springs and at rest (the controller takes its body when it starts).
    const qm::Rigidbody* body = car->GetComponent<qm::Rigidbody>();
    ASSERT_NE(body, nullptr);
    for (int i = 0; i < 250 && !body->IsSleeping(); ++i) world.Step(kStep);
    ASSERT_EQ(car->rigid.get(), body);
    ASSERT_TRUE(input->controller.get()) << "the input found the car";
  }
  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kStep + 0.5); ++i) world.Step(kStep);
  }
  qm::UiSubsystem& ui() { return *world.GetSubsystem<qm::UiSubsystem>(); }
  // A finger on a control; a second control held at the same time needs another finger.
  void Down(const char* name, int finger = qm::kScriptedPointerId) { ui().PointerDown(CentreOf(Object(name)), finger); }
  void Up(const char* name, int finger = qm::kScriptedPointerId) { ui().PointerUp(CentreOf(Object(name)), finger); }
  static GameObject* Object(const char* name) {
    GameObject* go = GameObject::Find(name);
    EXPECT_NE(go, nullptr) << name;
    return go;
  }
  float ForwardSpeed() const {
    return qm::Vector3::Dot(car->rigid->velocity(), car->rigid->rotation() * qm::Vector3::forward());
  }
  float FrontSteerAngle() const { return car->Wheel_Colliders[0].get()->steerAngle; }

  qm::MemoryStore store;
  qm::LogCapture log;
  qm::World world;
  qm::ScriptedInput keys;
  VehicleController2017* car = nullptr;
  Game::CustomInputSystem* input = nullptr;
};

TEST_F(SandboxControls, LoadsCleanlyWithTheArrowLayoutAndTheChaseCamera) {
  Load();
  for (const qm::LogEntry& e : log.entries()) EXPECT_EQ(e.level, qm::LogLevel::Info) << e.text;
  EXPECT_EQ(qm::Prefs::GetInt(kControlTypeKey), 1);
  EXPECT_TRUE(GameObject::Find("LeftArrow"));
  EXPECT_FALSE(GameObject::Find("SteeringWheelControl"));
  EXPECT_TRUE(GameObject::Find("GasPedal"));
  qm::Camera* main = qm::Camera::main();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->gameObject()->name(), "Main Camera");
  // The chase camera sits behind the car (the car faces +z).
  EXPECT_LT(main->transform()->position().z, car->transform()->position().z - 3.0f);
}

TEST_F(SandboxControls, PedalsDriveAndReleaseLetsGo) {
  const struct {
    const char* pedal;
    float throttle;
  } cases[] = {{"GasPedal", 1}, {"BrakePedal", -1}};
  Load();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pedal);
    const float startZ = car->rigid->position().z;
    Down(c.pedal);
    Run(2);
    EXPECT_FLOAT_EQ(car->throttleInput, c.throttle);
    EXPECT_GT(ForwardSpeed() * c.throttle, 2.0f) << "moving the pedal's way";
    EXPECT_GT((car->rigid->position().z - startZ) * c.throttle, 1.0f);
    ui().PointerUp({640, 360});  // the finger slid off the pedal before it let go
    world.Step(kStep);
    EXPECT_FLOAT_EQ(car->throttleInput, 0.0f);
    // Stop before the next pedal: the other pedal brakes, then let it roll out.
    Down(c.throttle > 0 ? "BrakePedal" : "GasPedal");
    for (int i = 0; i < 200 && std::fabs(ForwardSpeed()) > 0.3f; ++i) world.Step(kStep);
    Up(c.throttle > 0 ? "BrakePedal" : "GasPedal");
  }
}

TEST_F(SandboxControls, ArrowsSteerTheirWay) {
  const struct {
    const char* arrow;
    float steer;
  } cases[] = {{"LeftArrow", -1}, {"RightArrow", 1}};
  Load();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arrow);
    Down(c.arrow);
    Run(0.5);
    EXPECT_FLOAT_EQ(car->steerInput, c.steer);
    EXPECT_GT(FrontSteerAngle() * c.steer, 5.0f) << "positive steer angles turn right";
    Up(c.arrow);
    world.Step(kStep);
    EXPECT_FLOAT_EQ(car->steerInput, 0.0f);
  }
  // Driving with the left arrow held turns the car left (its yaw goes down).
  const float yaw0 = car->transform()->eulerAngles().y;
  Down("GasPedal");
  Down("LeftArrow", 1);
  Run(2);
  Up("LeftArrow", 1);
  Up("GasPedal");
  EXPECT_LT(qm::Mathf::DeltaAngle(yaw0, car->transform()->eulerAngles().y), -5.0f);
}

TEST_F(SandboxControls, HandBrakeButtonHoldsTheCar) {
  Load();
  Down("GasPedal");
  Run(2);
  Up("GasPedal");
  ASSERT_GT(ForwardSpeed(), 4.0f);
  Down("HandBrakeButton");
  world.Step(kStep);
  EXPECT_TRUE(car->handBrake);
  Run(4);
  EXPECT_LT(std::fabs(ForwardSpeed()), 0.2f);
  const qm::Vector3 held = car->rigid->position();
  Run(2);
  EXPECT_LT(qm::Vector3::Distance(car->rigid->position(), held), 0.05f);
  Up("HandBrakeButton");
  world.Step(kStep);
  EXPECT_FALSE(car->handBrake);
}

TEST_F(SandboxControls, WheelDragSteersTheCarTheRightWay) {
  Load(Game::ControlLayout::kWheel);
  GameObject* wheel = Object("SteeringWheelControl");
  ASSERT_TRUE(wheel);
  EXPECT_FALSE(GameObject::Find("LeftArrow"));
  const Vector2 c = CentreOf(wheel);
  const struct {
    const char* name;
    Vector2 to;
    float sign;
  } cases[] = {{"clockwise", {c.x + 100, c.y}, 1}, {"anticlockwise", {c.x - 100, c.y}, -1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ui().PointerDown({c.x, c.y + 100});
    ui().PointerMove(k.to);  // a quarter turn
    Run(0.5);
    EXPECT_NEAR(car->steerInput, 0.45f * k.sign, 1e-3f);
    EXPECT_GT(FrontSteerAngle() * k.sign, 2.0f);
    ui().PointerUp(k.to);
    Run(1);
    EXPECT_FLOAT_EQ(car->steerInput, 0.0f) << "the released wheel came back";
  }
}

TEST_F(SandboxControls, BlockingGroupOverThePedalsSwallowsThePress) {
  Load();
  GameObject* cover = GameObject::Create("Cover");
  cover->transform()->SetParent(GameObject::Find("DrivingCanvas")->transform(), false);
  cover->AddComponent<qm::RectTransform>()->StretchToParent();
  cover->AddComponent<qm::Image>()->color = {0, 0, 0, 0.3f};
  auto* group = cover->AddComponent<qm::CanvasGroup>();
  for (bool blocks : {true, false}) {
    SCOPED_TRACE(blocks ? "blocking" : "letting through");
    group->blocksRaycasts = blocks;
    Down("GasPedal");
    world.Step(kStep);
    EXPECT_FLOAT_EQ(car->throttleInput, blocks ? 0.0f : 1.0f);
    Up("GasPedal");
    world.Step(kStep);
  }
}

TEST_F(SandboxControls, StoredLayoutPicksTheControls) {
  const struct {
    int layout;
    bool wheel, arrows, pedals;
    InputSystem::InputType mode;
  } cases[] = {
      {Game::ControlLayout::kWheel, true, false, true, InputSystem::InputType::Keyboard},
      {Game::ControlLayout::kArrows, false, true, true, InputSystem::InputType::Keyboard},
      {Game::ControlLayout::kKeyboard, false, false, false, InputSystem::InputType::Keyboard},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    Load(c.layout);
    EXPECT_EQ(GameObject::Find("SteeringWheelControl") != nullptr, c.wheel);
    EXPECT_EQ(GameObject::Find("LeftArrow") != nullptr, c.arrows);
    EXPECT_EQ(GameObject::Find("GasPedal") != nullptr, c.pedals);
    // The Sandbox lets the keyboard drive until a control is touched.
    EXPECT_EQ(input->controllType, c.mode);
  }
}

TEST_F(SandboxControls, KeyboardTakesBackOverAndCamerasCycle) {
  Load();
  Down("GasPedal");
  world.Step(kStep);
  EXPECT_EQ(input->controllType, InputSystem::InputType::Mobile);
  EXPECT_FLOAT_EQ(car->throttleInput, 1.0f);
  keys.KeyDown(qm::KeyCode::C);
  world.Step(kStep);
  keys.KeyUp(qm::KeyCode::C);
  EXPECT_EQ(input->controllType, InputSystem::InputType::Keyboard);
  EXPECT_FLOAT_EQ(car->throttleInput, 0.0f) << "the keyboard's idle throttle";
  EXPECT_FALSE(Object("Main Camera")->GetComponent<qm::Camera>()->enabled());
  EXPECT_TRUE(Object("Overview Camera")->GetComponent<qm::Camera>()->enabled());
  Up("GasPedal");
  // The on-screen camera button cycles on: back to the chase camera.
  ASSERT_TRUE(ui().ClickObject("CameraButton"));
  EXPECT_TRUE(Object("Main Camera")->GetComponent<qm::Camera>()->enabled());
  EXPECT_FALSE(Object("Overview Camera")->GetComponent<qm::Camera>()->enabled());
}

}  // namespace
}  // namespace Quillmoor
