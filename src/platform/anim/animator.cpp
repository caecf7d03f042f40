/*
 * Runs an animator controller as a state machine over clips. Update advances the clock of the
 * current state and of a cross-fade's destination, samples both into the binder, fires the events
 * crossed, and only then looks for a transition. Ready comes first in the public entry points,
 * because it binds a changed controller and resets parameters and state. Enter is the only way to
 * jump to a state; it raises playGeneration_, which tells a running round of events that its state
 * is gone. A finished cross-fade instead moves next_ into current_.
 */
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"

namespace qm {

QM_REGISTER_COMPONENT(Animator);

namespace {
// An empty state (no clip, or a clip of length 0) counts as one second long for its
// normalised time, so exit times still mean something on it.
constexpr double kEmptyStateLength = 1.0;
}  // namespace

// Starts playing through Ready, which acts only on a change; setting the controller that is
// already bound does not restart it.
void Animator::SetController(Asset<AnimatorController> c) {
  controller = std::move(c);
  Ready();
}

// Compares the handle's controller with the bound one, so a new value in the public field is
// noticed at the next call. True means there is at least one state and current_.state is a valid
// index.
bool Animator::Ready() {
  std::shared_ptr<AnimatorController> c = controller.shared();
  if (c != bound_) {
    bound_ = std::move(c);
    binder_.Clear();
    if (bound_) ResetToDefault();
  }
  return bound_ && !bound_->states.empty();
}

// Rebuilds params_ with one entry per controller parameter in the same order; the rest of the code
// uses one index for both lists.
void Animator::ResetToDefault() {
  params_.assign(bound_->parameters.size(), Param{});
  for (std::size_t i = 0; i < params_.size(); ++i) {
    const AnimatorParameter& p = bound_->parameters[i];
    params_[i] = {p.defaultFloat, p.defaultInt, p.defaultBool};
  }
  // Has to come before the clamp, whose upper bound would be -1 with no states.
  if (bound_->states.empty()) return;
  Enter(std::clamp(bound_->defaultState, 0, static_cast<int>(bound_->states.size()) - 1), 0.0f);
}

// Null for an index out of range, including the -1 of an idle next_, so callers need not test for
// a cross-fade first.
const std::shared_ptr<const AnimationClip> Animator::ClipOf(int state) const {
  if (!bound_ || state < 0 || state >= static_cast<int>(bound_->states.size())) return nullptr;
  return bound_->states[static_cast<std::size_t>(state)].clip.shared();
}

float Animator::ClipLength(int state) const {
  auto clip = ClipOf(state);
  return clip ? clip->length : 0.0f;
}

// Half of a 2 second clip starts at t = 1. Events before that are skipped because eventsFrom
// starts there too, while one exactly at 1 is still due because fresh is true. Any cross-fade ends
// here.
void Animator::Enter(int state, float normalizedTime) {
  float L = ClipLength(state);
  double t = std::max(0.0f, normalizedTime) * (L > 0.0f ? L : kEmptyStateLength);
  current_ = StatePlay{state, t, t, true};
  next_ = StatePlay{};
  fadeElapsed_ = fadeDuration_ = 0;
  ++playGeneration_;
}

void Animator::OnEnable() {
  // Must be read before Ready, which updates bound_. A controller bound just now has already been
  // reset, so the reset below is for re-enabling only.
  const bool fresh = controller.shared() != bound_;
  if (!Ready()) return;
  if (!fresh && !keepStateOnDisable) ResetToDefault();
  if (applyOnEnable) Sample();
}

void Animator::Sample() {
  // Weight of the cross-fade's destination.
  const float w = next_.state >= 0 && fadeDuration_ > 0
                      ? static_cast<float>(std::min(1.0, fadeElapsed_ / fadeDuration_))
                      : 0.0f;
  // The two weights add up to 1: 0.1 s into a 0.4 s fade the source counts 0.75 and the
  // destination 0.25. Without a fade the source has the full weight.
  if (auto a = ClipOf(current_.state))
    binder_.Accumulate(a, AnimationClip::WrapTime(a->wrapMode, current_.time, a->length), 1.0f - w);
  if (auto b = ClipOf(next_.state))
    binder_.Accumulate(b, AnimationClip::WrapTime(b->wrapMode, next_.time, b->length), w);
  // Writes to the object only once both clips are accumulated, so it never shows one half of a
  // blend.
  binder_.Apply(gameObject());
}

// Fires the events between the last fired time and the present one. Update stops its work for the
// frame when this returns false.
bool Animator::FireEvents(StatePlay& play) {
  auto clip = ClipOf(play.state);
  if (!clip) return true;
  const double from = play.eventsFrom, to = play.time;
  const bool includeFrom = play.fresh;
  // Updated before the calls: an event may jump elsewhere and overwrite `play`.
  play.eventsFrom = to;
  play.fresh = false;
  // Remembered before the calls; if an event handler jumps to another state, Enter changes the
  // counter and the check passed below turns false.
  const std::uint64_t generation = playGeneration_;
  return binder_.FireEvents(this, *clip, clip->wrapMode, from, to, includeFrom,
                            [this, generation] { return generation == playGeneration_; });
}

// All parts must hold: the exit time, if there is one, and every condition. A transition with
// neither is taken at once.
bool Animator::Conditions(const AnimatorTransition& t, const StatePlay& play, double prevTime) {
  if (t.hasExitTime) {
    auto clip = ClipOf(play.state);
    const double L = clip && clip->length > 0.0f ? clip->length : kEmptyStateLength;
    // Times in clip lengths and not wrapped, so 1.3 is the second time through. The epsilon lets a
    // time that falls just short through rounding still count as reached.
    const double cur = (play.time + kAnimTimeEpsilon) / L, prev = (prevTime + kAnimTimeEpsilon) / L;
    bool met;
    if (clip && clip->looping() && t.exitTime < 1.0f) {
      // Each loop passes the exit time once: count the thresholds exitTime + k reached.
      auto reached = [&](double x) { return x >= t.exitTime ? std::floor(x - t.exitTime) + 1.0 : 0.0; };
      // With exit time 0.25, going from 1.2 to 1.3 raises the count from 1 to 2 and is met; 1.3 to
      // 1.4 is not. Exit time 0 is already counted at the start, so the first frame needs its own
      // test.
      met = reached(cur) > reached(prev) || (prevTime == 0.0 && t.exitTime == 0.0f);
    } else {
      // Stays met once passed, so a transition may wait here for its other conditions. On a
      // looping clip an exit time of 2.5 means after two and a half rounds.
      met = cur >= t.exitTime;
    }
    if (!met) return false;
  }
  for (const AnimatorCondition& c : t.conditions) {
    if (c.parameter < 0 || c.parameter >= static_cast<int>(params_.size())) return false;
    const Param& p = params_[static_cast<std::size_t>(c.parameter)];
    const AnimatorParameterType type = bound_->parameters[static_cast<std::size_t>(c.parameter)].type;
    // Integers are compared as floats with the threshold; bools and triggers use b through If and
    // IfNot.
    const float v = type == AnimatorParameterType::Int ? static_cast<float>(p.i) : p.f;
    bool ok = false;
    switch (c.mode) {
      case ConditionMode::If: ok = p.b; break;
      case ConditionMode::IfNot: ok = !p.b; break;
      case ConditionMode::Greater: ok = v > c.threshold; break;
      case ConditionMode::Less: ok = v < c.threshold; break;
      case ConditionMode::Equals: ok = v == c.threshold; break;
      case ConditionMode::NotEqual: ok = v != c.threshold; break;
    }
    if (!ok) return false;
  }
  return true;
}

void Animator::TakeTransitions(double prevTime) {
  // Pass 0 looks at the transitions from any state, pass 1 at those of the current state. The
  // first match ends the search, so one call takes at most one transition.
  for (int pass = 0; pass < 2; ++pass) {
    for (const AnimatorTransition& t : bound_->transitions) {
      if (pass == 0 ? t.from != -1 : t.from != current_.state) continue;
      if (t.to < 0 || t.to >= static_cast<int>(bound_->states.size())) continue;  // a controller built in code
      if (t.from == -1 && t.to == current_.state && !t.canTransitionToSelf) continue;
      if (!Conditions(t, current_, prevTime)) continue;
      // Only the transition taken uses up its triggers; one that failed on another condition
      // leaves them set for later frames.
      for (const AnimatorCondition& c : t.conditions)
        if (c.parameter >= 0 && c.parameter < static_cast<int>(params_.size()) &&
            bound_->parameters[static_cast<std::size_t>(c.parameter)].type == AnimatorParameterType::Trigger)
          params_[static_cast<std::size_t>(c.parameter)].b = false;
      if (t.duration <= 0.0f) {
        Enter(t.to, 0.0f);
        Sample();  // the new state's first frame shows in the frame it was entered
      } else {
        // The destination starts at its beginning while current_ goes on playing as the source
        // until Update sees the fade end.
        next_ = StatePlay{t.to, 0, 0, true};
        fadeElapsed_ = 0;
        fadeDuration_ = t.duration;
      }
      return;
    }
  }
}

void Animator::Update() {
  if (!Ready()) return;
  const float base = updateMode == 1 ? Time::unscaledDeltaTime() : Time::deltaTime();
  const double dt = static_cast<double>(base) * std::max(0.0f, speed);
  const auto& states = bound_->states;
  // Kept from before the advance, so that exit times can tell which thresholds this frame crossed.
  const double prevTime = current_.time;
  current_.time += dt * std::max(0.0f, states[static_cast<std::size_t>(current_.state)].speed);
  if (next_.state >= 0) {
    next_.time += dt * std::max(0.0f, states[static_cast<std::size_t>(next_.state)].speed);
    fadeElapsed_ += dt;
  }
  Sample();
  // After a jump from an event, current_ is a different state and prevTime no longer belongs to
  // it, so the frame ends here.
  if (!FireEvents(current_)) return;
  if (next_.state >= 0 && !FireEvents(next_)) return;
  if (next_.state >= 0) {
    if (fadeElapsed_ >= fadeDuration_) {
      // The destination keeps its time and its event position, so it neither restarts nor repeats
      // events. Transitions are looked at again from the next Update.
      current_ = next_;
      next_ = StatePlay{};
    }
    return;
  }
  TakeTransitions(prevTime);
}

// The pointer leads into params_, which a newly bound controller refills, so callers use it at
// once and do not keep it. With triggerToo a trigger is accepted where another type was asked for.
Animator::Param* Animator::Find(const std::string& name, AnimatorParameterType type, bool triggerToo) {
  auto warn = [&](const std::string& what) {
    // Remembered by name alone, so a second problem with the same name stays silent.
    if (std::find(warned_.begin(), warned_.end(), name) != warned_.end()) return;
    warned_.push_back(name);
    Log::Warning("Animator on '" + this->name() + "': " + what);
  };
  if (!Ready()) {
    warn("no controller, parameter '" + name + "' ignored");
    return nullptr;
  }
  int i = bound_->FindParameter(name);
  if (i < 0) {
    warn("parameter '" + name + "' does not exist");
    return nullptr;
  }
  AnimatorParameterType t = bound_->parameters[static_cast<std::size_t>(i)].type;
  if (t != type && !(triggerToo && t == AnimatorParameterType::Trigger)) {
    warn("parameter '" + name + "' is of another type");
    return nullptr;
  }
  return &params_[static_cast<std::size_t>(i)];
}

void Animator::SetTrigger(const std::string& name) {
  if (Param* p = Find(name, AnimatorParameterType::Trigger, true)) p->b = true;
}
void Animator::ResetTrigger(const std::string& name) {
  if (Param* p = Find(name, AnimatorParameterType::Trigger, true)) p->b = false;
}
void Animator::SetBool(const std::string& name, bool value) {
  if (Param* p = Find(name, AnimatorParameterType::Bool, false)) p->b = value;
}
bool Animator::GetBool(const std::string& name) {
  // Triggers can be read as bools, but SetBool does not accept them.
  Param* p = Find(name, AnimatorParameterType::Bool, true);
  return p && p->b;
}
void Animator::SetFloat(const std::string& name, float value) {
  if (Param* p = Find(name, AnimatorParameterType::Float, false)) p->f = value;
}
float Animator::GetFloat(const std::string& name) {
  Param* p = Find(name, AnimatorParameterType::Float, false);
  return p ? p->f : 0.0f;
}
void Animator::SetInteger(const std::string& name, int value) {
  if (Param* p = Find(name, AnimatorParameterType::Int, false)) p->i = value;
}
int Animator::GetInteger(const std::string& name) {
  Param* p = Find(name, AnimatorParameterType::Int, false);
  return p ? p->i : 0;
}

void Animator::Play(const std::string& stateName) {
  // The state already playing goes on (a viewpoint button pressed twice does not restart it).
  if (Ready() && next_.state < 0 && currentStateName() == stateName) return;
  PlayAt(stateName, 0.0f);
}

void Animator::PlayAt(const std::string& stateName, float normalizedTime) {
  // Without a usable controller the search is skipped and the same warning is given as for an
  // unknown name.
  int s = Ready() ? bound_->FindState(stateName) : -1;
  if (s < 0) {
    Log::Warning("Animator on '" + name() + "': no state named '" + stateName + "'");
    return;
  }
  Enter(s, normalizedTime);
}

std::string_view Animator::currentStateName() {
  if (!Ready()) return {};
  // A view into the bound controller's own string, so it should not be kept beyond a change of
  // controller.
  return bound_->states[static_cast<std::size_t>(current_.state)].name;
}

std::string_view Animator::nextStateName() {
  if (!Ready() || next_.state < 0) return {};
  return bound_->states[static_cast<std::size_t>(next_.state)].name;
}

float Animator::normalizedTime() {
  if (!Ready()) return 0.0f;
  float L = ClipLength(current_.state);
  // Not wrapped: 3 seconds into a 2 second clip gives 1.5. For an empty state the result is simply
  // the seconds played.
  return static_cast<float>(current_.time / (L > 0.0f ? L : kEmptyStateLength));
}

bool Animator::IsInTransition() { return Ready() && next_.state >= 0; }

}  // namespace qm
