#pragma once
// The Animator component: plays an AnimatorController on its object.
//
// Once a frame, in its Update, it advances the current state by the frame's scaled delta time
// (unscaled with updateMode 1) times `speed` and the state's speed (negative speeds count as
// 0), writes the state's clip onto the object and its children, fires the clip's events
// crossed this frame (each once, also at each loop of a looping clip and at the clip's very
// end), then takes the first transition whose conditions hold: "Any" transitions first, then
// the current state's, each in file order. A transition consumes the triggers its conditions
// use; a trigger stays set until a transition consumes it or ResetTrigger clears it. An
// instant transition shows the new state's first frame in the same Update; while a cross-fade
// runs, both states play and are blended (weighted per channel), and no other transition
// starts (no interruptions). Not supported: layers, blend trees, transition offsets.
//
// Enabling the animator (also when its object is activated) returns it to the default state
// with the parameters' defaults unless keepStateOnDisable; with applyOnEnable the state's
// first frame is written at once rather than in the next Update.
//
// Bindable operations (scene-bound events): "SetTrigger", "ResetTrigger", "Play" (a state
// name).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animation_binder.h"
#include "platform/anim/animator_controller.h"
#include "platform/core/component.h"

namespace qm {

class Animator final : public Component {
  QM_COMPONENT(Animator)

 public:
  Asset<AnimatorController> controller;
  float speed = 1;
  int updateMode = 0;  // 0: scaled time; 1: unscaled time (plays on while the time scale is 0)
  bool applyOnEnable = true;
  bool keepStateOnDisable = false;

  template <class V>
  void Reflect(V& v) {
    v.Field("controller", controller);
    v.Field("speed", speed);
    v.Field("updateMode", updateMode);
    v.Field("applyOnEnable", applyOnEnable);
    v.Field("keepStateOnDisable", keepStateOnDisable);
    v.Method("SetTrigger", &Animator::SetTrigger);
    v.Method("ResetTrigger", &Animator::ResetTrigger);
    v.Method("Play", &Animator::Play);
  }

  // Parameters. An unknown name (or one of another type) is a one-time warning per name;
  // getters then return false / 0.
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name);
  void SetFloat(const std::string& name, float value);
  float GetFloat(const std::string& name);
  void SetInteger(const std::string& name, int value);
  int GetInteger(const std::string& name);

  // Jumps to the state at once (ending any cross-fade); its clip plays from the start, or from
  // the normalised time given. Play of the state already playing (with no cross-fade running)
  // lets it go on; PlayAt always jumps. An unknown state name is a warning and changes nothing.
  void Play(const std::string& stateName);
  void PlayAt(const std::string& stateName, float normalizedTime);

  // The state playing (the source while a cross-fade runs); empty without a controller.
  std::string_view currentStateName();
  bool IsCurrentState(std::string_view stateName) { return currentStateName() == stateName; }
  // Time in the current state in clip lengths (1.5: one and a half times through).
  float normalizedTime();
  bool IsInTransition();
  // The cross-fade's destination, empty when none runs.
  std::string_view nextStateName();

  // Sets the controller from code and starts it from its default state.
  void SetController(Asset<AnimatorController> c);

  void OnEnable() override;
  void Update() override;

 private:
  struct Param {
    float f = 0;
    int i = 0;
    bool b = false;
  };
  struct StatePlay {
    int state = -1;
    double time = 0;        // seconds of clip time since the state began
    double eventsFrom = 0;  // clip time up to which events have fired
    bool fresh = true;      // events exactly at eventsFrom still due
  };

  bool Ready();  // binds the current controller (first use or after a change)
  void ResetToDefault();
  void Enter(int state, float normalizedTime);
  float ClipLength(int state) const;
  const std::shared_ptr<const AnimationClip> ClipOf(int state) const;
  void Sample();
  bool FireEvents(StatePlay& play);
  bool Conditions(const AnimatorTransition& t, const StatePlay& play, double prevTime);
  void TakeTransitions(double prevTime);
  Param* Find(const std::string& name, AnimatorParameterType type, bool trigger);

  std::shared_ptr<AnimatorController> bound_;
  std::vector<Param> params_;
  StatePlay current_;
  StatePlay next_;  // the cross-fade's destination (state -1 when none)
  double fadeElapsed_ = 0;
  double fadeDuration_ = 0;
  std::uint64_t playGeneration_ = 0;  // bumped by every jump; events stop when it changes
  std::vector<std::string> warned_;
  AnimationBinder binder_;
};

}  // namespace qm
