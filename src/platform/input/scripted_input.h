#pragma once
// Input driven from code or from a play script: tests and --script runs. It queues the same
// raw events as the SDL2 backend, so the game reads them through Input in the next frame.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/input/input.h"
#include "platform/input/input_events.h"

namespace qm {

class ScriptedInput {
 public:
  ScriptedInput();

  void KeyDown(KeyCode key);
  void KeyUp(KeyCode key);
  // Pixels, bottom-left origin; "Mouse X/Y" report the move from the previous position.
  void SetMousePosition(Vector2 position);
  // Movement without a new position (a locked cursor).
  void MoveMouse(Vector2 delta);
  void MouseButton(int button, bool down);
  void Scroll(float notches);
  // Finger ids are the script's own; Input hands out its own small fingerIds.
  void TouchBegin(int id, Vector2 position);
  void TouchMove(int id, Vector2 position);
  void TouchEnd(int id, Vector2 position);
  void TouchCancel(int id);
  // One scripted controller: stick axes -1..1 (+y up), triggers 0..1.
  void SetControllerAxis(InputEvents::ControllerAxis axis, float value);
  void SetControllerButton(PadButton button, bool down);
  // The scripted controller plugged in / pulled out (axes and buttons plug it in by themselves).
  void ConnectController();
  void DisconnectController();
  // The script runner's pad commands, the words after "pad":
  //   connect | disconnect | button NAME down|up (PadButton names) |
  //   axis LeftX|LeftY|RightX|RightY|TriggerLeft|TriggerRight VALUE
  bool PadCommand(const std::vector<std::string>& words, std::string& error);

  // One script line; false with `error` set when the line is not understood:
  //   key NAME down|up          key names as KeyCodeName ("LeftShift", "Space", "A")
  //   axis NAME VALUE|clear     Input::SetAxisOverride / ClearAxisOverride
  //   mouse X Y                 pointer position in pixels
  //   button I down|up          mouse button 0..2
  //   scroll NOTCHES
  //   touch begin|move|end ID X Y,  touch cancel ID
  bool Command(std::string_view line, std::string* error = nullptr);

 private:
  Vector2 mouse_;
  bool controllerAdded_ = false;
};

}  // namespace qm
