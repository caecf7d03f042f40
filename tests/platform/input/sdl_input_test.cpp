// The SDL2 backend, fed with hand-made SDL events (and a virtual controller when SDL offers
// one without a display).

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/sdl_input.h"

namespace qm {
namespace {

// Each test builds SDL_Event structs by hand, passes them to HandleSdlEvent, steps the world once
// and reads the result through the static Input calls. Events sent before a Frame() show up in
// Input after it, so the order of calls decides which frame a press or movement belongs to. The
// window size is set outside the world, so the fixture sets it before each test and clears it
// afterwards. The controller test at the end does without the fixture and takes its events from
// SDL's own queue.
class SdlInputTest : public ::testing::Test {
 protected:
  SdlInputTest() {
    world.AddSubsystem(std::make_unique<InputSubsystem>());
    // Mouse y is flipped against the 600 and finger positions are scaled by both numbers, so the
    // expected values below depend on this size.
    SdlInputSetWindowSize(800, 600);
  }
  ~SdlInputTest() override { SdlInputSetWindowSize(0, 0); }
  void Frame() { world.Step(0.1); }

  // A nonzero repeat marks the key-down as the keyboard's auto-repeat.
  static void Key(SDL_Keycode sym, bool down, int repeat = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    e.key.repeat = static_cast<Uint8>(repeat);
    HandleSdlEvent(&e);
  }
  static void Motion(int x, int y, int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    HandleSdlEvent(&e);
  }
  // The default which of 0 stands for an ordinary mouse; SDL_TOUCH_MOUSEID marks a button event
  // that SDL made from a touch.
  static void Button(Uint8 button, bool down, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    HandleSdlEvent(&e);
  }
  // SDL gives finger x and y as fractions of the window from 0 to 1, with y growing downwards.
  static void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    HandleSdlEvent(&e);
  }

  World world;
};

TEST_F(SdlInputTest, KeysMapToKeyCodesAndDriveTheAxes) {
  Key(SDLK_w, true);
  Key(SDLK_LEFT, true);
  Key(SDLK_LSHIFT, true);
  Key(SDLK_c, true);
  Key(SDLK_AC_BACK, true);
  Frame();
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), 1.0f);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::LeftShift));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::C));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));  // Android's back button
  Key(SDLK_c, false);
  // Release and repeat fall in the same frame: if the repeat counted as a press, C would read as
  // held again below.
  Key(SDLK_c, true, 1);  // a repeat is not a new press
  Frame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::C));
  EXPECT_FALSE(Input::GetKey(KeyCode::C));
}

TEST_F(SdlInputTest, MouseIsFlippedToABottomLeftOrigin) {
  // The top row, y = 0, becomes 600 - 1 - 0 = 599. The movement is scaled by 0.1 and its y
  // negated: 4 gives 0.4 and 10 gives -1.0.
  Motion(100, 0, 4, 10);  // SDL: 10 pixels down
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.preciseY = 1.0f;
  // A flipped wheel reports the opposite sign, so 1.0 is negated before the 0.1 scale and reads as
  // -0.1.
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  HandleSdlEvent(&wheel);
  Frame();
  EXPECT_EQ(Input::mousePosition(), Vector3(100, 599, 0));
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.4f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -1.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), -0.1f);

  // SDL numbers the right button 3, Input numbers it 1. The press carries its own position, 600 -
  // 1 - 590 = 9.
  Button(SDL_BUTTON_RIGHT, true, 10, 590);
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_EQ(Input::mousePosition(), Vector3(10, 9, 0));
  EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);  // a press moves the pointer without movement
}

TEST_F(SdlInputTest, FingersAreScaledToTheWindowAndMouseCopiesOfTouchesAreNotTouches) {
  Input::simulateMouseWithTouches = true;
  Finger(SDL_FINGERDOWN, 42, 0.25f, 0.25f);
  // This is the same point as the finger, 0.25 * 800 and 0.25 * 600, and must not raise the touch
  // count to 2.
  Button(SDL_BUTTON_LEFT, true, 200, 150, SDL_TOUCH_MOUSEID);  // SDL's mouse copy of the touch
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_FLOAT_EQ(Input::GetTouch(0).position.x, 0.25f * 800);
  // The fraction is flipped before scaling: (1 - 0.25) * 600 = 450.
  EXPECT_FLOAT_EQ(Input::GetTouch(0).position.y, 0.75f * 600);
  EXPECT_TRUE(Input::GetMouseButton(0));
  Finger(SDL_FINGERMOTION, 42, 0.5f, 0.25f);
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_FLOAT_EQ(Input::GetTouch(0).deltaPosition.x, 0.25f * 800);
  Finger(SDL_FINGERUP, 42, 0.5f, 0.25f);
  // A lifted finger can still be read in the frame that reports its end.
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
}

// A controller plugged in after start-up, moved, and unplugged, through SDL's own events.
TEST(SdlController, VirtualControllerSticksAndTriggersMapOntoTheAxes) {
  // Set before SDL starts, since the driver is chosen then; the final 0 keeps a value already in
  // the environment.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  if (!SdlInputInit()) GTEST_SKIP() << "SDL game controllers are not available here";
  World world;
  world.AddSubsystem(std::make_unique<InputSubsystem>());
  auto pump = [] {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleSdlEvent(&e);
  };
  pump();

  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  // With the full set of axes and buttons, the controller constants can serve as raw joystick
  // indices below.
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "test pad";
  int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) {
    // GTEST_SKIP returns from the test, so the successful init has to be undone first.
    SdlInputShutdown();
    GTEST_SKIP() << "no virtual joystick: " << SDL_GetError();
  }
  SDL_Joystick* joy = SDL_JoystickOpen(index);
  ASSERT_NE(joy, nullptr);
  pump();
  world.Step(0.02);
  EXPECT_EQ(Input::controllerCount(), 1);

  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  // With the stick centred, the Vertical value of 1 comes from the right trigger alone.
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, 0);
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  // A virtual trigger's raw range is the full axis: -32768 is released.
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
  // The virtual values are only stored until an update turns them into events for pump().
  SDL_JoystickUpdate();
  pump();
  world.Step(0.02);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1.0f);

  // The trigger is released so that Vertical shows the stick alone.
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, 32767);  // SDL: stick pulled back
  SDL_JoystickUpdate();
  pump();
  world.Step(0.02);
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), -1.0f);

  // Buttons: down for one frame, held while held, up when let go; the D-pad is buttons too.
  SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
  SDL_JoystickUpdate();
  pump();
  world.Step(0.02);
  EXPECT_TRUE(Input::GetPadButtonDown(PadButton::A));
  EXPECT_TRUE(Input::GetPadButton(PadButton::DPadLeft));
  EXPECT_FALSE(Input::GetPadButton(PadButton::B));
  // No events arrive before this step, so the press ends while the hold goes on.
  world.Step(0.02);
  EXPECT_FALSE(Input::GetPadButtonDown(PadButton::A));
  EXPECT_TRUE(Input::GetPadButton(PadButton::A));
  SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 0);
  SDL_JoystickUpdate();
  pump();
  world.Step(0.02);
  EXPECT_TRUE(Input::GetPadButtonUp(PadButton::A));
  EXPECT_FALSE(Input::GetPadButton(PadButton::A));

  // Pulled out with a button held: nothing stays held.
  SDL_JoystickClose(joy);
  SDL_JoystickDetachVirtual(index);
  pump();
  world.Step(0.02);
  EXPECT_EQ(Input::controllerCount(), 0);
  // The stick was left at full right and the D-pad button down, so these readings show that
  // unplugging clears both.
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
  EXPECT_FALSE(Input::GetPadButton(PadButton::DPadLeft));
  SdlInputShutdown();
}

}  // namespace
}  // namespace qm
