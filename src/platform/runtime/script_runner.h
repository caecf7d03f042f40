#pragma once
// Scripted runs (--script FILE): the end-to-end driver of the game.
//
// One command a line; '#' starts a comment; blank lines are skipped.
//   wait S                     S seconds at the run's pace (real time of the run: headless, the
//                              manual clock; an advert pausing the game does not stall it)
//   click NAME                 a tap at the centre of the active object NAME (an overlay that
//                              blocks input blocks it too; under a full-screen advert it fails)
//   key NAME down|up           a key (KeyCode names: Space, C, LeftShift, UpArrow, ...)
//   axis NAME VALUE            holds a named axis (Horizontal or Vertical) at a finite VALUE;
//                              "axis NAME -" releases it
//   mouse-move DX DY           the mouse moves by DX, DY pixels this frame (+y up; a locked
//                              cursor reports the movement without moving)
//   touch begin|move|end ID X Y   finger ID at X, Y in fractions of the screen (0..1 from the
//                              bottom left); pointer numbers must be finite
//   expect-distance A B MIN MAX   the active objects A and B are MIN to MAX metres apart (MAX
//                              may be inf; a NaN bound or distance fails)
//   wait-scene NAME [TIMEOUT]  until NAME is the active scene (default timeout 30 s)
//   wait-active NAME [TIMEOUT] until an active object NAME exists
//   screenshot FILE            a PNG of this frame (windowed runs; headless: a warning); the
//                              next command runs in the next frame
//   expect-store KEY VALUE     the stored value's text equals VALUE ("-": the key is absent)
//   store-set KEY TYPE VALUE   writes the store as the save editor would (TYPE int, float or
//                              string); commands of one frame are flushed together
//   expect-active NAME         an active object NAME exists
//   expect-inactive NAME       no active object NAME exists
//   expect-text NAME TEXT...   the label on the active object NAME reads TEXT (the words after
//                              NAME joined by single spaces)
//   expect-interactable NAME true|false
//   ads close|complete         ends the advert on screen early / to its end
//   autopilot on|off           the game's built-in driver takes over the car / hands it back
//   set-store KEY int|float|string VALUE   writes a stored value (as the save editor does)
//   quit                       ends the run (exit code 0 unless something failed)
//   pad connect|disconnect     a game controller plugged in / pulled out
//   pad button NAME down|up    a controller button (A, B, X, Y, Back, Start, LeftShoulder,
//                              RightShoulder, DPadUp, DPadDown, DPadLeft, DPadRight, ...)
//   pad press NAME             down now, up in the next frame
//   pad axis NAME VALUE        LeftX, LeftY (+ up), RightX, RightY -1..1; TriggerLeft,
//                              TriggerRight 0..1
// A failed expectation, an unknown command or name, or a timeout prints
// "script FILE:LINE: <command>: expected ..., found ..." and ends the run with exit code 1; so
// does a run that ends (--seconds) before the script did: "...: not reached: ...". Script text
// in messages is cut to 80 bytes, with control bytes and broken UTF-8 escaped as \xNN; a UTF-8
// byte-order mark at the start of the file is skipped.
// Commands run at the start of a frame (BeginFrame), as many as do not wait.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/world.h"

namespace qm {

// What the runner needs from modules it does not own; the runtime fills what the build has.
// Each returns false with `error` set ("no active object named 'Play'") when it cannot act.
struct ScriptHooks {
  std::function<bool(const std::string& name, std::string& error)> click;
  std::function<bool(const std::string& key, bool down, std::string& error)> key;
  std::function<bool(const std::string& axis, std::optional<float> value, std::string& error)> axis;
  std::function<bool(const std::string& file, std::string& error)> screenshot;
  std::function<bool(const std::string& action, std::string& error)> ads;
  // Whether the named object's control takes input; nullopt with `error` when it has none.
  std::function<std::optional<bool>(const std::string& name, std::string& error)> interactable;
  // The game's driver on or off (also --autopilot at start-up); the game registers it.
  std::function<bool(bool on, std::string& error)> autopilot;
  // The text of the named object's label; nullopt with `error` when it has none.
  std::function<std::optional<std::string>(const std::string& name, std::string& error)> text;
  std::function<bool(Vector2 delta, std::string& error)> mouseMove;
  // phase is "begin", "move" or "end"; `at` in fractions of the screen.
  std::function<bool(const std::string& phase, int finger, Vector2 at, std::string& error)> touch;
  // The words after "pad" (connect, disconnect, button NAME down|up, axis NAME VALUE).
  std::function<bool(const std::vector<std::string>& words, std::string& error)> pad;
};

struct ScriptCommand {
  int line = 0;
  std::string text;               // the line as written, for messages
  std::vector<std::string> words;
};

// Parses a script; false with `error` naming the line for a malformed command.
bool ParseScript(const std::string& source, std::vector<ScriptCommand>& out, std::string& error);

class ScriptRunner final : public Subsystem {
 public:
  // `onEnd(exitCode)` is called once when the script ends (quit, last line, or failure).
  // `hooks` must outlive the runner (the application's; backends may fill it later).
  ScriptRunner(std::string fileName, std::vector<ScriptCommand> commands, const ScriptHooks& hooks,
               std::function<void(int exitCode)> onEnd);

  void BeginFrame() override;

  bool finished() const { return finished_; }
  // The run is ending before the script did: fails on the command it had not got past, naming
  // it and `why` (a script already at its end finishes normally).
  void EndedEarly(const std::string& why);
  int exitCode() const { return exitCode_; }
  // The failure message (empty when none).
  const std::string& failure() const { return failure_; }

 private:
  // Runs one command; returns false when it must wait (it is tried again next frame).
  bool Execute(const ScriptCommand& c);
  void Fail(const ScriptCommand& c, const std::string& message);
  void Finish(int code);

  std::string file_;
  std::vector<ScriptCommand> commands_;
  const ScriptHooks& hooks_;
  std::function<void(int)> onEnd_;
  std::size_t next_ = 0;
  bool waiting_ = false;
  double waitUntil_ = 0;
  std::string padRelease_;  // "pad press": the button to let go of in the next frame
  bool finished_ = false;
  int exitCode_ = 0;
  std::string failure_;
};

}  // namespace qm
