/*
 * Drives the game's input from text lines or direct calls by queuing the same raw events a
 * hardware backend would. Command splits a line into words, checks them and calls one of the small
 * methods below, which forward to InputEvents; the axis verb instead sets or clears an override on
 * Input. Controller commands take a separate way in, PadCommand, which expects words already
 * split. Two pieces of state last between calls: the last pointer position, used to work out
 * movement, and whether the scripted controller has been announced.
 */
#include "platform/input/scripted_input.h"

#include <algorithm>
#include <charconv>

#include "platform/core/compat.h"
#include <cmath>
#include <vector>

namespace qm {

namespace {

// Scripted fingers live in their own range so they never meet SDL's finger ids in one run.
constexpr InputEvents::FingerSource kScriptFingerBase = INT64_C(1) << 40;
// Every scripted pad event carries this one id, so a script drives a single controller.
constexpr std::int32_t kScriptController = -1000;

// The words are views into `line`, so its text must outlive them. Runs of separators yield no
// empty words, and a blank line yields an empty list. Counting '\r' as a separator keeps a CRLF
// ending from turning "down" into "down\r".
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// Accepts a word only if all of it is a finite number: "1.5x", "inf" and "nan" fail.
bool ParseFloat(std::string_view s, float& out) {
  auto [p, ec] = qm::FromChars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}
// A false result can still have changed `out`: "12x" stores 12 before the end check fails, so
// callers must not use the value then.
bool ParseInt(std::string_view s, int& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}
bool ParseUpDown(std::string_view s, bool& down) {
  if (s == "down") return down = true, true;
  if (s == "up") return down = false, true;
  return false;
}

}  // namespace

// Starting from the current pointer position keeps the first SetMousePosition from reporting a
// false jump from the origin.
ScriptedInput::ScriptedInput() {
  Vector3 m = Input::mousePosition();
  mouse_ = {m.x, m.y};
}

void ScriptedInput::KeyDown(KeyCode key) { InputEvents::KeyDown(key); }
void ScriptedInput::KeyUp(KeyCode key) { InputEvents::KeyUp(key); }
void ScriptedInput::SetMousePosition(Vector2 p) {
  // The delta needs the old mouse_, so the event goes out before the update: from (100, 50) to
  // (130, 40) it is (30, -10).
  InputEvents::MouseMoved(p, p - mouse_);
  mouse_ = p;
}
// Reports movement at an unchanged position, as a locked cursor does. mouse_ stays put, so the
// next SetMousePosition still measures from there.
void ScriptedInput::MoveMouse(Vector2 delta) { InputEvents::MouseMoved(mouse_, delta); }
void ScriptedInput::MouseButton(int button, bool down) { InputEvents::MouseButton(button, down); }
void ScriptedInput::Scroll(float notches) { InputEvents::MouseWheel({0.0f, notches}); }
void ScriptedInput::TouchBegin(int id, Vector2 p) { InputEvents::TouchBegin(kScriptFingerBase + id, p); }
void ScriptedInput::TouchMove(int id, Vector2 p) { InputEvents::TouchMove(kScriptFingerBase + id, p); }
void ScriptedInput::TouchEnd(int id, Vector2 p) { InputEvents::TouchEnd(kScriptFingerBase + id, p); }
void ScriptedInput::TouchCancel(int id) { InputEvents::TouchCancel(kScriptFingerBase + id); }
void ScriptedInput::SetControllerAxis(InputEvents::ControllerAxis axis, float value) {
  // Events apply in queue order, so the controller is announced ahead of its first value, and only
  // once until it is disconnected.
  if (!controllerAdded_) InputEvents::ControllerAdded(kScriptController);
  controllerAdded_ = true;
  InputEvents::ControllerAxisMoved(kScriptController, axis, value);
}

void ScriptedInput::SetControllerButton(PadButton button, bool down) {
  if (!controllerAdded_) InputEvents::ControllerAdded(kScriptController);
  controllerAdded_ = true;
  InputEvents::ControllerButton(kScriptController, button, down);
}

void ScriptedInput::ConnectController() {
  if (!controllerAdded_) InputEvents::ControllerAdded(kScriptController);
  controllerAdded_ = true;
}

void ScriptedInput::DisconnectController() {
  if (controllerAdded_) InputEvents::ControllerRemoved(kScriptController);
  // Clearing the flag lets a later axis, button or connect call announce the controller again.
  controllerAdded_ = false;
}

// `w` holds the words after "pad". On failure nothing is queued and `error` says why; on success
// `error` is left alone.
bool ScriptedInput::PadCommand(const std::vector<std::string>& w, std::string& error) {
  using A = InputEvents::ControllerAxis;
  if (w.size() == 1 && w[0] == "connect") return ConnectController(), true;
  if (w.size() == 1 && w[0] == "disconnect") return DisconnectController(), true;
  if (w.size() == 3 && w[0] == "button") {
    const PadButton b = PadButtonFromName(w[1]);
    if (b == PadButton::Count) return error = "unknown pad button '" + w[1] + "'", false;
    if (w[2] != "down" && w[2] != "up") return error = "expected down or up, found '" + w[2] + "'", false;
    SetControllerButton(b, w[2] == "down");
    return true;
  }
  if (w.size() == 3 && w[0] == "axis") {
    static constexpr std::pair<std::string_view, A> kAxes[] = {
        {"LeftX", A::LeftX},   {"LeftY", A::LeftY},   {"RightX", A::RightX},
        {"RightY", A::RightY}, {"TriggerLeft", A::TriggerLeft}, {"TriggerRight", A::TriggerRight}};
    float v = 0;
    // The value is checked before the axis name, so a line with both wrong reports the number.
    if (!ParseFloat(w[2], v) || !std::isfinite(v)) return error = "expected a number, found '" + w[2] + "'", false;
    for (const auto& [name, axis] : kAxes)
      if (w[1] == name) {
        const bool trigger = axis == A::TriggerLeft || axis == A::TriggerRight;
        // Out-of-range values are clamped, not refused: -1.5 becomes -1 on a stick and 0 on a
        // trigger.
        SetControllerAxis(axis, std::clamp(v, trigger ? 0.0f : -1.0f, 1.0f));
        return true;
      }
    return error = "unknown pad axis '" + w[1] + "'", false;
  }
  return error = "expected: pad connect|disconnect, pad button NAME down|up, pad axis NAME VALUE", false;
}

// Each verb checks its words before acting, so a refused line has no effect. `error` may be null;
// otherwise it gets the reason followed by the quoted line.
bool ScriptedInput::Command(std::string_view line, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why) + ": \"" + std::string(line) + "\"";
    return false;
  };
  std::vector<std::string_view> w = Words(line);
  if (w.empty()) return fail("empty input command");
  const std::string_view verb = w[0];
  bool down = false;
  float x = 0, y = 0;
  int n = 0;
  if (verb == "key") {
    if (w.size() != 3 || !ParseUpDown(w[2], down)) return fail("expected: key NAME down|up");
    KeyCode k = KeyCodeFromName(w[1]);
    if (k == KeyCode::None) return fail("unknown key name \"" + std::string(w[1]) + "\"");
    down ? KeyDown(k) : KeyUp(k);
    return true;
  }
  if (verb == "axis") {
    if (w.size() != 3) return fail("expected: axis NAME VALUE|clear");
    if (w[2] == "clear") {
      Input::ClearAxisOverride(w[1]);
      return true;
    }
    if (!ParseFloat(w[2], x)) return fail("bad axis value");
    // The name is not checked here, so a misspelt axis is still accepted.
    Input::SetAxisOverride(w[1], x);
    return true;
  }
  if (verb == "mouse") {
    if (w.size() != 3 || !ParseFloat(w[1], x) || !ParseFloat(w[2], y)) return fail("expected: mouse X Y");
    SetMousePosition({x, y});
    return true;
  }
  if (verb == "button") {
    // ParseInt must come before the range tests, which read the `n` it fills in.
    if (w.size() != 3 || !ParseInt(w[1], n) || n < 0 || n > 2 || !ParseUpDown(w[2], down))
      return fail("expected: button 0|1|2 down|up");
    MouseButton(n, down);
    return true;
  }
  if (verb == "scroll") {
    if (w.size() != 2 || !ParseFloat(w[1], x)) return fail("expected: scroll NOTCHES");
    Scroll(x);
    return true;
  }
  if (verb == "touch") {
    // Cancel takes no position, so this three-word form has to be matched before the five-word
    // check below would refuse it.
    if (w.size() == 3 && w[1] == "cancel" && ParseInt(w[2], n)) {
      TouchCancel(n);
      return true;
    }
    if (w.size() != 5 || !ParseInt(w[2], n) || !ParseFloat(w[3], x) || !ParseFloat(w[4], y))
      return fail("expected: touch begin|move|end ID X Y");
    if (w[1] == "begin") TouchBegin(n, {x, y});
    else if (w[1] == "move") TouchMove(n, {x, y});
    else if (w[1] == "end") TouchEnd(n, {x, y});
    else return fail("expected: touch begin|move|end ID X Y");
    return true;
  }
  return fail("unknown input command");
}

}  // namespace qm
