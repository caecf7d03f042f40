#pragma once
// Animator controllers: parameters, states playing clips, and the transitions between them.
//
// An asset: Assets::Load<AnimatorController>("anim/SceneTransition") reads
// <content>/anim/SceneTransition.controller.json:
//
//   { "parameters": [ {"name": "SceneClosing", "type": "Trigger"},
//                     {"name": "Speed", "type": "Float", "default": 1} ],
//     "states": [ {"name": "Idle"},
//                 {"name": "Closing", "clip": "anim/SceneClosing", "speed": 1} ],
//     "defaultState": "Idle",
//     "transitions": [
//       {"from": "Any", "to": "Closing",
//        "conditions": [{"parameter": "SceneClosing", "mode": "If"}],
//        "hasExitTime": false, "exitTime": 1, "duration": 0, "canTransitionToSelf": true} ] }
//
// - Parameter types: "Trigger", "Bool", "Int", "Float"; "default" is optional (0 / false).
// - A state without a clip is empty (it holds whatever pose there is). "defaultState" defaults
//   to the first state.
// - Condition modes: "If" / "IfNot" (bool or trigger), "Greater" / "Less" (int or float,
//   against "threshold"), "Equals" / "NotEqual" (int or float).
// - "from" is a state name or "Any" (checked before the current state's own transitions).
//   With "hasExitTime" the transition also waits until the state's normalised time reaches
//   "exitTime" (for a looping state with an exit time below 1: each time a loop passes it).
//   "duration" is a cross-fade in seconds (0: an instant switch). An "Any" transition into the
//   current state happens only with "canTransitionToSelf" (default true).
// Every error names the file and the entry ("transitions[0].conditions[1]: ...").

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animation_clip.h"
#include "platform/core/reflect.h"

namespace qm {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
  int parameter = -1;  // index into parameters
  ConditionMode mode = ConditionMode::If;
  float threshold = 0;
};

struct AnimatorState {
  std::string name;
  Asset<AnimationClip> clip;  // may be empty
  float speed = 1;
};

struct AnimatorTransition {
  int from = -1;  // state index, or -1 for "Any"
  int to = 0;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;  // normalised time of the source state
  float duration = 0;  // seconds of cross-fade
  bool canTransitionToSelf = true;
};

class AnimatorController {
 public:
  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;  // "Any" transitions keep their file order too
  int defaultState = 0;

  int FindState(std::string_view stateName) const;
  int FindParameter(std::string_view parameterName) const;

  // Clips are loaded through Assets (errors name the controller's entry and the clip's file).
  static std::shared_ptr<AnimatorController> Parse(std::string_view text, const std::string& label,
                                                   std::string& error);
  static std::shared_ptr<AnimatorController> LoadFile(const std::string& path, std::string& error);
  // The asset loader of controller paths (RegisterAnimTypes calls it; again is harmless).
  static void RegisterLoader();
};

}  // namespace qm
