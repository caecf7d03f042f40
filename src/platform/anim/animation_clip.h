#pragma once
// Animation clips: keyframed curves on properties of an object and of its children, and events
// that call an operation by name at a moment of the clip.
//
// A clip is an asset: Assets::Load<AnimationClip>("anim/CoinAnimation") reads
// <content>/anim/CoinAnimation.clip.json (a path that already ends in ".json" is read as is):
//
//   { "name": "CoinAnimation", "length": 0.5, "wrapMode": "Once",
//     "curves": [
//       { "path": "", "component": "Transform", "property": "localScale",
//         "keys": [[0, [1, 1, 1]], [0.25, [1.4, 1.4, 1]], [0.5, [1, 1, 1]]] },
//       { "path": "Panel/Icon", "component": "CanvasGroup", "property": "alpha",
//         "keys": [[0, 0], [0.5, 1]] },
//       { "path": "Glow", "component": "GameObject", "property": "active", "step": true,
//         "keys": [[0, 0], [0.2, 1]] } ],
//     "events": [ { "time": 0.5, "function": "OnAnimationOver" } ] }
//
// - "path" is "" for the animated object itself, else a child path of names joined by '/'.
// - "component" is "Transform" (localPosition, localEulerAngles, localScale), "GameObject"
//   ("active") or any registered component type; its property is a reflected float, int, bool,
//   Vector2/3/4 or Color field, with ".x" ".y" ".z" ".w" (or ".r" ".g" ".b" ".a") for one
//   channel. A whole vector or colour takes array values, one per channel.
// - Keys are [time in seconds, value], in ascending time. Values between keys are linear, or
//   held until the next key with "step". Before the first key the first value holds, after the
//   last key the last. Bools are on above 0.5; ints round to the nearest whole number.
// - "length" defaults to the latest key or event time. "loop": true is short for wrap mode
//   "Loop"; "wrapMode" is one of "Once", "Loop", "PingPong", "ClampForever".
// - Events call the named operation on every component of the animated object that lists it
//   (reflection), with the optional "arg" (number, string or bool).
// Every error names the file and the entry ("curves[1].keys[2]: ...").

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/reflect.h"

namespace qm {

// Values as the legacy animation component stores them in scene files.
enum class WrapMode : int { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };
QM_ENUM_NAMES(WrapMode, WrapMode::Default, WrapMode::Once, WrapMode::Loop, WrapMode::PingPong, WrapMode::ClampForever)

struct Keyframe {
  float time = 0;
  float value = 0;
};

struct AnimationCurve {
  std::vector<Keyframe> keys;  // ascending time
  bool step = false;           // each key's value holds until the next key
  float Evaluate(float t) const;
};

// One animated channel: a scalar field, or one channel of a vector or colour field.
struct CurveBinding {
  std::string path;       // "" for the animated object, else "Panel/Icon"
  std::string component;  // "Transform", "GameObject" or a registered component type name
  std::string property;   // field name without the channel suffix ("localPosition", "alpha")
  int channel = -1;       // 0..3 for x/y/z/w or r/g/b/a; -1 for a scalar field
  AnimationCurve curve;
};

struct AnimationEvent {
  float time = 0;  // seconds into the clip
  std::string function;
  MethodArg arg;  // kind None without an argument; numbers fill f, i and b
};

class AnimationClip {
 public:
  std::string name;  // defaults to the file's name without its suffixes
  float length = 0;  // seconds
  WrapMode wrapMode = WrapMode::Once;
  std::vector<CurveBinding> curves;
  std::vector<AnimationEvent> events;  // ascending time

  bool looping() const { return wrapMode == WrapMode::Loop || wrapMode == WrapMode::PingPong; }

  // Clip-local time (0..length) of a play position `t` seconds after the clip began, under
  // the wrap mode (Default counts as Once: it holds the last frame).
  static float WrapTime(WrapMode mode, double t, float length);

  // Parses clip text; `label` names the source in errors. Null with `error` set on failure.
  static std::shared_ptr<AnimationClip> Parse(std::string_view text, const std::string& label, std::string& error);
  // Reads a content path ("anim/CoinAnimation" -> anim/CoinAnimation.clip.json).
  static std::shared_ptr<AnimationClip> LoadFile(const std::string& path, std::string& error);
  // The asset loader of clip paths (RegisterAnimTypes calls it; again is harmless).
  static void RegisterLoader();
};

}  // namespace qm
