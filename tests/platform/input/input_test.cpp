#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/scripted_input.h"

namespace qm {
namespace {

class InputTest : public ::testing::Test {
 protected:
  InputTest() { world.AddSubsystem(std::make_unique<InputSubsystem>()); }
  void Frame(double dt = 0.1) { world.Step(dt); }

  World world;
  ScriptedInput in;
};

// ---- axes -----------------------------------------------------------------------------------
struct AxisStep {
  std::vector<std::pair<KeyCode, bool>> keys;  // applied before the frame (true = down)
  float smoothed;
  float raw;
};
struct AxisCase {
  const char* name;
  const char* axis;
  std::vector<AxisStep> steps;  // frames of 0.1 s
};

TEST_F(InputTest, KeyboardAxesRampFallAndSnapOnReversal) {
  using K = KeyCode;
  const std::vector<AxisCase> cases = {
      {"ramp up at 3 a second, capped at 1", "Horizontal",
       {{{{K::D, true}}, 0.3f, 1}, {{}, 0.6f, 1}, {{}, 0.9f, 1}, {{}, 1.0f, 1}, {{}, 1.0f, 1}}},
      {"back to rest at 3 a second", "Horizontal",
       {{{{K::RightArrow, true}}, 0.3f, 1}, {{}, 0.6f, 1}, {{{K::RightArrow, false}}, 0.3f, 0}, {{}, 0.0f, 0},
        {{}, 0.0f, 0}}},
      {"reversal jumps to rest, then moves on", "Horizontal",
       {{{{K::D, true}}, 0.3f, 1}, {{}, 0.6f, 1}, {{{K::D, false}, {K::A, true}}, -0.3f, -1}, {{}, -0.6f, -1}}},
      {"both directions held cancel out", "Horizontal",
       {{{{K::LeftArrow, true}}, -0.3f, -1}, {{{K::D, true}}, 0.0f, 0}, {{{K::LeftArrow, false}}, 0.3f, 1}}},
      {"vertical with W/S and the arrows", "Vertical",
       {{{{K::W, true}}, 0.3f, 1}, {{{K::W, false}, {K::DownArrow, true}}, -0.3f, -1}, {{{K::S, true}}, -0.6f, -1},
        {{{K::DownArrow, false}}, -0.9f, -1}, {{{K::S, false}}, -0.6f, 0}}},
  };
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(c.name);
    Input::Reset();
    int frame = 0;
    for (const AxisStep& s : c.steps) {
      SCOPED_TRACE("frame " + std::to_string(++frame));
      for (auto [key, down] : s.keys) down ? in.KeyDown(key) : in.KeyUp(key);
      Frame();
      EXPECT_NEAR(Input::GetAxis(c.axis), s.smoothed, 1e-5f);
      EXPECT_EQ(Input::GetAxisRaw(c.axis), s.raw);
    }
  }
}

TEST_F(InputTest, AxisSmoothingRunsOnUnscaledTime) {
  Time::SetTimeScale(0.0f);
  in.KeyDown(KeyCode::D);
  Frame(0.1);
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.3f, 1e-5f);
  Time::SetTimeScale(1.0f);
}

TEST_F(InputTest, UnknownAxisReadsZeroAndIsReportedOncePerName) {
  LogCapture log;
  Log::SetEcho(false);
  EXPECT_EQ(Input::GetAxis("Fire1"), 0.0f);
  EXPECT_EQ(Input::GetAxisRaw("Fire1"), 0.0f);
  EXPECT_EQ(Input::GetAxis("Jump"), 0.0f);
  Log::SetEcho(true);
  EXPECT_EQ(log.Count("Fire1"), 1);
  EXPECT_EQ(log.Count("Jump"), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Fire1"));
}

TEST_F(InputTest, AxisOverrideWinsUntilCleared) {
  in.KeyDown(KeyCode::D);
  Frame();
  Input::SetAxisOverride("Horizontal", -0.25f);
  Input::SetAxisOverride("Throttle", 0.5f);  // names outside the built-in set are allowed
  EXPECT_EQ(Input::GetAxis("Horizontal"), -0.25f);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), -0.25f);
  EXPECT_EQ(Input::GetAxis("Throttle"), 0.5f);
  Input::ClearAxisOverride("Horizontal");
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.3f, 1e-5f);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
}

TEST_F(InputTest, ControllerSticksAndTriggersDriveTheAxes) {
  using A = InputEvents::ControllerAxis;
  in.SetControllerAxis(A::LeftX, 0.1f);  // inside the dead zone
  Frame();
  EXPECT_EQ(Input::controllerCount(), 1);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
  in.SetControllerAxis(A::LeftX, -1.0f);
  in.SetControllerAxis(A::TriggerRight, 0.5f);
  Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -1.0f);  // sticks are not smoothed
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.5f);
  in.SetControllerAxis(A::TriggerLeft, 1.0f);  // both triggers: right minus left
  Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), -0.5f);
  // The reading further from rest wins between keyboard and controller.
  in.KeyDown(KeyCode::W);
  Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), -0.5f);  // keyboard at 0.3 so far
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 1.0f);
}

// ---- keys -----------------------------------------------------------------------------------
TEST_F(InputTest, KeyEdgesLastExactlyOneFrame) {
  struct Expect {
    bool held, down, up;
  };
  auto check = [](KeyCode k, Expect e) {
    EXPECT_EQ(Input::GetKey(k), e.held);
    EXPECT_EQ(Input::GetKeyDown(k), e.down);
    EXPECT_EQ(Input::GetKeyUp(k), e.up);
  };
  in.KeyDown(KeyCode::Space);
  in.KeyDown(KeyCode::Space);  // auto-repeat while held adds no edge
  Frame();
  check(KeyCode::Space, {true, true, false});
  EXPECT_TRUE(Input::anyKeyDown());
  Frame();
  check(KeyCode::Space, {true, false, false});
  in.KeyUp(KeyCode::Space);
  Frame();
  check(KeyCode::Space, {false, false, true});
  Frame();
  check(KeyCode::Space, {false, false, false});
  EXPECT_FALSE(Input::anyKey());
}

TEST_F(InputTest, PressAndReleaseBetweenTwoFramesIsSeenHeldForOneFrame) {
  in.KeyDown(KeyCode::C);
  in.KeyUp(KeyCode::C);
  in.KeyDown(KeyCode::LeftShift);
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::C));
  EXPECT_TRUE(Input::GetKey(KeyCode::C));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::LeftShift));  // other keys are not held back
  Frame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::C));
  EXPECT_FALSE(Input::GetKey(KeyCode::C));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::C));
}

TEST(InputPump, EventsPumpedAtTheFrameStartAreSeenInThatFrame) {
  World world;
  ScriptedInput in;
  int pumped = 0;
  world.AddSubsystem(std::make_unique<InputSubsystem>([&] {
    if (++pumped == 2) in.KeyDown(KeyCode::Return);
  }));
  world.Step(0.02);
  EXPECT_FALSE(Input::GetKey(KeyCode::Return));
  world.Step(0.02);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Return));
}

TEST(KeyCodeNames, RoundTripAndUnknownNames) {
  for (int i = 1; i < static_cast<int>(KeyCode::Count); ++i) {
    auto k = static_cast<KeyCode>(i);
    EXPECT_EQ(KeyCodeFromName(KeyCodeName(k)), k) << KeyCodeName(k);
  }
  for (auto [name, key] : {std::pair{"X", KeyCode::X}, {"A", KeyCode::A}, {"Z", KeyCode::Z},
                           {"LeftShift", KeyCode::LeftShift}, {"Space", KeyCode::Space}, {"F12", KeyCode::F12}}) {
    EXPECT_EQ(KeyCodeFromName(name), key) << name;
    EXPECT_EQ(KeyCodeName(key), name);
  }
  EXPECT_EQ(KeyCodeFromName("Alpha1"), KeyCode::Alpha1);
  EXPECT_EQ(KeyCodeFromName("space"), KeyCode::None);
  EXPECT_EQ(KeyCodeFromName(""), KeyCode::None);
  EXPECT_EQ(KeyCodeName(static_cast<KeyCode>(9999)), "None");
}

// ---- mouse ----------------------------------------------------------------------------------
TEST_F(InputTest, MouseMovementWheelAndButtonsPerFrame) {
  in.SetMousePosition({100, 50});
  Frame();
  in.SetMousePosition({110, 52});
  in.SetMousePosition({130, 40});  // two moves in one frame add up
  in.Scroll(2);
  in.MouseButton(1, true);
  Frame();
  EXPECT_EQ(Input::mousePosition(), Vector3(130, 40, 0));
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -1.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.2f);
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_TRUE(Input::GetMouseButton(1));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButton(7));
  Frame();
  EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
  EXPECT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.0f);
  EXPECT_FALSE(Input::GetMouseButtonDown(1));
  in.MouseButton(1, false);
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(1));
  EXPECT_FALSE(Input::GetMouseButton(1));
}

TEST_F(InputTest, LockedCursorStillReportsMovementAndCallsTheBackend) {
  std::vector<bool> calls;
  InputEvents::SetCursorLockHandler([&](bool locked) { calls.push_back(locked); });
  Input::SetCursorLocked(true);
  Input::SetCursorLocked(true);
  EXPECT_TRUE(Input::cursorLocked());
  in.MoveMouse({-20, 5});
  Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), -2.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), 0.5f);
  Input::SetCursorLocked(false);
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
  InputEvents::SetCursorLockHandler(nullptr);
}

// ---- touches --------------------------------------------------------------------------------
TEST_F(InputTest, TouchPhasesAndDeltasOverFrames) {
  in.TouchBegin(7, {10, 10});
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  Touch t = Input::GetTouch(0);
  EXPECT_EQ(t.phase, TouchPhase::Began);
  EXPECT_EQ(t.fingerId, 0);
  EXPECT_EQ(t.position, Vector2(10, 10));
  EXPECT_EQ(t.deltaPosition, Vector2(0, 0));

  in.TouchMove(7, {13, 11});
  in.TouchMove(7, {15, 12});
  Frame();
  t = Input::GetTouch(0);
  EXPECT_EQ(t.phase, TouchPhase::Moved);
  EXPECT_EQ(t.deltaPosition, Vector2(5, 2));

  Frame();
  t = Input::GetTouch(0);
  EXPECT_EQ(t.phase, TouchPhase::Stationary);
  EXPECT_EQ(t.deltaPosition, Vector2(0, 0));

  in.TouchBegin(3, {200, 100});  // a second finger while the first is down
  in.TouchEnd(7, {20, 12});
  Frame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(5, 0));
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);

  in.TouchBegin(9, {1, 1});  // the freed fingerId is handed out again
  in.TouchCancel(3);
  Frame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 0);
  Frame();
  EXPECT_EQ(Input::touchCount(), 1);
}

TEST_F(InputTest, TapWithinOneFrameBeginsThenEnds) {
  in.TouchBegin(1, {50, 60});
  in.TouchMove(1, {52, 60});
  in.TouchEnd(1, {54, 60});
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(52, 60));
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(0, 0));
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(2, 0));
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, GetTouchOutOfRangeReportsAnError) {
  LogCapture log;
  Log::SetEcho(false);
  Touch t = Input::GetTouch(0);
  Log::SetEcho(true);
  EXPECT_EQ(t.fingerId, 0);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "out of range"));
}

TEST_F(InputTest, MouseActsAsOneTouchOnlyWhenSimulated) {
  in.SetMousePosition({5, 5});
  in.MouseButton(0, true);
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);
  in.MouseButton(0, false);
  Frame();

  Input::simulateMouseWithTouches = true;
  in.MouseButton(0, true);
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(5, 5));
  in.SetMousePosition({9, 2});
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(4, -3));
  Input::simulateMouseWithTouches = false;  // the touch still ends with the button
  in.MouseButton(0, false);
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);
}

// ---- script lines ---------------------------------------------------------------------------
TEST_F(InputTest, ScriptCommandsDriveInputAndRejectBadLines) {
  std::string error;
  for (const char* line : {"key LeftShift down", "axis Vertical 0.75", "mouse 40 30", "button 0 down",
                           "scroll -1", "touch begin 2 100 200"}) {
    EXPECT_TRUE(in.Command(line, &error)) << line << ": " << error;
  }
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::LeftShift));
  EXPECT_EQ(Input::GetAxis("Vertical"), 0.75f);
  EXPECT_EQ(Input::mousePosition(), Vector3(40, 30, 0));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), -0.1f);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(100, 200));
  EXPECT_TRUE(in.Command("axis Vertical clear"));
  EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);

  for (const char* bad : {"", "key Shift down", "key Space sideways", "key Space", "axis Vertical x",
                          "mouse 1", "button 3 down", "scroll", "touch poke 1 2 3", "touch begin a 1 2",
                          "jump"}) {
    error.clear();
    EXPECT_FALSE(in.Command(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

}  // namespace
}  // namespace qm
