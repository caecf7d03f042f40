#pragma once
// Player input: keys, mouse, touches, game controllers and the named axes built on them.
//
// Everything the game reads goes through the static `Input`. Backends (the SDL2 one, the
// scripted one) never change what the game sees directly: they queue raw events, and the
// InputSubsystem applies the queue at the start of each frame (World::Tick step 1). So within
// one frame every read is stable, and an edge ("pressed this frame") is visible for exactly
// the one frame in which its event was applied.
//
// A release that follows a press of the same key, button or finger in the same frame's queue
// is carried over to the next frame: every press is seen held (and a touch in its Began
// phase) for at least one frame, even when both events arrived between two frames.
//
// Axis smoothing runs on unscaled time: the axes of a paused game (time scale 0, pause menus)
// still move, as the hardware does.
//
// Screen positions are pixels with the origin at the bottom left, +y up.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/math.h"
#include "platform/core/world.h"

namespace qm {

// Key names read back with KeyCodeName are the enumerator names ("LeftShift", "Alpha1").
#define QM_INPUT_KEYS(KEY)                                                                  \
  KEY(A) KEY(B) KEY(C) KEY(D) KEY(E) KEY(F) KEY(G) KEY(H) KEY(I) KEY(J) KEY(K) KEY(L)       \
  KEY(M) KEY(N) KEY(O) KEY(P) KEY(Q) KEY(R) KEY(S) KEY(T) KEY(U) KEY(V) KEY(W) KEY(X)       \
  KEY(Y) KEY(Z)                                                                             \
  KEY(Alpha0) KEY(Alpha1) KEY(Alpha2) KEY(Alpha3) KEY(Alpha4) KEY(Alpha5) KEY(Alpha6)       \
  KEY(Alpha7) KEY(Alpha8) KEY(Alpha9)                                                       \
  KEY(Space) KEY(Return) KEY(Escape) KEY(Tab) KEY(Backspace) KEY(Delete) KEY(Insert)        \
  KEY(Home) KEY(End) KEY(PageUp) KEY(PageDown) KEY(CapsLock)                                \
  KEY(LeftShift) KEY(RightShift) KEY(LeftControl) KEY(RightControl) KEY(LeftAlt)            \
  KEY(RightAlt)                                                                             \
  KEY(UpArrow) KEY(DownArrow) KEY(LeftArrow) KEY(RightArrow)                                \
  KEY(F1) KEY(F2) KEY(F3) KEY(F4) KEY(F5) KEY(F6) KEY(F7) KEY(F8) KEY(F9) KEY(F10) KEY(F11) \
  KEY(F12)                                                                                  \
  KEY(Minus) KEY(Equals) KEY(LeftBracket) KEY(RightBracket) KEY(Backslash) KEY(Semicolon)   \
  KEY(Quote) KEY(BackQuote) KEY(Comma) KEY(Period) KEY(Slash)                               \
  KEY(Keypad0) KEY(Keypad1) KEY(Keypad2) KEY(Keypad3) KEY(Keypad4) KEY(Keypad5)             \
  KEY(Keypad6) KEY(Keypad7) KEY(Keypad8) KEY(Keypad9)                                       \
  KEY(KeypadPlus) KEY(KeypadMinus) KEY(KeypadMultiply) KEY(KeypadDivide) KEY(KeypadPeriod)  \
  KEY(KeypadEnter)

enum class KeyCode : int {
  None = 0,
#define QM_KEY_ENUM(name) name,
  QM_INPUT_KEYS(QM_KEY_ENUM)
#undef QM_KEY_ENUM
  Count
};

// The key of an enumerator name, case-sensitive; KeyCode::None for any other text.
KeyCode KeyCodeFromName(std::string_view name);
// "None" for KeyCode::None and for values outside the enumeration.
std::string_view KeyCodeName(KeyCode key);

// Game-controller buttons in SDL's layout (A the bottom face button, B the right one).
#define QM_PAD_BUTTONS(PAD)                                                                      \
  PAD(A) PAD(B) PAD(X) PAD(Y) PAD(Back) PAD(Start) PAD(Guide) PAD(LeftShoulder) PAD(RightShoulder) \
  PAD(LeftStick) PAD(RightStick) PAD(DPadUp) PAD(DPadDown) PAD(DPadLeft) PAD(DPadRight)
enum class PadButton : int {
#define QM_PAD_ENUM(name) name,
  QM_PAD_BUTTONS(QM_PAD_ENUM)
#undef QM_PAD_ENUM
  Count
};
// The button of an enumerator name, case-sensitive; PadButton::Count for any other text.
PadButton PadButtonFromName(std::string_view name);
std::string_view PadButtonName(PadButton b);

// Controller axes: sticks -1..1 (+y up), triggers 0..1.
enum class PadAxis : int { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight, Count };

enum class TouchPhase : int { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;            // small, stable while the finger is down; reused after it lifts
  Vector2 position;            // pixels, bottom-left origin
  Vector2 deltaPosition;       // pixels moved since the previous frame (0 while Began)
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  // "Horizontal", "Vertical" (smoothed keyboard, or a controller's stick), "Mouse X",
  // "Mouse Y", "Mouse ScrollWheel". Any other name reads 0 and logs one error per name.
  static float GetAxis(std::string_view name);
  // As GetAxis, without smoothing: the keyboard part is -1, 0 or 1.
  static float GetAxisRaw(std::string_view name);

  static bool GetKey(KeyCode key);      // held
  static bool GetKeyDown(KeyCode key);  // went down this frame
  static bool GetKeyUp(KeyCode key);    // went up this frame
  static bool anyKey();
  static bool anyKeyDown();

  // Buttons 0 (left, primary), 1 (right), 2 (middle); other indices read false.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector3 mousePosition();  // pixels, bottom-left origin; z is 0
  // Wheel notches this frame (+y away from the user).
  static Vector2 mouseScrollDelta();

  static int touchCount();
  // Touches in the order their fingers went down. Out of range: a default Touch and an error.
  static Touch GetTouch(int index);
  // When on, the primary mouse button acts as one more touch (pressed = finger down).
  static inline bool simulateMouseWithTouches = false;

  // A locked cursor is hidden and held in the window; "Mouse X/Y" keep reporting movement.
  static void SetCursorLocked(bool locked);
  static bool cursorLocked();

  // Whether the name is one of the named axes above (an override of any other name is read by
  // nothing but a mistyped GetAxis).
  static bool IsAxisName(std::string_view name);
  // Scripted runs: the axis reads `value` (both smoothed and raw) until cleared. Any name.
  static void SetAxisOverride(std::string_view name, float value);
  static void ClearAxisOverride(std::string_view name);
  static void ClearAllAxisOverrides();

  // Number of game controllers connected (the SDL2 backend keeps this up to date).
  static int controllerCount();
  // A button of any connected controller: held, went down this frame, went up this frame.
  // A controller pulled out releases its buttons (no "up" is reported for them).
  static bool GetPadButton(PadButton b);
  static bool GetPadButtonDown(PadButton b);
  static bool GetPadButtonUp(PadButton b);
  // Frames since a controller last gave any input (a button or an axis), for interfaces that
  // show pad hints only while the pad is in use; a large number when none ever did.
  static int framesSincePadInput();
  // The strongest value of an axis over the connected controllers, the sticks' dead zone
  // applied (0 with none).
  static float GetPadAxis(PadAxis axis);

  // Forgets every key, button, touch, axis value, override and queued event (tests and the
  // start of a run; the InputSubsystem's constructor calls it).
  static void Reset();
};

// Applies queued input events and advances axis smoothing at the start of each frame.
// The event pump, when given, runs first in BeginFrame (the runtime's SDL poll loop handing
// events to HandleSdlEvent), so events polled this frame are seen this frame whatever the
// order of the subsystems.
class InputSubsystem final : public Subsystem {
 public:
  explicit InputSubsystem(std::function<void()> eventPump = {});
  void BeginFrame() override;

 private:
  std::function<void()> pump_;
};

}  // namespace qm
