/*
 * Turns input events queued by a backend into a per-frame snapshot that game code polls for keys,
 * mouse, touches, controllers and named axes. The functions in InputEvents append to a queue and
 * change nothing else in the snapshot. InputSubsystem::BeginFrame pumps the platform, clears last
 * frame's one-frame flags, replays the queue through FrameApplier and then smooths the keyboard
 * axes, so the rest of the frame reads settled values. A press and its release that arrive
 * together are spread over two frames for keys, mouse buttons and touches, with the later events
 * put back in the queue. The snapshot and queue belong to the current World, so both the queuing
 * calls and the queries need the right World to be current.
 */
#include "platform/core/world.h"
#include "platform/input/input.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <optional>
#include <set>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/input/input_events.h"

namespace qm {

namespace {

constexpr std::size_t kKeyCount = static_cast<std::size_t>(KeyCode::Count);
constexpr int kMouseButtons = 3;
// Keyboard axes: units a second towards the target and back to rest.
constexpr float kSensitivity = 3.0f;
constexpr float kGravity = 3.0f;
// Pixels to axis units for "Mouse X"/"Mouse Y"; axis units per wheel notch.
constexpr float kMouseAxisScale = 0.1f;
constexpr float kScrollAxisScale = 0.1f;
// The simulated mouse touch's source id; SDL and scripted finger ids never take this value.
constexpr InputEvents::FingerSource kMouseFinger = INT64_MIN;

using InputEvents::ControllerAxis;
using InputEvents::FingerSource;

// Keep the field order: the Push calls below use designated initializers, which must follow
// declaration order.
struct QueuedEvent {
  enum class Type { KeyDown, KeyUp, MouseMove, MouseButton, Wheel, TouchBegin, TouchMove, TouchEnd,
                    TouchCancel, ControllerAxis, ControllerButton, ControllerAdded, ControllerRemoved };
  Type type;
  KeyCode key = KeyCode::None;
  int button = 0;
  bool down = false;
  bool fromTouch = false;
  // For mouse moves and touches a is a position, for the wheel it is notches; b is used by mouse
  // moves alone, for the delta. A cancelled touch leaves a at its default.
  Vector2 a, b;
  FingerSource finger = 0;
  std::int32_t controller = 0;
  ControllerAxis axis = ControllerAxis::LeftX;
  PadButton padButton = PadButton::A;
  float value = 0;
};

// Pairs the backend's id for a finger with the touch the game sees. Events are matched by source;
// touch.fingerId is a small number given out by FreeFingerId.
struct TouchRecord {
  FingerSource source;
  Touch touch;
};

constexpr std::size_t kPadButtons = static_cast<std::size_t>(PadButton::Count);

struct ControllerState {
  std::int32_t id;
  std::array<float, static_cast<std::size_t>(ControllerAxis::Count)> axes{};
  std::bitset<kPadButtons> held;
};

struct State {
  // held lasts from press to release, while down and up are cleared at the start of the next
  // frame. Both can be set for one key in the same frame: a key held from before that is released
  // and pressed again shows up and down together.
  std::bitset<kKeyCount> held, down, up;
  std::array<bool, kMouseButtons> mouseHeld{}, mouseDown{}, mouseUp{};
  Vector2 mousePos;
  Vector2 mouseDelta;  // this frame
  Vector2 scroll;      // this frame, notches
  std::vector<TouchRecord> touches;
  std::vector<ControllerState> controllers;
  std::bitset<kPadButtons> padDown, padUp;  // this frame, any controller
  // The start value means no controller input so far. Counting stops there too, so the counter
  // cannot overflow.
  int framesSincePad = 1 << 30;
  float horizontal = 0, vertical = 0;  // smoothed keyboard parts
  std::vector<std::pair<std::string, float>> overrides;
  // The transparent comparator lets ReadAxis look up a string_view without building a string.
  std::set<std::string, std::less<>> reportedUnknown;
  bool cursorLocked = false;
  std::vector<QueuedEvent> queue;
  // Reused every frame, so a steady frame allocates nothing.
  std::vector<QueuedEvent> applying;
  std::vector<FingerSource> began, deferredFingers;
};

// Each World keeps its own input state (held keys, smoothed axes, overrides, queued events);
// code with no World shares one.
State& S() {
  // The reference stays valid for as long as the World lives: Local keeps each value behind its
  // own pointer, so growing its slot table does not move this one.
  if (World* w = World::CurrentOrNull()) return w->Local<State>();
  static State s;
  return s;
}

// One handler for the whole process, unlike cursorLocked, which is kept per World.
std::function<void(bool)>& CursorHandler() {
  static std::function<void(bool)> h;
  return h;
}

// Looked up by KeyCode value, so the entries must stand in the same order as the enumerators, with
// None at 0.
constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    "None",
#define QM_KEY_NAME(name) #name,
    QM_INPUT_KEYS(QM_KEY_NAME)
#undef QM_KEY_NAME
};

// A value out of range maps to 0, the slot of None. Key drops index 0 and the queries answer false
// for it, so a bad code never reaches past the bitsets.
std::size_t KeyIndex(KeyCode k) {
  auto i = static_cast<std::size_t>(k);
  return i < kKeyCount ? i : 0;
}

void Push(QueuedEvent e) { S().queue.push_back(std::move(e)); }

// -1, 0 or 1 from two opposite key groups.
float KeyPair(const State& s, std::initializer_list<KeyCode> neg, std::initializer_list<KeyCode> pos) {
  bool n = std::any_of(neg.begin(), neg.end(), [&](KeyCode k) { return s.held[KeyIndex(k)]; });
  bool p = std::any_of(pos.begin(), pos.end(), [&](KeyCode k) { return s.held[KeyIndex(k)]; });
  // Opposite keys held together cancel: LeftArrow with D gives 1 - 1 = 0. Two keys of the same
  // group still count as one.
  return (p ? 1.0f : 0.0f) - (n ? 1.0f : 0.0f);
}
float KeyboardHorizontal(const State& s) {
  return KeyPair(s, {KeyCode::LeftArrow, KeyCode::A}, {KeyCode::RightArrow, KeyCode::D});
}
float KeyboardVertical(const State& s) {
  return KeyPair(s, {KeyCode::DownArrow, KeyCode::S}, {KeyCode::UpArrow, KeyCode::W});
}

// A usual engine's keyboard axis: towards the target at `sensitivity`, back to rest at
// `gravity`; a target opposite to the current value jumps to rest first and goes on from there.
float SmoothAxis(float value, float target, float dt) {
  if (target == 0.0f) return Mathf::MoveTowards(value, 0.0f, kGravity * dt);
  // With dt 0.02, a value of 0.5 and a target of -1 give -0.06 in this very frame, instead of
  // first sliding back through 0.44, 0.38 and so on.
  if (value != 0.0f && (value > 0.0f) != (target > 0.0f)) value = 0.0f;
  return Mathf::MoveTowards(value, target, kSensitivity * dt);
}

float DeadZone(float v) {
  float a = std::fabs(v);
  if (a < InputEvents::kStickDeadZone) return 0.0f;
  // Rescales what lies beyond the dead zone to start at 0, so the output does not jump at its
  // edge. With a dead zone of 0.2, a reading of 0.6 would give (0.6 - 0.2) / 0.8 = 0.5. Readings
  // beyond 1 are capped.
  float scaled = std::min(1.0f, (a - InputEvents::kStickDeadZone) / (1.0f - InputEvents::kStickDeadZone));
  return v < 0 ? -scaled : scaled;
}

// Of two readings, the one further from rest (the first on a tie).
float Stronger(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }

float ControllerHorizontal(const State& s) {
  float v = 0;
  for (const auto& c : s.controllers) v = Stronger(v, DeadZone(c.axes[static_cast<std::size_t>(ControllerAxis::LeftX)]));
  return v;
}
float ControllerVertical(const State& s) {
  float v = 0;
  for (const auto& c : s.controllers) {
    float stick = DeadZone(c.axes[static_cast<std::size_t>(ControllerAxis::LeftY)]);
    // The triggers work as one axis with no dead zone: right at 0.8 and left at 0.3 give 0.5. The
    // stick wins if it is at least as far from rest.
    float triggers = c.axes[static_cast<std::size_t>(ControllerAxis::TriggerRight)] -
                     c.axes[static_cast<std::size_t>(ControllerAxis::TriggerLeft)];
    v = Stronger(v, Stronger(stick, triggers));
  }
  return v;
}

// Skips touches that ended this frame. Their records stay in the list until the next frame begins,
// so a finger can have a record without having a live touch; TouchEvent relies on that difference.
TouchRecord* FindLiveTouch(State& s, FingerSource src) {
  for (auto& r : s.touches)
    if (r.source == src && r.touch.phase != TouchPhase::Ended && r.touch.phase != TouchPhase::Canceled)
      return &r;
  return nullptr;
}
bool HasTouchRecord(const State& s, FingerSource src) {
  return std::any_of(s.touches.begin(), s.touches.end(), [&](const TouchRecord& r) { return r.source == src; });
}
// Gives the lowest id that no record uses, so ids 0 and 2 in use yield 1. Touches that ended this
// frame still hold theirs, so two records in one frame never share an id.
int FreeFingerId(const State& s) {
  for (int id = 0;; ++id)
    if (std::none_of(s.touches.begin(), s.touches.end(), [&](const TouchRecord& r) { return r.touch.fingerId == id; }))
      return id;
}

// Applies one frame's queue; what it holds back (see input.h) goes back into the queue.
class FrameApplier {
 public:
  explicit FrameApplier(State& s) : s_(s), began_(s.began), deferredFingers_(s.deferredFingers) {
    // The two lists live in State to keep their capacity between frames, but their contents are
    // meant for one frame and must start empty.
    began_.clear();
    deferredFingers_.clear();
  }

  void Apply(const QueuedEvent& e) {
    using T = QueuedEvent::Type;
    switch (e.type) {
      case T::KeyDown:
      case T::KeyUp: Key(e); break;
      case T::MouseButton: Button(e); break;
      case T::MouseMove:
        // Several moves in one frame leave the last position and the sum of the deltas.
        s_.mousePos = e.a;
        s_.mouseDelta += e.b;
        if (HasTouchRecord(s_, kMouseFinger)) TouchMoved(kMouseFinger, e.a);
        break;
      case T::Wheel: s_.scroll += e.a; break;
      case T::TouchBegin:
      case T::TouchMove:
      case T::TouchEnd:
      case T::TouchCancel: TouchEvent(e); break;
      case T::ControllerAxis:
        if (auto* c = Controller(e.controller, true)) c->axes[static_cast<std::size_t>(e.axis)] = e.value;
        // Readings inside the dead zone are stored but do not count as use, so a resting stick
        // that drifts leaves framesSincePad running.
        if (std::fabs(e.value) > InputEvents::kStickDeadZone) s_.framesSincePad = 0;
        break;
      case T::ControllerButton:
        // An event from an unknown controller registers it, so input does not depend on
        // ControllerAdded arriving first.
        if (auto* c = Controller(e.controller, true)) {
          const std::size_t b = static_cast<std::size_t>(e.padButton);
          // A repeated report of the same state is dropped, so padDown and padUp mark real
          // changes. Nothing is carried over here, unlike for keys: a press and release in one
          // frame set both flags and leave the button not held.
          if (b >= kPadButtons || c->held[b] == e.down) break;
          c->held[b] = e.down;
          (e.down ? s_.padDown : s_.padUp)[b] = true;
          s_.framesSincePad = 0;
        }
        break;
      case T::ControllerAdded: Controller(e.controller, true); break;
      case T::ControllerRemoved:
        // The queries loop over this list, so the axes and held buttons of a removed controller
        // stop counting at once.
        std::erase_if(s_.controllers, [&](const ControllerState& c) { return c.id == e.controller; });
        break;
    }
  }

 private:
  void Key(const QueuedEvent& e) {
    std::size_t k = KeyIndex(e.key);
    if (k == 0) return;
    // Once an event of this key is put off, the later ones must follow it to keep their order.
    // Down, Up, Down in one frame applies the first press now; the next frame then applies the
    // release and the second press.
    if (deferredKeys_[k]) return Carry(e);
    if (e.type == QueuedEvent::Type::KeyDown) {
      if (s_.held[k]) return;  // auto-repeat
      s_.held[k] = true;
      s_.down[k] = true;
      pressedKeys_[k] = true;
    } else {
      // Releasing in the frame of the press would leave held false again before game code could
      // read it, so a quick tap would be missed by GetKey. The release waits a frame.
      if (pressedKeys_[k]) {
        deferredKeys_[k] = true;
        return Carry(e);
      }
      // A release with no known press, such as one arriving after Reset, must not set up.
      if (!s_.held[k]) return;
      s_.held[k] = false;
      s_.up[k] = true;
    }
  }

  void Button(const QueuedEvent& e) {
    if (e.button < 0 || e.button >= kMouseButtons) return;
    auto b = static_cast<std::size_t>(e.button);
    if (deferredButtons_[b]) return Carry(e);
    if (e.down) {
      if (s_.mouseHeld[b]) return;
      s_.mouseHeld[b] = s_.mouseDown[b] = true;
      pressedButtons_[b] = true;
      // The simulated touch starts where the moves applied so far have put the pointer, so the
      // order of events in the queue matters. Buttons marked fromTouch are left out, so a press
      // that came from a touch does not add a second one.
      if (b == 0 && Input::simulateMouseWithTouches && !e.fromTouch) TouchBegan(kMouseFinger, s_.mousePos);
    } else {
      if (pressedButtons_[b]) {
        deferredButtons_[b] = true;
        return Carry(e);
      }
      if (!s_.mouseHeld[b]) return;
      s_.mouseHeld[b] = false;
      s_.mouseUp[b] = true;
      // Ends the simulated touch even if simulation was switched off meanwhile.
      if (b == 0) TouchEnded(kMouseFinger, s_.mousePos, TouchPhase::Ended);
    }
  }

  void TouchEvent(const QueuedEvent& e) {
    using T = QueuedEvent::Type;
    // As with keys, whatever follows a put-off event of this finger waits as well, moves included.
    if (Contains(deferredFingers_, e.finger)) return Carry(e);
    switch (e.type) {
      case T::TouchBegin:
        // The same finger ended earlier in this frame: its new touch starts next frame.
        if (HasTouchRecord(s_, e.finger) && !FindLiveTouch(s_, e.finger)) {
          deferredFingers_.push_back(e.finger);
          return Carry(e);
        }
        TouchBegan(e.finger, e.a);
        break;
      case T::TouchMove: TouchMoved(e.finger, e.a); break;
      case T::TouchEnd:
      case T::TouchCancel: {
        // A touch must be seen as Began for a frame before it ends. A tap queued whole shows Began
        // in the first frame and Ended in the second, and its record is removed at the start of
        // the third.
        if (Contains(began_, e.finger) && FindLiveTouch(s_, e.finger)) {
          deferredFingers_.push_back(e.finger);
          return Carry(e);
        }
        bool cancel = e.type == T::TouchCancel;
        TouchRecord* r = FindLiveTouch(s_, e.finger);
        // A cancel event carries no position, so the touch keeps its last one; otherwise it would
        // appear to jump to the default position.
        TouchEnded(e.finger, cancel && r ? r->touch.position : e.a, cancel ? TouchPhase::Canceled : TouchPhase::Ended);
        break;
      }
      default: break;
    }
  }

  void TouchBegan(FingerSource src, Vector2 pos) {
    if (FindLiveTouch(s_, src)) return;
    Touch t;
    t.fingerId = FreeFingerId(s_);
    t.position = pos;
    t.phase = TouchPhase::Began;
    s_.touches.push_back({src, t});
    began_.push_back(src);
  }
  void TouchMoved(FingerSource src, Vector2 pos) {
    TouchRecord* r = FindLiveTouch(s_, src);
    // A move to the same position is ignored, so the touch stays Stationary rather than turning
    // Moved with no movement.
    if (!r || pos == r->touch.position) return;
    // A touch in its first frame has no previous frame to move from: its delta stays 0.
    if (r->touch.phase != TouchPhase::Began) {
      // Moves add up within a frame: x going 10, 13, 18 gives a delta of 8.
      r->touch.deltaPosition += pos - r->touch.position;
      r->touch.phase = TouchPhase::Moved;
    }
    r->touch.position = pos;
  }
  void TouchEnded(FingerSource src, Vector2 pos, TouchPhase phase) {
    TouchRecord* r = FindLiveTouch(s_, src);
    if (!r) return;
    // The last stretch up to the end position counts in the delta too, which is why the sum is
    // taken before the position is overwritten.
    r->touch.deltaPosition += pos - r->touch.position;
    r->touch.position = pos;
    r->touch.phase = phase;
  }

  // The pointer leads into a vector that a later call may grow, so use it before calling this
  // again.
  ControllerState* Controller(std::int32_t id, bool create) {
    for (auto& c : s_.controllers)
      if (c.id == id) return &c;
    if (!create) return nullptr;
    s_.controllers.push_back({id, {}});
    return &s_.controllers.back();
  }

  static bool Contains(const std::vector<FingerSource>& v, FingerSource f) {
    return std::find(v.begin(), v.end(), f) != v.end();
  }
  // Carried events go back into the (emptied) queue, ahead of anything queued later.
  void Carry(const QueuedEvent& e) { s_.queue.push_back(e); }

  State& s_;
  // These marks last for one frame because BeginInputFrame builds a new applier each time. A
  // carried release therefore finds its key unmarked in the next frame and goes through.
  std::bitset<kKeyCount> pressedKeys_, deferredKeys_;
  std::array<bool, kMouseButtons> pressedButtons_{}, deferredButtons_{};
  std::vector<FingerSource>& began_;
  std::vector<FingerSource>& deferredFingers_;
};

void BeginInputFrame() {
  State& s = S();
  // The one-frame flags are cleared here and not per fixed step. If a frame runs two fixed steps,
  // FixedUpdate sees the same press twice; if it runs none, FixedUpdate does not see it.
  s.down.reset();
  s.up.reset();
  s.padDown.reset();
  s.padUp.reset();
  // Counted up before the events are applied, so a frame with controller input reads 0.
  if (s.framesSincePad < (1 << 30)) ++s.framesSincePad;
  s.mouseDown.fill(false);
  s.mouseUp.fill(false);
  s.mouseDelta = {};
  s.scroll = {};
  // Ended touches stay readable for the frame in which they ended and go now, which also frees
  // their finger ids before new touches begin.
  std::erase_if(s.touches, [](const TouchRecord& r) {
    return r.touch.phase == TouchPhase::Ended || r.touch.phase == TouchPhase::Canceled;
  });
  for (auto& r : s.touches) {
    // Stationary is the default for a surviving touch; a move applied below turns it into Moved.
    r.touch.phase = TouchPhase::Stationary;
    r.touch.deltaPosition = {};
  }

  // Swapping leaves queue empty, ready for carried events, while the loop walks applying.
  // Appending to the vector being walked could reallocate it and break the loop.
  s.applying.swap(s.queue);
  FrameApplier applier(s);
  for (const auto& e : s.applying) applier.Apply(e);
  s.applying.clear();

  // Unscaled time keeps the axes moving when game time is slowed or stopped. At 0.02 s a frame the
  // value changes by 3 * 0.02 = 0.06, so a held key reaches 1 in 17 frames. This must follow the
  // event loop, which updates the held keys it reads.
  float dt = Time::unscaledDeltaTime();
  s.horizontal = SmoothAxis(s.horizontal, KeyboardHorizontal(s), dt);
  s.vertical = SmoothAxis(s.vertical, KeyboardVertical(s), dt);
}

std::optional<float> Override(std::string_view name) {
  for (const auto& [n, v] : S().overrides)
    if (n == name) return v;
  return std::nullopt;
}

float ReadAxis(std::string_view name, bool raw) {
  // An override comes before everything else: it replaces keyboard and controller for both raw and
  // smoothed reads, is not clamped, and also answers names that are otherwise unknown.
  if (auto o = Override(name)) return *o;
  State& s = S();
  // raw affects the keyboard part alone; the controller reading is never smoothed.
  if (name == "Horizontal") return Stronger(raw ? KeyboardHorizontal(s) : s.horizontal, ControllerHorizontal(s));
  if (name == "Vertical") return Stronger(raw ? KeyboardVertical(s) : s.vertical, ControllerVertical(s));
  // Movement of 25 pixels this frame reads as 2.5. It is already a per-frame amount, so it is not
  // multiplied by the frame time.
  if (name == "Mouse X") return s.mouseDelta.x * kMouseAxisScale;
  if (name == "Mouse Y") return s.mouseDelta.y * kMouseAxisScale;
  if (name == "Mouse ScrollWheel") return s.scroll.y * kScrollAxisScale;
  // An unknown name is logged once per State, since axes are usually read each frame and would
  // flood the log.
  if (s.reportedUnknown.find(name) == s.reportedUnknown.end()) {
    s.reportedUnknown.emplace(name);
    Log::Error("Input axis \"" + std::string(name) + "\" is not set up");
  }
  return 0.0f;
}

bool ValidButton(int b) { return b >= 0 && b < kMouseButtons; }

}  // namespace

// ---- key names ------------------------------------------------------------------------------
KeyCode KeyCodeFromName(std::string_view name) {
  // Names must match exactly, case included. Anything unknown gives None, the same answer as the
  // name "None" itself.
  for (std::size_t i = 1; i < kKeyCount; ++i)
    if (kKeyNames[i] == name) return static_cast<KeyCode>(i);
  return KeyCode::None;
}

std::string_view KeyCodeName(KeyCode key) { return kKeyNames[KeyIndex(key)]; }

// ---- Input ----------------------------------------------------------------------------------
float Input::GetAxis(std::string_view name) { return ReadAxis(name, false); }
float Input::GetAxisRaw(std::string_view name) { return ReadAxis(name, true); }
// Keep this list in step with ReadAxis. Names that exist only as overrides are not reported as
// axes.
bool Input::IsAxisName(std::string_view name) {
  // The names ReadAxis answers.
  for (std::string_view known : {"Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel"})
    if (name == known) return true;
  return false;
}

bool Input::GetKey(KeyCode key) { return KeyIndex(key) != 0 && S().held[KeyIndex(key)]; }
bool Input::GetKeyDown(KeyCode key) { return KeyIndex(key) != 0 && S().down[KeyIndex(key)]; }
bool Input::GetKeyUp(KeyCode key) { return KeyIndex(key) != 0 && S().up[KeyIndex(key)]; }
// Counts keys and mouse buttons; controller buttons and touches do not matter here.
bool Input::anyKey() {
  const State& s = S();
  return s.held.any() || std::any_of(s.mouseHeld.begin(), s.mouseHeld.end(), [](bool b) { return b; });
}
bool Input::anyKeyDown() {
  const State& s = S();
  return s.down.any() || std::any_of(s.mouseDown.begin(), s.mouseDown.end(), [](bool b) { return b; });
}

bool Input::GetMouseButton(int b) { return ValidButton(b) && S().mouseHeld[static_cast<std::size_t>(b)]; }
bool Input::GetMouseButtonDown(int b) { return ValidButton(b) && S().mouseDown[static_cast<std::size_t>(b)]; }
bool Input::GetMouseButtonUp(int b) { return ValidButton(b) && S().mouseUp[static_cast<std::size_t>(b)]; }
Vector3 Input::mousePosition() { return {S().mousePos.x, S().mousePos.y, 0.0f}; }
Vector2 Input::mouseScrollDelta() { return S().scroll; }

// Includes touches that ended or were cancelled this frame, so game code can still read their last
// phase.
int Input::touchCount() { return static_cast<int>(S().touches.size()); }
// The index is a place in this frame's list, not a finger id. Places shift when ended touches are
// removed, so follow a finger across frames by its fingerId.
Touch Input::GetTouch(int index) {
  const State& s = S();
  if (index < 0 || index >= static_cast<int>(s.touches.size())) {
    Log::Error("Input::GetTouch: index " + std::to_string(index) + " out of range (touchCount " +
               std::to_string(s.touches.size()) + ")");
    return {};
  }
  return s.touches[static_cast<std::size_t>(index)].touch;
}

void Input::SetCursorLocked(bool locked) {
  // The handler hears about changes only; asking for the state already set does nothing.
  if (S().cursorLocked == locked) return;
  S().cursorLocked = locked;
  if (CursorHandler()) CursorHandler()(locked);
}
bool Input::cursorLocked() { return S().cursorLocked; }

void Input::SetAxisOverride(std::string_view name, float value) {
  // Replacing the value in place keeps one entry per name, so the first match in Override is the
  // current one.
  for (auto& [n, v] : S().overrides)
    if (n == name) {
      v = value;
      return;
    }
  S().overrides.emplace_back(std::string(name), value);
}
void Input::ClearAxisOverride(std::string_view name) {
  std::erase_if(S().overrides, [&](const auto& p) { return p.first == name; });
}
void Input::ClearAllAxisOverrides() { S().overrides.clear(); }

int Input::controllerCount() { return static_cast<int>(S().controllers.size()); }

bool Input::GetPadButton(PadButton b) {
  const auto i = static_cast<std::size_t>(b);
  if (i >= kPadButtons) return false;
  for (const auto& c : S().controllers)
    if (c.held[i]) return true;
  return false;
}
bool Input::GetPadButtonDown(PadButton b) {
  const auto i = static_cast<std::size_t>(b);
  return i < kPadButtons && S().padDown[i];
}
bool Input::GetPadButtonUp(PadButton b) {
  const auto i = static_cast<std::size_t>(b);
  return i < kPadButtons && S().padUp[i];
}
int Input::framesSincePadInput() { return S().framesSincePad; }

// axes is filled by ControllerAxis but read here by PadAxis, so the two enums must give the same
// axis the same number. Triggers skip the dead zone, and with several controllers the reading
// furthest from rest wins.
float Input::GetPadAxis(PadAxis axis) {
  const auto i = static_cast<std::size_t>(axis);
  if (i >= static_cast<std::size_t>(PadAxis::Count)) return 0;
  const bool trigger = axis == PadAxis::TriggerLeft || axis == PadAxis::TriggerRight;
  float v = 0;
  for (const auto& c : S().controllers) v = Stronger(v, trigger ? c.axes[i] : DeadZone(c.axes[i]));
  return v;
}

namespace {
constexpr std::string_view kPadButtonNames[] = {
#define QM_PAD_NAME(name) #name,
    QM_PAD_BUTTONS(QM_PAD_NAME)
#undef QM_PAD_NAME
};
}  // namespace

// An unknown name gives Count, which the button queries answer with false and PadButtonName with
// "None".
PadButton PadButtonFromName(std::string_view name) {
  for (std::size_t i = 0; i < kPadButtons; ++i)
    if (kPadButtonNames[i] == name) return static_cast<PadButton>(i);
  return PadButton::Count;
}
std::string_view PadButtonName(PadButton b) {
  const auto i = static_cast<std::size_t>(b);
  return i < kPadButtons ? kPadButtonNames[i] : std::string_view("None");
}

void Input::Reset() {
  // Queued events, overrides, known controllers and the record of reported axis names go too. The
  // cursor handler lives outside State and stays set.
  S() = State{};
  simulateMouseWithTouches = false;
}

// ---- subsystem ------------------------------------------------------------------------------
InputSubsystem::InputSubsystem(std::function<void()> eventPump) : pump_(std::move(eventPump)) { Input::Reset(); }
void InputSubsystem::BeginFrame() {
  // The pump must run first so that the events it queues are applied in this same frame and not
  // one later.
  if (pump_) pump_();
  BeginInputFrame();
}

// ---- backend queue --------------------------------------------------------------------------
namespace InputEvents {
using T = QueuedEvent::Type;
// These calls take effect at the next BeginInputFrame of the World that is current now. The queue
// has no lock, so they must not run at the same time as a frame or each other on different
// threads.
void KeyDown(KeyCode key) { Push({.type = T::KeyDown, .key = key}); }
void KeyUp(KeyCode key) { Push({.type = T::KeyUp, .key = key}); }
void MouseMoved(Vector2 position, Vector2 delta) { Push({.type = T::MouseMove, .a = position, .b = delta}); }
void MouseButton(int button, bool down, bool fromTouch) {
  Push({.type = T::MouseButton, .button = button, .down = down, .fromTouch = fromTouch});
}
void MouseWheel(Vector2 notches) { Push({.type = T::Wheel, .a = notches}); }
void TouchBegin(FingerSource f, Vector2 p) { Push({.type = T::TouchBegin, .a = p, .finger = f}); }
void TouchMove(FingerSource f, Vector2 p) { Push({.type = T::TouchMove, .a = p, .finger = f}); }
void TouchEnd(FingerSource f, Vector2 p) { Push({.type = T::TouchEnd, .a = p, .finger = f}); }
void TouchCancel(FingerSource f) { Push({.type = T::TouchCancel, .finger = f}); }
void ControllerAxisMoved(std::int32_t c, ControllerAxis axis, float value) {
  Push({.type = T::ControllerAxis, .controller = c, .axis = axis, .value = value});
}
void ControllerButton(std::int32_t c, PadButton b, bool down) {
  Push({.type = T::ControllerButton, .down = down, .controller = c, .padButton = b});
}
void ControllerAdded(std::int32_t c) { Push({.type = T::ControllerAdded, .controller = c}); }
void ControllerRemoved(std::int32_t c) { Push({.type = T::ControllerRemoved, .controller = c}); }
void SetCursorLockHandler(std::function<void(bool)> handler) { CursorHandler() = std::move(handler); }
}  // namespace InputEvents

}  // namespace qm
