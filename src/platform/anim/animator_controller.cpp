/*
 * Builds an AnimatorController from JSON text, or gives back null with one message saying where
 * the text went wrong. LoadFile reads the content file and hands its text to the static Parse,
 * which creates the controller and lets a ControllerParser fill it through a reference. Each
 * parsing step returns false on the first problem, and that false travels straight up, so a partly
 * filled controller is dropped and not returned. Parameters and states are read before
 * transitions, because transitions store indices found by name in those two lists. The loader that
 * ties controller paths to LoadFile is registered during static initialisation as well as by an
 * explicit call.
 */
#include "platform/anim/animator_controller.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/anim/anim_files.h"

namespace qm {

using json = nlohmann::json;

// Linear scan by exact name; the index returned is what transitions and defaultState store. The -1
// for "not found" is the same value a transition uses for "Any", so a caller must test it before
// storing it as a source state.
int AnimatorController::FindState(std::string_view stateName) const {
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == stateName) return static_cast<int>(i);
  return -1;
}

// Serves two purposes in the parser: ParseParameter expects -1 to prove a name is new, while
// ParseCondition treats -1 as an error.
int AnimatorController::FindParameter(std::string_view parameterName) const {
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == parameterName) return static_cast<int>(i);
  return -1;
}

namespace {

// Holds the state of one parse. It is created with positional braces, so the order label, error,
// controller must stay as it is, and the controller must outlive the parser because it is held by
// reference.
struct ControllerParser {
  std::string label;
  std::string error;
  AnimatorController& c;

  // Returns false so that callers can write "return Fail(...)". With label "door" and where
  // "states[1].clip" the message starts "door: states[1].clip: "; an empty where leaves out the
  // middle part.
  bool Fail(const std::string& where, const std::string& what) {
    error = label + ": " + (where.empty() ? "" : where + ": ") + what;
    return false;
  }

  // Turns a misspelt optional key into an error that lists the accepted ones; otherwise the value
  // would silently keep its default. The argument must already be known to be an object, since
  // iterator key() throws for other JSON types.
  bool OnlyKeys(const json& o, const std::string& where, std::initializer_list<const char*> allowed) {
    for (auto it = o.begin(); it != o.end(); ++it) {
      bool ok = false;
      for (const char* a : allowed) ok = ok || it.key() == a;
      if (!ok) {
        std::string list;
        for (const char* a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
        return Fail(where, "unknown key '" + it.key() + "' (" + list + ")");
      }
    }
    return true;
  }

  // An absent key succeeds and leaves out untouched, so the default in the struct's declaration
  // stands. The contains test must come first, because operator[] on a const json may not be used
  // with a missing key.
  bool Number(const json& o, const char* key, const std::string& where, float& out) {
    if (!o.contains(key)) return true;
    const json& v = o[key];
    // The finite test is made on the float, not on the double in the JSON: 1e39 is a fine double
    // but too large for a float.
    if (!v.is_number() || !std::isfinite(v.get<float>())) return Fail(where + "." + key, "expected a number");
    out = v.get<float>();
    return true;
  }

  bool Bool(const json& o, const char* key, const std::string& where, bool& out) {
    if (!o.contains(key)) return true;
    if (!o[key].is_boolean()) return Fail(where + "." + key, "expected true or false");
    out = o[key].get<bool>();
    return true;
  }

  // Fills a local parameter and appends it as the last step, so the duplicate check compares
  // against earlier entries and not against itself.
  bool ParseParameter(const json& p, const std::string& where) {
    if (!p.is_object()) return Fail(where, "expected an object");
    if (!OnlyKeys(p, where, {"name", "type", "default"})) return false;
    AnimatorParameter out;
    if (!p.contains("name") || !p["name"].is_string() || p["name"].get<std::string>().empty())
      return Fail(where + ".name", "expected a parameter name");
    out.name = p["name"].get<std::string>();
    if (c.FindParameter(out.name) >= 0) return Fail(where + ".name", "parameter '" + out.name + "' is listed twice");
    // A missing or non-string type becomes an empty string, which matches none of the names below
    // and ends in the error. The type is therefore mandatory.
    std::string type = p.contains("type") && p["type"].is_string() ? p["type"].get<std::string>() : "";
    if (type == "Float") out.type = AnimatorParameterType::Float;
    else if (type == "Int") out.type = AnimatorParameterType::Int;
    else if (type == "Bool") out.type = AnimatorParameterType::Bool;
    else if (type == "Trigger") out.type = AnimatorParameterType::Trigger;
    else return Fail(where + ".type", "expected \"Float\", \"Int\", \"Bool\" or \"Trigger\"");
    // The type has to be settled before this point, as it selects which default field is written
    // and which JSON type is accepted. An Int refuses 1.0, because the JSON library keeps it as a
    // floating-point number.
    if (p.contains("default")) {
      const json& d = p["default"];
      switch (out.type) {
        case AnimatorParameterType::Float:
          if (!d.is_number()) return Fail(where + ".default", "expected a number");
          out.defaultFloat = d.get<float>();
          break;
        case AnimatorParameterType::Int:
          if (!d.is_number_integer()) return Fail(where + ".default", "expected a whole number");
          out.defaultInt = d.get<int>();
          break;
        case AnimatorParameterType::Bool:
        case AnimatorParameterType::Trigger:
          if (!d.is_boolean()) return Fail(where + ".default", "expected true or false");
          out.defaultBool = d.get<bool>();
          break;
      }
    }
    c.parameters.push_back(std::move(out));
    return true;
  }

  bool ParseState(const json& s, const std::string& where) {
    if (!s.is_object()) return Fail(where, "expected an object");
    if (!OnlyKeys(s, where, {"name", "clip", "speed"})) return false;
    AnimatorState out;
    if (!s.contains("name") || !s["name"].is_string() || s["name"].get<std::string>().empty())
      return Fail(where + ".name", "expected a state name");
    out.name = s["name"].get<std::string>();
    // StateRef reads "Any" in a transition's "from" as the wildcard, so a state with that name
    // could not be chosen as a source.
    if (out.name == "Any") return Fail(where + ".name", "\"Any\" names every state in transitions");
    if (c.FindState(out.name) >= 0) return Fail(where + ".name", "state '" + out.name + "' is listed twice");
    if (!Number(s, "speed", where, out.speed)) return false;
    // Without the key the clip stays empty, which is a valid state. A clip that is named but does
    // not load fails the whole controller, and the loader's own message is appended to the error.
    if (s.contains("clip")) {
      if (!s["clip"].is_string()) return Fail(where + ".clip", "expected a clip path");
      std::string path = s["clip"].get<std::string>();
      std::string err;
      out.clip = Assets::Load<AnimationClip>(path, &err);
      if (!out.clip) return Fail(where + ".clip", "clip '" + path + "' not loaded: " + err);
    }
    c.states.push_back(std::move(out));
    return true;
  }

  // Resolves the parameter name to an index, so the parameter list must be complete before
  // conditions are read.
  bool ParseCondition(const json& k, const std::string& where, AnimatorCondition& out) {
    if (!k.is_object()) return Fail(where, "expected an object");
    if (!OnlyKeys(k, where, {"parameter", "mode", "threshold"})) return false;
    // A missing name becomes an empty string, which cannot match because ParseParameter refuses
    // empty names. It ends in the "no parameter named" error.
    std::string name = k.contains("parameter") && k["parameter"].is_string() ? k["parameter"].get<std::string>() : "";
    out.parameter = c.FindParameter(name);
    if (out.parameter < 0) return Fail(where + ".parameter", "no parameter named '" + name + "'");
    std::string mode = k.contains("mode") && k["mode"].is_string() ? k["mode"].get<std::string>() : "";
    if (mode == "If") out.mode = ConditionMode::If;
    else if (mode == "IfNot") out.mode = ConditionMode::IfNot;
    else if (mode == "Greater") out.mode = ConditionMode::Greater;
    else if (mode == "Less") out.mode = ConditionMode::Less;
    else if (mode == "Equals") out.mode = ConditionMode::Equals;
    else if (mode == "NotEqual") out.mode = ConditionMode::NotEqual;
    else return Fail(where + ".mode", "expected \"If\", \"IfNot\", \"Greater\", \"Less\", \"Equals\" or \"NotEqual\"");
    const AnimatorParameterType t = c.parameters[static_cast<std::size_t>(out.parameter)].type;
    // Bool and Trigger go with If and IfNot, Float and Int with the four comparisons. For a Float
    // with mode "If", flag is false and flagMode is true, so the two differ and the message
    // suggests the comparison modes.
    const bool flag = t == AnimatorParameterType::Bool || t == AnimatorParameterType::Trigger;
    const bool flagMode = out.mode == ConditionMode::If || out.mode == ConditionMode::IfNot;
    if (flag != flagMode)
      return Fail(where + ".mode", "mode \"" + mode + "\" does not apply to parameter '" + name + "' (" +
                                       (flag ? "use If or IfNot" : "use Greater, Less, Equals or NotEqual") + ")");
    // Comparisons must state their threshold, so that a forgotten one is not taken as 0. For a
    // flag it is optional, but Number still checks its type when it is there.
    if (!flag && !k.contains("threshold")) return Fail(where + ".threshold", "expected a number");
    return Number(k, "threshold", where, out.threshold);
  }

  // Looks up a state named by a key and writes its index to out. A missing key gives an empty
  // name, which no state can have, so the key counts as required unless the caller tests for it
  // first.
  bool StateRef(const json& t, const char* key, const std::string& where, bool allowAny, int& out) {
    std::string name = t.contains(key) && t[key].is_string() ? t[key].get<std::string>() : "";
    // The comma expression stores -1, the index that stands for "Any", and then returns true.
    if (allowAny && name == "Any") return out = -1, true;
    out = c.FindState(name);
    if (out < 0) return Fail(where + "." + key, "no state named '" + name + "'");
    return true;
  }

  bool ParseTransition(const json& t, const std::string& where) {
    if (!t.is_object()) return Fail(where, "expected an object");
    if (!OnlyKeys(t, where, {"from", "to", "conditions", "hasExitTime", "exitTime", "duration", "canTransitionToSelf"}))
      return false;
    AnimatorTransition out;
    // The source may be "Any", the destination has to be a real state. Both are looked up in the
    // finished state list, so a transition may refer to states in any order.
    if (!StateRef(t, "from", where, true, out.from) || !StateRef(t, "to", where, false, out.to)) return false;
    if (!Bool(t, "hasExitTime", where, out.hasExitTime) || !Number(t, "exitTime", where, out.exitTime) ||
        !Number(t, "duration", where, out.duration) || !Bool(t, "canTransitionToSelf", where, out.canTransitionToSelf))
      return false;
    // There is no upper bound: an exit time of 2.5 is accepted, and so is a value equal to 0.
    if (out.exitTime < 0.0f) return Fail(where + ".exitTime", "must be 0 or more");
    if (out.duration < 0.0f) return Fail(where + ".duration", "must be 0 or more");
    if (t.contains("conditions")) {
      if (!t["conditions"].is_array()) return Fail(where + ".conditions", "expected a list");
      for (std::size_t i = 0; i < t["conditions"].size(); ++i) {
        AnimatorCondition k;
        if (!ParseCondition(t["conditions"][i], where + ".conditions[" + std::to_string(i) + "]", k)) return false;
        out.conditions.push_back(k);
      }
    }
    // Without conditions and without an exit time a transition would fire every frame.
    if (out.conditions.empty() && !out.hasExitTime)
      return Fail(where, "needs conditions or an exit time (it would fire on every frame)");
    c.transitions.push_back(std::move(out));
    return true;
  }

  // Calls the given member function for each element with a position such as "states[2]", which is
  // how errors get their entry number. An absent list counts as success, so a required list needs
  // its own check beforehand.
  bool List(const json& j, const char* key, bool (ControllerParser::*each)(const json&, const std::string&)) {
    if (!j.contains(key)) return true;
    if (!j[key].is_array()) return Fail(key, "expected a list");
    for (std::size_t i = 0; i < j[key].size(); ++i)
      if (!(this->*each)(j[key][i], std::string(key) + "[" + std::to_string(i) + "]")) return false;
    return true;
  }

  bool Parse(std::string_view text) {
    json j;
    try {
      j = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
      return Fail("", std::string("not valid JSON (") + e.what() + ")");
    }
    if (!j.is_object()) return Fail("", "expected an object");
    // The "generator" key is let through here but its value is not read.
    if (!OnlyKeys(j, "", {"name", "parameters", "states", "defaultState", "transitions", "generator"})) return false;
    if (j.contains("name")) {
      if (!j["name"].is_string()) return Fail("name", "expected a string");
      c.name = j["name"].get<std::string>();
    }
    if (!List(j, "parameters", &ControllerParser::ParseParameter)) return false;
    // At least one state is demanded because defaultState starts at 0; with an empty list that
    // index would point at nothing.
    if (!j.contains("states") || !j["states"].is_array() || j["states"].empty())
      return Fail("states", "expected a list of at least one state");
    if (!List(j, "states", &ControllerParser::ParseState)) return false;
    // Must follow the states, whose names it looks up. Without the key the index stays 0, the
    // first state.
    if (j.contains("defaultState") && !StateRef(j, "defaultState", "", false, c.defaultState)) return false;
    return List(j, "transitions", &ControllerParser::ParseTransition);
  }
};

}  // namespace

// Writes to error only when parsing fails; on success the caller's string is left as it was.
std::shared_ptr<AnimatorController> AnimatorController::Parse(std::string_view text, const std::string& label,
                                                              std::string& error) {
  auto c = std::make_shared<AnimatorController>();
  ControllerParser p{label, {}, *c};
  if (!p.Parse(text)) {
    error = p.error;
    return nullptr;
  }
  // A missing or empty name is derived from the label: "anim/Door.controller.json" loses its
  // folder, then everything from the first dot, leaving "Door". The folder goes first so that a
  // dot in a folder name cannot cut the result short, and the first dot is used so that the double
  // extension disappears whole.
  if (c->name.empty()) {
    c->name = label;
    if (auto slash = c->name.find_last_of('/'); slash != std::string::npos) c->name = c->name.substr(slash + 1);
    if (auto dot = c->name.find('.'); dot != std::string::npos) c->name.resize(dot);
  }
  return c;
}

std::shared_ptr<AnimatorController> AnimatorController::LoadFile(const std::string& path, std::string& error) {
  std::string label, text;
  if (!anim_detail::ReadContentFile(path, ".controller.json", label, text, error)) return nullptr;
  return Parse(text, label, error);
}

void AnimatorController::RegisterLoader() {
  Assets::RegisterLoader<AnimatorController>(
      "animator controller",
      [](const std::string& path, std::string& error) { return AnimatorController::LoadFile(path, error); });
}

namespace {
// The comma operator turns the void call into a value that can initialise a constant, so
// registration runs during static initialisation. RegisterAnimTypes makes the same call, so
// registering twice has to stay harmless.
[[maybe_unused]] const bool g_controllerLoader = (AnimatorController::RegisterLoader(), true);
}  // namespace

}  // namespace qm
