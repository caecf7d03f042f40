/*
 * Turns clip JSON into an AnimationClip and answers the two timing questions of playback: where a
 * play position falls inside the clip, and what a curve is worth there. LoadFile reads the text
 * and hands it to the static Parse, which runs a ClipParser; that checks the top-level keys, then
 * each curve and event, and finally settles the length and sorts the events. The first problem
 * stops parsing: Fail stores the message and the caller gets null, so no half-read clip leaves
 * this code. Evaluate relies on what ParseCurve enforces, keys in ascending time.
 */
#include "platform/anim/animation_clip.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/anim/anim_files.h"
#include "platform/core/log.h"

namespace qm {

using json = nlohmann::json;

// Times at or outside the end keys return the end values, so the search below only runs for a time
// strictly between the first and last key. The key it finds is then neither the first one nor past
// the end, and stepping back one is valid. With keys (0, 0) and (0.5, 1), t = 0.25 gives 0.5, or 0
// with step.
float AnimationCurve::Evaluate(float t) const {
  if (keys.empty()) return 0.0f;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // First key after t; keys are few per curve, a binary search keeps long curves cheap too.
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
  const Keyframe& b = *it;
  const Keyframe& a = *(it - 1);
  // Two keys may share a time, which makes the value jump there; the search lands after the last
  // of them, so the later value wins. The time comparison also keeps the division below from
  // having a zero divisor.
  if (step || b.time <= a.time) return a.value;
  return Mathf::LerpUnclamped(a.value, b.value, (t - a.time) / (b.time - a.time));
}

// Takes a double so that a long-running play position keeps its precision until it has been folded
// into the clip; only the result is narrowed to float.
float AnimationClip::WrapTime(WrapMode mode, double t, float length) {
  if (length <= 0.0f || t <= 0.0) return 0.0f;
  const double L = length;
  switch (mode) {
    // At length 0.5 a position of 1.2 becomes 0.2, and a position of exactly 0.5 is already 0
    // again, so a loop does not rest on its last frame.
    case WrapMode::Loop: return static_cast<float>(std::fmod(t, L));
    case WrapMode::PingPong: {
      // One cycle is there and back, twice the length. With length 2, t = 3 gives m = 3 and
      // mirrors to 1; t = 5 gives m = 1, on the way forward again.
      double m = std::fmod(t, 2.0 * L);
      return static_cast<float>(m <= L ? m : 2.0 * L - m);
    }
    // Once, ClampForever and Default all end here and hold the clip's end time.
    default: return static_cast<float>(std::min(t, L));
  }
}

namespace {

// State of one parse: the label that starts each message, and the message itself. The parse
// methods return false or null straight after Fail, so error describes the first problem met.
struct ClipParser {
  std::string label;
  std::string error;

  // Returns false so that a bool method can fail in a single return statement. Parse returns a
  // pointer and uses the comma operator instead, discarding the false and yielding nullptr.
  bool Fail(const std::string& where, const std::string& what) {
    error = label + ": " + (where.empty() ? "" : where + ": ") + what;
    return false;
  }

  // Position and colour letters share the same indices, so ".y" and ".g" both mean channel 1. The
  // channel is left untouched when the letter is unknown.
  static bool ParseChannel(char c, int& channel) {
    switch (c) {
      case 'x': case 'r': channel = 0; return true;
      case 'y': case 'g': channel = 1; return true;
      case 'z': case 'b': channel = 2; return true;
      case 'w': case 'a': channel = 3; return true;
      default: return false;
    }
  }

  // Reads one entry of "curves" and appends one binding per channel. The clip is touched only
  // after every key has been checked.
  bool ParseCurve(const json& c, const std::string& where, AnimationClip& clip) {
    if (!c.is_object()) return Fail(where, "expected an object");
    for (auto it = c.begin(); it != c.end(); ++it) {
      // Unknown keys are errors rather than ignored, so a misspelt optional key such as "step" is
      // reported and not silently lost.
      const std::string& k = it.key();
      if (k != "path" && k != "component" && k != "property" && k != "keys" && k != "step")
        return Fail(where, "unknown key '" + k + "' (path, component, property, keys, step)");
    }
    CurveBinding b;
    if (c.contains("path")) {
      if (!c["path"].is_string()) return Fail(where + ".path", "expected a string");
      b.path = c["path"].get<std::string>();
    }
    if (!c.contains("component") || !c["component"].is_string())
      return Fail(where + ".component", "expected a component type name");
    b.component = c["component"].get<std::string>();
    // Transform and GameObject are accepted by name, without a registry lookup; their properties
    // are checked by hand further down.
    if (b.component != "Transform" && b.component != "GameObject" && !TypeRegistry::Find(b.component))
      return Fail(where + ".component", "unknown component type '" + b.component + "'");
    if (!c.contains("property") || !c["property"].is_string() || c["property"].get<std::string>().empty())
      return Fail(where + ".property", "expected a property name");
    b.property = c["property"].get<std::string>();
    // Splits at the last dot, so "color.a" becomes property "color" with channel 3. Without a dot
    // the channel stays -1, which means the whole property.
    if (auto dot = b.property.rfind('.'); dot != std::string::npos) {
      std::string suffix = b.property.substr(dot + 1);
      if (suffix.size() != 1 || !ParseChannel(suffix[0], b.channel))
        return Fail(where + ".property", "unknown channel '." + suffix + "' (x, y, z, w or r, g, b, a)");
      b.property.resize(dot);
    }
    if (c.contains("step")) {
      if (!c["step"].is_boolean()) return Fail(where + ".step", "expected true or false");
      b.curve.step = c["step"].get<bool>();
    }
    // Stays 1 when the property names a single channel: "localPosition.x" takes plain numbers,
    // while "localPosition" takes arrays of three.
    int width = 1;  // channels per key value
    if (b.component == "Transform") {
      if (b.property != "localPosition" && b.property != "localEulerAngles" && b.property != "localScale")
        return Fail(where + ".property",
                    "Transform has no animatable property '" + b.property +
                        "' (localPosition, localEulerAngles, localScale)");
      if (b.channel > 2) return Fail(where + ".property", "a Transform property has only x, y and z");
      if (b.channel < 0) width = 3;
    } else if (b.component == "GameObject") {
      if (b.property != "active" || b.channel >= 0)
        return Fail(where + ".property", "GameObject has only the property 'active'");
    }

    if (!c.contains("keys") || !c["keys"].is_array() || c["keys"].empty())
      return Fail(where + ".keys", "expected a list of [time, value] keys");
    const json& keys = c["keys"];
    // Width from the first key: a whole vector or colour property takes arrays.
    if (b.channel < 0 && b.component != "Transform") {
      const json& k0 = keys[0];
      // A malformed first key leaves the width at 1 here; the loop below then reports it with its
      // index.
      if (k0.is_array() && k0.size() == 2 && k0[1].is_array()) width = static_cast<int>(k0[1].size());
    }
    // An empty array as the first value gives width 0 and is rejected here, before the channel
    // list is sized from it.
    if (width < 1 || width > 4) return Fail(where + ".keys[0]", "a value has 1 to 4 channels");
    // Each channel gets its own curve, and each carries the step flag, since these curves replace
    // b.curve below.
    std::vector<AnimationCurve> channels(static_cast<std::size_t>(width), AnimationCurve{{}, b.curve.step});
    // Below any allowed time, so a first key at 0 passes the order check.
    float last = -1.0f;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      std::string kw = where + ".keys[" + std::to_string(i) + "]";
      const json& k = keys[i];
      if (!k.is_array() || k.size() != 2 || !k[0].is_number())
        return Fail(kw, "expected [time, value]");
      float t = k[0].get<float>();
      if (!std::isfinite(t) || t < 0.0f) return Fail(kw, "time must be a number of seconds, 0 or more");
      // Equal times pass; two keys at the same moment make a sudden jump in an otherwise linear
      // curve.
      if (t < last) return Fail(kw, "keys must be in ascending time order");
      last = t;
      const json& v = k[1];
      if (width > 1) {
        if (!v.is_array() || v.size() != static_cast<std::size_t>(width))
          return Fail(kw, "expected " + std::to_string(width) + " values for '" + b.property + "'");
        for (int ch = 0; ch < width; ++ch) {
          if (!v[static_cast<std::size_t>(ch)].is_number()) return Fail(kw, "values must be numbers");
          // Splits the key across the curves: [0.25, [1.4, 1.4, 1]] adds a key at 0.25 to each of
          // three channels, with values 1.4, 1.4 and 1.
          channels[static_cast<std::size_t>(ch)].keys.push_back({t, v[static_cast<std::size_t>(ch)].get<float>()});
        }
      } else {
        float value;
        if (v.is_number()) value = v.get<float>();
        else if (v.is_boolean()) value = v.get<bool>() ? 1.0f : 0.0f;
        else return Fail(kw, "value must be a number or true/false");
        if (!std::isfinite(value)) return Fail(kw, "value must be finite");
        channels[0].keys.push_back({t, value});
      }
    }
    // One value per key keeps the channel found in the property name, or -1 for a scalar field.
    if (width == 1) {
      b.curve = std::move(channels[0]);
      clip.curves.push_back(std::move(b));
    } else {
      for (int ch = 0; ch < width; ++ch) {
        // Copies path, component and property for each channel; b.curve has no keys yet at this
        // point, so the copy is small.
        CurveBinding one = b;
        one.channel = ch;
        one.curve = std::move(channels[static_cast<std::size_t>(ch)]);
        clip.curves.push_back(std::move(one));
      }
    }
    return true;
  }

  // Fills out as it goes, so its content is only meaningful when this returns true; Parse drops
  // the event otherwise.
  bool ParseEvent(const json& e, const std::string& where, AnimationEvent& out) {
    if (!e.is_object()) return Fail(where, "expected an object");
    for (auto it = e.begin(); it != e.end(); ++it)
      if (it.key() != "time" && it.key() != "function" && it.key() != "arg")
        return Fail(where, "unknown key '" + it.key() + "' (time, function, arg)");
    if (!e.contains("time") || !e["time"].is_number()) return Fail(where + ".time", "expected seconds");
    out.time = e["time"].get<float>();
    if (!std::isfinite(out.time) || out.time < 0.0f) return Fail(where + ".time", "must be 0 or more");
    if (!e.contains("function") || !e["function"].is_string() || e["function"].get<std::string>().empty())
      return Fail(where + ".function", "expected an operation name");
    out.function = e["function"].get<std::string>();
    if (e.contains("arg")) {
      const json& a = e["arg"];
      // Each numeric kind also fills the other number fields, so 2.7 gives f = 2.7, i = 2 and b =
      // true. The integer test has to come before is_number, which is true for integers as well
      // and would turn them into floats.
      if (a.is_boolean()) {
        out.arg.kind = ArgKind::Bool;
        out.arg.b = a.get<bool>();
        out.arg.i = out.arg.b ? 1 : 0;
        out.arg.f = static_cast<float>(out.arg.i);
      } else if (a.is_number_integer()) {
        out.arg.kind = ArgKind::Int;
        out.arg.i = a.get<int>();
        out.arg.f = static_cast<float>(out.arg.i);
        out.arg.b = out.arg.i != 0;
      } else if (a.is_number()) {
        out.arg.kind = ArgKind::Float;
        out.arg.f = a.get<float>();
        out.arg.i = static_cast<int>(out.arg.f);
        out.arg.b = out.arg.f != 0.0f;
      } else if (a.is_string()) {
        out.arg.kind = ArgKind::String;
        out.arg.s = a.get<std::string>();
      } else {
        return Fail(where + ".arg", "expected a number, a string or true/false");
      }
    }
    return true;
  }

  // The order matters: "loop" is read before "wrapMode" so the two can be compared, and curves and
  // events come before "length" because its default and its check need them.
  std::shared_ptr<AnimationClip> Parse(std::string_view text, const std::string& defaultName) {
    json j;
    try {
      j = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
      Fail("", std::string("not valid JSON (") + e.what() + ")");
      return nullptr;
    }
    if (!j.is_object()) return Fail("", "expected an object"), nullptr;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& k = it.key();
      if (k == "generator") continue;  // the tool that wrote the file
      if (k != "name" && k != "length" && k != "loop" && k != "wrapMode" && k != "curves" && k != "events")
        return Fail(k, "unknown key (name, length, loop, wrapMode, curves, events)"), nullptr;
    }
    auto clip = std::make_shared<AnimationClip>();
    clip->name = defaultName;
    if (j.contains("name")) {
      if (!j["name"].is_string()) return Fail("name", "expected a string"), nullptr;
      clip->name = j["name"].get<std::string>();
    }
    if (j.contains("loop")) {
      if (!j["loop"].is_boolean()) return Fail("loop", "expected true or false"), nullptr;
      clip->wrapMode = j["loop"].get<bool>() ? WrapMode::Loop : WrapMode::Once;
    }
    if (j.contains("wrapMode")) {
      const json& w = j["wrapMode"];
      std::string s = w.is_string() ? w.get<std::string>() : "";
      if (s == "Once") clip->wrapMode = WrapMode::Once;
      else if (s == "Loop") clip->wrapMode = WrapMode::Loop;
      else if (s == "PingPong") clip->wrapMode = WrapMode::PingPong;
      else if (s == "ClampForever") clip->wrapMode = WrapMode::ClampForever;
      else return Fail("wrapMode", "expected \"Once\", \"Loop\", \"PingPong\" or \"ClampForever\""), nullptr;
      // "loop" is known to be a boolean by now. PingPong counts as looping, so it agrees with
      // "loop": true and contradicts false.
      if (j.contains("loop") && j["loop"].get<bool>() != clip->looping())
        return Fail("loop", "contradicts wrapMode \"" + s + "\""), nullptr;
    }
    if (j.contains("curves")) {
      if (!j["curves"].is_array()) return Fail("curves", "expected a list"), nullptr;
      for (std::size_t i = 0; i < j["curves"].size(); ++i)
        if (!ParseCurve(j["curves"][i], "curves[" + std::to_string(i) + "]", *clip)) return nullptr;
    }
    if (j.contains("events")) {
      if (!j["events"].is_array()) return Fail("events", "expected a list"), nullptr;
      for (std::size_t i = 0; i < j["events"].size(); ++i) {
        AnimationEvent e;
        if (!ParseEvent(j["events"][i], "events[" + std::to_string(i) + "]", e)) return nullptr;
        clip->events.push_back(std::move(e));
      }
    }
    float latest = 0.0f;
    // The last key is the latest one because times ascend, and back() has an element because
    // ParseCurve rejects empty key lists.
    for (const CurveBinding& b : clip->curves) latest = std::max(latest, b.curve.keys.back().time);
    for (const AnimationEvent& e : clip->events) latest = std::max(latest, e.time);
    if (j.contains("length")) {
      const json& l = j["length"];
      if (!l.is_number() || !std::isfinite(l.get<float>()) || l.get<float>() < 0.0f)
        return Fail("length", "expected seconds, 0 or more"), nullptr;
      clip->length = l.get<float>();
      // Only events are held to the given length; keys may lie beyond it. An event exactly at the
      // end is allowed. This runs before the sort, so the index in the message is the entry's
      // place in the file.
      for (std::size_t i = 0; i < clip->events.size(); ++i)
        if (clip->events[i].time > clip->length)
          return Fail("events[" + std::to_string(i) + "].time",
                      "lies after the end of the clip (length " + std::to_string(clip->length) + ")"),
                 nullptr;
    } else {
      // Keys up to 0.5 and an event at 0.8 give a length of 0.8; a clip with neither has length 0.
      clip->length = latest;
    }
    // The file may list events in any order. The stable sort keeps events of the same time in file
    // order.
    std::stable_sort(clip->events.begin(), clip->events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    return clip;
  }
};

// Cuts at the first dot, not the last, so both suffixes go: "anim/CoinAnimation.clip.json" gives
// "CoinAnimation".
std::string StemOf(const std::string& path) {
  std::string name = path;
  if (auto slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
  if (auto dot = name.find('.'); dot != std::string::npos) name.resize(dot);
  return name;
}

}  // namespace

// The error string is written only on failure; on success it keeps whatever the caller had in it.
std::shared_ptr<AnimationClip> AnimationClip::Parse(std::string_view text, const std::string& label,
                                                    std::string& error) {
  ClipParser p{label, {}};
  auto clip = p.Parse(text, StemOf(label));
  if (!clip) error = p.error;
  return clip;
}

// The label from the file read, not the path passed in, is what error messages and the default
// clip name are built from.
std::shared_ptr<AnimationClip> AnimationClip::LoadFile(const std::string& path, std::string& error) {
  std::string label, text;
  if (!anim_detail::ReadContentFile(path, ".clip.json", label, text, error)) return nullptr;
  return Parse(text, label, error);
}

void AnimationClip::RegisterLoader() {
  Assets::RegisterLoader<AnimationClip>("animation clip", [](const std::string& path, std::string& error) {
    return AnimationClip::LoadFile(path, error);
  });
}

namespace {
// Scenes and controllers name clips by path and load before anything else runs, so the
// loader is in place from start-up (also registered by RegisterAnimTypes).
[[maybe_unused]] const bool g_clipLoader = (AnimationClip::RegisterLoader(), true);
}  // namespace

}  // namespace qm
