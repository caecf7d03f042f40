/*
 * Turns script text into commands and runs them against the game, frame by frame. ParseScript
 * checks each line's command name and argument count against kCommands, so Execute can index the
 * words without bounds checks. BeginFrame executes commands from next_ onwards until one has to
 * wait, and tries that one again in the next frame. Abilities a build may lack are reached through
 * ScriptHooks; the store, scenes and objects are used directly. Success and failure both end in
 * Finish, which reports a single exit code.
 */
#include "platform/runtime/script_runner.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/text.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"
#include "platform/runtime/message_text.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/store.h"

namespace qm {

namespace {
constexpr double kDefaultTimeout = 30.0;

// Argument counts leave out the command word itself, and both bounds are inclusive.
struct Shape {
  const char* name;
  std::size_t minArgs, maxArgs;
};
// A new command needs an entry here and a branch in Execute: without the entry ParseScript rejects
// it, and without the branch it fails at run time as unknown.
constexpr Shape kCommands[] = {
    {"wait", 1, 1},          {"click", 1, 1},         {"key", 2, 2},        {"axis", 2, 2},
    {"wait-scene", 1, 2},    {"wait-active", 1, 2},   {"screenshot", 1, 1}, {"expect-store", 2, 2}, {"store-set", 3, 3},
    {"expect-active", 1, 1}, {"expect-interactable", 2, 2}, {"ads", 1, 1}, {"quit", 0, 0},
    {"autopilot", 1, 1},     {"set-store", 3, 3},
    {"expect-inactive", 1, 1}, {"expect-text", 2, 64},
    {"mouse-move", 2, 2},      {"touch", 4, 4},         {"expect-distance", 4, 4},
    {"pad", 1, 3},
};

// Positions and axis values: a NaN or an infinity would poison the car's pose for the rest of
// the run, so only finite numbers are taken.
bool FiniteNumber(const std::string& text, float& out) { return Strings::ParseFloat(text, out) && std::isfinite(out); }

// The lower bound also turns away NaN, since comparing it gives false, and the upper one infinity.
// Zero is accepted. Because no accepted value is negative, the timeout helper in Execute can use
// -1 to signal failure.
bool Seconds(const std::string& text, double& out) {
  return Strings::ParseDouble(text, out) && out >= 0 && out < 1e9;
}

// The stored value as text (the store's own format), or nullopt when absent.
std::optional<std::string> StoredText(const std::string& key) {
  const StoreValue* v = Prefs::Current().Find(key);
  if (!v) return std::nullopt;
  return StoreValueText(*v);
}
}  // namespace

// On failure, out still holds the commands parsed before the bad line, so it is to be used only
// after a true result.
bool ParseScript(const std::string& source, std::vector<ScriptCommand>& out, std::string& error) {
  // A byte-order mark some editors put at the start of a UTF-8 file is not part of the script.
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  std::istringstream in(source.compare(0, kBom.size(), kBom) == 0 ? source.substr(kBom.size()) : source);
  std::string line;
  int number = 0;
  out.clear();
  while (std::getline(in, line)) {
    // Blank and comment lines count too, so the number in a message matches the line in the file.
    ++number;
    std::string text = line;
    // The cut is made wherever '#' stands, even inside a word: "click A#1" becomes "click A".
    // There is no quoting, so an argument can hold neither '#' nor a space.
    if (auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    std::istringstream words(text);
    ScriptCommand c;
    c.line = number;
    for (std::string w; words >> w;) c.words.push_back(w);
    // Past this point the line has at least one word, so the search for its first non-blank
    // character below cannot come back empty, and words.size() - 1 cannot wrap round.
    if (c.words.empty()) continue;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.pop_back();
    c.text = text.substr(text.find_first_not_of(" \t"));
    const Shape* shape = nullptr;
    for (const Shape& s : kCommands)
      if (c.words[0] == s.name) shape = &s;
    if (!shape) {
      error = "line " + std::to_string(number) + ": unknown command " + QuotedText(c.words[0]);
      return false;
    }
    std::size_t args = c.words.size() - 1;
    // A bare "wait" has 0 arguments against a minimum of 1, so it is refused here, before anything
    // has run.
    if (args < shape->minArgs || args > shape->maxArgs) {
      error = "line " + std::to_string(number) + ": " + QuotedText(c.words[0]) + " takes " +
              (shape->minArgs == shape->maxArgs ? std::to_string(shape->minArgs)
                                                : std::to_string(shape->minArgs) + " or " + std::to_string(shape->maxArgs)) +
              " argument(s), found " + std::to_string(args);
      return false;
    }
    out.push_back(std::move(c));
  }
  return true;
}

// Hooks are not checked here but when their command runs, so one that is filled in after
// construction still counts.
ScriptRunner::ScriptRunner(std::string fileName, std::vector<ScriptCommand> commands, const ScriptHooks& hooks,
                           std::function<void(int)> onEnd)
    : file_(std::move(fileName)), commands_(std::move(commands)), hooks_(hooks), onEnd_(std::move(onEnd)) {}

// Does not leave the calling command: Execute must still return after it. The message is stored
// before Finish, so that onEnd_ can already read failure().
void ScriptRunner::Fail(const ScriptCommand& c, const std::string& message) {
  failure_ = "script " + MessageText(file_, 200) + ":" + std::to_string(c.line) + ": " + MessageText(c.text) + ": " + MessageText(message, 300);
  std::fprintf(stderr, "%s\n", failure_.c_str());
  Log::Error(failure_);
  Finish(1);
}

void ScriptRunner::EndedEarly(const std::string& why) {
  if (finished_) return;
  // next_ still points at a command that is waiting or has not begun, so that is the one named in
  // the message.
  if (next_ < commands_.size()) {
    Fail(commands_[next_], "not reached: " + why);
  } else {
    Finish(0);
  }
}

// The first ending wins. The flag and code are set before the callback, so a callback that leads
// back here or to EndedEarly returns at once and sees the final exit code.
void ScriptRunner::Finish(int code) {
  if (finished_) return;
  finished_ = true;
  exitCode_ = code;
  if (onEnd_) onEnd_(code);
}

void ScriptRunner::BeginFrame() {
  // The release goes out before any command of this frame, and its error is dropped. A script
  // whose last command is "pad press" also gets its release, because Finish is not reached until
  // this later frame.
  if (!padRelease_.empty() && hooks_.pad) {
    std::string ignored;
    hooks_.pad({"button", padRelease_, "up"}, ignored);
  }
  padRelease_.clear();
  while (!finished_ && next_ < commands_.size()) {
    if (!Execute(commands_[next_])) return;  // waits
    // A failure or "quit" also makes Execute return true; stopping here leaves next_ on the
    // command that ended the run.
    if (finished_) return;
    // Each waiting command must start its own clock. If the flag stayed set, a second "wait" would
    // find the deadline of the first already past and end immediately.
    waiting_ = false;
    ++next_;
    // A screenshot shows this frame as the commands so far left it: the rest waits a frame.
    if (commands_[next_ - 1].words[0] == "screenshot") return;
    // A pad press is one frame down: the next command sees its effect.
    if (!padRelease_.empty()) return;
  }
  // An empty script gets here in its first frame and ends with code 0.
  if (!finished_ && next_ >= commands_.size()) Finish(0);
}

// True means the command is over, whether it succeeded or failed; the caller tells the two apart
// by finished_. Since Fail returns nothing, the form "return Fail(...), true" reports the error
// and yields true in one statement.
bool ScriptRunner::Execute(const ScriptCommand& c) {
  const std::string& cmd = c.words[0];
  const double now = Time::realtimeAsDouble();  // goes on while an advert pauses the game
  auto arg = [&](std::size_t i) -> const std::string& { return c.words[i]; };
  auto missing = [&](const char* what) { Fail(c, std::string("this build has no ") + what); };

  // Commands that wait with a timeout: start the clock on first sight.
  auto timeout = [&](std::size_t index) -> double {
    double t = kDefaultTimeout;
    if (c.words.size() > index && !Seconds(arg(index), t)) {
      Fail(c, "expected a timeout in seconds, found '" + arg(index) + "'");
      return -1;
    }
    return t;
  };

  if (cmd == "wait") {
    double s = 0;
    if (!Seconds(arg(1), s)) return Fail(c, "expected seconds, found '" + arg(1) + "'"), true;
    // The command is executed again each frame while it waits, so the deadline is fixed only the
    // first time. With "wait 0.5" first seen at 10.0, waitUntil_ stays 10.5.
    if (!waiting_) {
      waiting_ = true;
      waitUntil_ = now + s;
    }
    // The small tolerance keeps rounding in the clock's sum from costing one more frame. "wait 0"
    // passes in the frame it is first seen.
    return now + 1e-9 >= waitUntil_;
  }
  if (cmd == "wait-scene" || cmd == "wait-active") {
    double t = timeout(2);
    // Fail has already ended the run, so this must not ask for another try.
    if (t < 0) return true;
    if (!waiting_) {
      waiting_ = true;
      waitUntil_ = now + t;
    }
    bool ok;
    std::string found;
    if (cmd == "wait-scene") {
      // A scene still waking behind the loading cover (the World held) is not there yet.
      found = SceneManager::GetActiveScene().name;
      ok = found == arg(1) && !World::Current().held();
      if (found == arg(1) && !ok) found += " (still waking)";
    } else {
      ok = GameObject::Find(arg(1)) != nullptr;
      found = "no active object of that name";
    }
    // The condition is tested before the deadline, so a timeout of 0 still gets one check, and a
    // scene that is ready in the last frame passes.
    if (ok) return true;
    if (now + 1e-9 >= waitUntil_) {
      Fail(c, "expected " + (cmd == "wait-scene" ? "scene '" + arg(1) + "'" : "active object '" + arg(1) + "'") +
                  " within " + Strings::FromFloat(static_cast<float>(t)) + " s, found " +
                  (cmd == "wait-scene" ? "'" + found + "'" : found));
      return true;
    }
    return false;
  }
  std::string error;
  if (cmd == "click") {
    if (!hooks_.click) return missing("pointer input"), true;
    if (!hooks_.click(arg(1), error)) Fail(c, error);
    return true;
  }
  if (cmd == "key") {
    // The argument is checked before the hook, so a misspelt script gets the same message whether
    // or not the build has a keyboard.
    if (arg(2) != "down" && arg(2) != "up") return Fail(c, "expected down or up, found '" + arg(2) + "'"), true;
    if (!hooks_.key) return missing("keyboard input"), true;
    if (!hooks_.key(arg(1), arg(2) == "down", error)) Fail(c, error);
    return true;
  }
  if (cmd == "axis") {
    if (!Input::IsAxisName(arg(1))) return Fail(c, "expected an axis name (Horizontal or Vertical), found '" + arg(1) + "'"), true;
    // Left empty for "-", which tells the hook to release the axis; that differs from holding it
    // at 0.
    std::optional<float> v;
    if (arg(2) != "-") {
      float f = 0;
      if (!FiniteNumber(arg(2), f)) return Fail(c, "expected a finite number or '-', found '" + arg(2) + "'"), true;
      v = f;
    }
    if (!hooks_.axis) return missing("axis input"), true;
    if (!hooks_.axis(arg(1), v, error)) Fail(c, error);
    return true;
  }
  if (cmd == "pad") {
    if (!hooks_.pad) return missing("controller input"), true;
    std::vector<std::string> words(c.words.begin() + 1, c.words.end());
    // "press" is split here into two button calls: "pad press A" sends button A down now and
    // button A up in the next frame. Other forms go to the hook unchanged, and it judges their
    // words.
    if (words.size() == 2 && words[0] == "press") {
      // Down this frame; the release goes out at the start of the next.
      if (!hooks_.pad({"button", words[1], "down"}, error)) return Fail(c, error), true;
      // Recorded only once the down call has succeeded, so a refused press leaves no release
      // pending.
      padRelease_ = words[1];
      return true;
    }
    if (!hooks_.pad(words, error)) Fail(c, error);
    return true;
  }
  if (cmd == "mouse-move" || cmd == "touch" || cmd == "expect-distance") {
    // Numbers from the argument at `first` on.
    float n[4] = {};
    // Skips the words that are not numbers: the phase of "touch" and the two object names of
    // "expect-distance". For "touch begin 0 0.5 0.25", n becomes 0, 0.5, 0.25.
    const std::size_t first = cmd == "touch" ? 2 : cmd == "mouse-move" ? 1 : 3;
    // Distance bounds may be infinite ("at least 2 m": 2 inf), never NaN.
    for (std::size_t i = first; i < c.words.size(); ++i) {
      float& v = n[i - first];
      const bool ok = cmd == "expect-distance" ? Strings::ParseFloat(arg(i), v) && !std::isnan(v) : FiniteNumber(arg(i), v);
      if (!ok) return Fail(c, std::string(cmd == "expect-distance" ? "expected a number" : "expected a finite number") +
                                  ", found '" + arg(i) + "'"), true;
    }
    if (cmd == "mouse-move") {
      if (!hooks_.mouseMove) return missing("mouse input"), true;
      if (!hooks_.mouseMove({n[0], n[1]}, error)) Fail(c, error);
    } else if (cmd == "touch") {
      if (arg(1) != "begin" && arg(1) != "move" && arg(1) != "end")
        return Fail(c, "expected begin, move or end, found '" + arg(1) + "'"), true;
      const float id = n[0];
      // The range is tested first, so the cast to int only sees values from 0 to 9. The round trip
      // then rejects fractions: 1.5 becomes 1, which differs.
      if (id < 0 || id > 9 || id != static_cast<float>(static_cast<int>(id)))
        return Fail(c, "expected a finger 0..9, found '" + arg(2) + "'"), true;
      if (!hooks_.touch) return missing("touch input"), true;
      if (!hooks_.touch(arg(1), static_cast<int>(id), {n[1], n[2]}, error)) Fail(c, error);
    } else {
      const GameObject* a = GameObject::Find(arg(1));
      const GameObject* b = GameObject::Find(arg(2));
      if (!a || !b) return Fail(c, "expected active objects '" + arg(1) + "' and '" + arg(2) + "', found " +
                                       (a ? "no '" + arg(2) + "'" : "no '" + arg(1) + "'")), true;
      const float d = Vector3::Distance(a->transform()->position(), b->transform()->position());
      // Written so that a NaN distance (a car that flew apart) fails too.
      if (!(d >= n[0] && d <= n[1]))
        Fail(c, "expected " + arg(3) + " to " + arg(4) + " m, found " + Strings::FromFloat(d) + " m");
    }
    return true;
  }
  if (cmd == "screenshot") {
    // A missing picture is only a warning, so the same script can run to its end without a window.
    // With no hook, error stays empty and the message says headless.
    if (!hooks_.screenshot || !hooks_.screenshot(arg(1), error))
      Log::Warning("script " + file_ + ":" + std::to_string(c.line) + ": no screenshot written" +
                   (error.empty() ? std::string(" (headless)") : ": " + error));
    return true;
  }
  if (cmd == "expect-store") {
    // Text is compared, not numbers, so the script must spell a value the way StoreValueText
    // prints it.
    std::optional<std::string> have = StoredText(arg(1));
    if (arg(2) == "-") {
      if (have) Fail(c, "expected the key absent, found '" + *have + "'");
    } else if (!have) {
      Fail(c, "expected '" + arg(2) + "', found the key absent");
    } else if (*have != arg(2)) {
      Fail(c, "expected '" + arg(2) + "', found '" + *have + "'");
    }
    return true;
  }
  if (cmd == "store-set") {
    StoreType type;
    StoreValue value;
    if (!ParseStoreType(arg(2), type)) return Fail(c, "expected int, float or string, found '" + arg(2) + "'"), true;
    if (!ParseStoreValue(type, arg(3), value))
      return Fail(c, "'" + arg(3) + "' is not a valid " + std::string(StoreTypeName(type))), true;
    // std::get throws if the variant holds another type, so each case relies on ParseStoreValue
    // having filled in the alternative that belongs to type.
    switch (type) {
      case StoreType::Int: Prefs::SetInt(arg(1), std::get<int>(value)); break;
      case StoreType::Float: Prefs::SetFloat(arg(1), std::get<float>(value)); break;
      case StoreType::String: Prefs::SetString(arg(1), std::get<std::string>(value)); break;
    }
    return true;
  }
  if (cmd == "expect-active") {
    if (!GameObject::Find(arg(1))) Fail(c, "expected an active object '" + arg(1) + "', found none");
    return true;
  }
  if (cmd == "expect-inactive") {
    if (GameObject::Find(arg(1))) Fail(c, "expected no active object '" + arg(1) + "', found one");
    return true;
  }
  if (cmd == "expect-text") {
    if (!hooks_.text) return missing("interface"), true;
    std::string want;
    // Rebuilt from the words, so runs of spaces in the script shrink to one, and a label with two
    // spaces in a row cannot be matched.
    for (std::size_t i = 2; i < c.words.size(); ++i) want += (i > 2 ? " " : "") + c.words[i];
    std::optional<std::string> have = hooks_.text(arg(1), error);
    if (!have) Fail(c, error);
    else if (*have != want) Fail(c, "expected '" + want + "', found '" + *have + "'");
    return true;
  }
  if (cmd == "expect-interactable") {
    if (arg(2) != "true" && arg(2) != "false") return Fail(c, "expected true or false, found '" + arg(2) + "'"), true;
    if (!hooks_.interactable) return missing("interface"), true;
    std::optional<bool> have = hooks_.interactable(arg(1), error);
    if (!have) Fail(c, error);
    else if (*have != (arg(2) == "true")) Fail(c, std::string("expected ") + arg(2) + ", found " + (*have ? "true" : "false"));
    return true;
  }
  if (cmd == "ads") {
    if (arg(1) != "close" && arg(1) != "complete") return Fail(c, "expected close or complete, found '" + arg(1) + "'"), true;
    if (!hooks_.ads) return missing("ad network"), true;
    if (!hooks_.ads(arg(1), error)) Fail(c, error);
    return true;
  }
  if (cmd == "autopilot") {
    if (arg(1) != "on" && arg(1) != "off") return Fail(c, "expected on or off, found '" + arg(1) + "'"), true;
    if (!hooks_.autopilot) return missing("autopilot"), true;
    if (!hooks_.autopilot(arg(1) == "on", error)) Fail(c, error);
    return true;
  }
  // Ends in the same Prefs setters as "store-set", but converts numbers through Strings and passes
  // a string on as written.
  if (cmd == "set-store") {
    const std::string& type = arg(2);
    if (type == "string") {
      Prefs::SetString(arg(1), arg(3));
    } else if (type == "int") {
      int v = 0;
      if (!Strings::ParseInt(arg(3), v)) return Fail(c, "expected an int, found '" + arg(3) + "'"), true;
      Prefs::SetInt(arg(1), v);
    } else if (type == "float") {
      float v = 0;
      if (!Strings::ParseFloat(arg(3), v)) return Fail(c, "expected a float, found '" + arg(3) + "'"), true;
      Prefs::SetFloat(arg(1), v);
    } else {
      return Fail(c, "expected int, float or string, found '" + type + "'"), true;
    }
    return true;
  }
  if (cmd == "quit") {
    // Commands after this one are never run, because BeginFrame stops as soon as finished_ is set.
    Finish(0);
    return true;
  }
  Fail(c, "unknown command");
  return true;
}

}  // namespace qm
