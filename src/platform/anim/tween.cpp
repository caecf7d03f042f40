/*
 * Plays float tweens and sequences of them. A Tween is a handle that shares one TweenState with
 * its copies, with the TweenSubsystem that advances it and with any sequence it was appended to.
 * Each LateFrame adds the frame's delta to a tween's elapsed time and passes the result to GoTo,
 * which sets the value or, for a sequence, moves the children reached so far. Ending a tween just
 * sets flags on the state; the subsystem removes flagged entries after its loop, so callbacks may
 * create and kill tweens while it runs.
 */
#include "platform/anim/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/time.h"

namespace qm {

// The Out curves are the In curves mirrored, 1 - in(1 - t), which is why u, the remaining
// fraction, is computed up front.
float EaseValue(Ease ease, float t) {
  t = Mathf::Clamp01(t);
  const float u = 1.0f - t;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1.0f - std::cos(t * Mathf::PI * 0.5f);
    case Ease::OutSine: return std::sin(t * Mathf::PI * 0.5f);
    case Ease::InOutSine: return -(std::cos(Mathf::PI * t) - 1.0f) * 0.5f;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1.0f - u * u;
    // The halves meet at 0.5. For t = 0.75, u is 0.25 and the result is 1 - 2 * 0.0625 = 0.875.
    case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * u * u;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1.0f - u * u * u;
    case Ease::InOutCubic: return t < 0.5f ? 4.0f * t * t * t : 1.0f - 4.0f * u * u * u;
  }
  return t;
}

namespace tween_detail {

// One struct serves both kinds: a plain tween uses get, set, from and to, a sequence uses
// children. The target, timing, ease and callback are common to both.
struct TweenState {
  bool sequence = false;
  float duration = 0;  // a sequence: the end of its last entry
  double elapsed = 0;
  Ease ease = Ease::OutQuad;
  bool unscaled = false;
  bool hasTarget = false;
  RefBase target;
  std::function<float()> get;
  std::function<void(float)> set;
  float from = 0, to = 0;
  bool started = false;
  // The start is an offset in seconds on the parent's eased time line, fixed when the child is
  // appended.
  struct Child {
    double start;
    std::shared_ptr<TweenState> tween;
  };
  std::vector<Child> children;
  std::function<void()> onComplete;
  // Both killed and complete are set after Kill(true). Once nested is set, the subsystem no longer
  // advances the tween; its parent does.
  bool killed = false, complete = false, nested = false;
  std::uint64_t createdFrame = 0;

  bool done() const { return killed || complete; }
  // An empty reference alone does not tell "destroyed" from "had no target", hence the separate
  // hasTarget flag.
  bool targetGone() const { return hasTarget && !target.object(); }
};

namespace {

// The flag is set before the callback runs, so a Kill made from inside it finds the tween done and
// does nothing.
void Complete(TweenState& s) {
  s.complete = true;
  if (auto fn = std::move(s.onComplete)) fn();  // once, even if it makes new tweens
}

// Moves a tween to an absolute time in seconds, not by a delta. Finished tweens return at once, so
// a sequence can call this for its past children on each frame without repeating their callbacks.
void GoTo(TweenState& s, double t) {
  if (s.done()) return;
  if (s.targetGone()) {
    s.killed = true;
    return;
  }
  s.elapsed = std::min<double>(std::max(0.0, t), s.duration);
  // A zero duration counts as fully played, which avoids 0 / 0 and makes the tween set its end
  // value and complete on its first move.
  const float frac = s.duration > 0.0f ? static_cast<float>(s.elapsed / s.duration) : 1.0f;
  if (!s.sequence) {
    if (!s.started) {
      s.started = true;
      s.from = s.get ? s.get() : 0.0f;
    }
    if (s.set) s.set(Mathf::LerpUnclamped(s.from, s.to, EaseValue(s.ease, frac)));
  } else {
    // The sequence's ease bends its time line before the children see it. With a 2 s interval
    // followed by a 0.4 s fade, elapsed 2.1 under Linear puts the fade at about 0.1 s, a quarter
    // of the way, and OutQuad makes that about 0.44.
    const double local = static_cast<double>(EaseValue(s.ease, frac)) * s.duration;
    // Children in order; each one reached plays to its own local time (a frame that passes
    // several ends them all, in order).
    for (std::size_t i = 0; i < s.children.size() && !s.killed; ++i) {
      TweenState::Child& c = s.children[i];
      // Stopping at the first child not yet reached is enough, because start offsets do not
      // decrease from one child to the next.
      if (local < c.start) break;
      GoTo(*c.tween, local - c.start);
    }
    // A child's setter or callback may have killed this sequence, and a killed sequence must not
    // go on to run its own OnComplete.
    if (s.killed) return;
  }
  if (s.elapsed >= s.duration) Complete(s);
}

TweenSubsystem* SubsystemOrNull() {
  World* w = World::CurrentOrNull();
  return w ? TweenSubsystem::Install(*w) : nullptr;
}

// Sequences default to Linear so that their children run at true speed and are shaped by their own
// eases alone.
std::shared_ptr<TweenState> Make(bool sequence) {
  auto s = std::make_shared<TweenState>();
  s->sequence = sequence;
  s->ease = sequence ? Ease::Linear : Ease::OutQuad;
  s->createdFrame = Time::frameCount();
  return s;
}

}  // namespace
}  // namespace tween_detail

using tween_detail::TweenState;

// The tween is queued at once and needs no start call. Without a World the handle is still valid:
// it can be appended to a sequence or finished with Kill(true).
Tween Tween::To(std::function<float()> getter, std::function<void(float)> setter, float endValue, float duration) {
  auto s = tween_detail::Make(false);
  s->get = std::move(getter);
  s->set = std::move(setter);
  s->to = endValue;
  s->duration = std::max(0.0f, duration);
  if (TweenSubsystem* sub = tween_detail::SubsystemOrNull()) sub->Add(s);
  else Log::Warning("Tween: there is no World, the tween does not play");
  return Tween(std::move(s));
}

Tween Tween::Fade(Object* target, std::function<float()> getter, std::function<void(float)> setter, float endValue,
                  float duration) {
  return To(std::move(getter), std::move(setter), endValue, duration).SetTarget(target);
}

Tween Tween::Sequence() {
  auto s = tween_detail::Make(true);
  if (TweenSubsystem* sub = tween_detail::SubsystemOrNull()) sub->Add(s);
  else Log::Warning("Tween: there is no World, the sequence does not play");
  return Tween(std::move(s));
}

Tween& Tween::SetEase(Ease ease) {
  if (s_) s_->ease = ease;
  return *this;
}

Tween& Tween::SetUpdate(bool unscaledTime) {
  if (s_) s_->unscaled = unscaledTime;
  return *this;
}

// Keeps the object's handle and not its pointer, so destruction can be noticed later. Null removes
// the target, and the tween then lives on its own.
Tween& Tween::SetTarget(Object* target) {
  if (s_) {
    s_->hasTarget = target != nullptr;
    s_->target.handle = target ? target->handle() : Handle{};
  }
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
  if (s_) s_->onComplete = std::move(fn);
  return *this;
}

Tween& Tween::AppendInterval(float seconds) {
  if (!s_) return *this;
  if (!s_->sequence) {
    Log::Warning("Tween: AppendInterval on a tween that is not a sequence is ignored");
    return *this;
  }
  // An interval has no child of its own: lengthening the sequence moves the start of whatever is
  // appended next.
  s_->duration += std::max(0.0f, seconds);
  return *this;
}

Tween& Tween::Append(Tween tween) {
  if (!s_ || !tween.s_) return *this;
  if (!s_->sequence || tween.s_ == s_ || tween.s_->nested) {
    Log::Warning("Tween: Append needs a sequence and a tween that is in no sequence yet; ignored");
    return *this;
  }
  tween.s_->nested = true;  // the subsystem drops it from its own list
  // The start must be taken before the duration grows. Tweens of 0.4 s and 0.6 s get starts 0 and
  // 0.4 and a total of 1.0. The child's length is read here once, and its own SetUpdate choice has
  // no effect while it is nested, since the parent supplies its time.
  s_->children.push_back({static_cast<double>(s_->duration), tween.s_});
  s_->duration += tween.s_->duration;
  return *this;
}

// With complete, GoTo applies the end value and runs OnComplete before the killed flag is set. If
// the target is already gone, GoTo kills the tween without either.
void Tween::Kill(bool complete) {
  if (!s_ || s_->done()) return;
  if (complete) tween_detail::GoTo(*s_, s_->duration);
  s_->killed = true;
}

bool Tween::IsActive() const { return s_ && !s_->done(); }
bool Tween::IsComplete() const { return s_ && s_->complete; }
float Tween::Duration() const { return s_ ? s_->duration : 0.0f; }
float Tween::Elapsed() const { return s_ ? static_cast<float>(s_->elapsed) : 0.0f; }

int Tween::KillAll(Object* target, bool complete) {
  World* w = World::CurrentOrNull();
  TweenSubsystem* sub = w ? w->GetSubsystem<TweenSubsystem>() : nullptr;
  if (!sub || !target) return 0;
  int n = 0;
  auto kill = [&](const std::shared_ptr<TweenState>& s) {
    if (s->nested || s->done() || !s->hasTarget || s->target.handle != target->handle()) return;
    Tween(s).Kill(complete);
    ++n;
  };
  // Copies: OnComplete may make new tweens.
  auto list = sub->tweens_;
  for (const auto& s : list) kill(s);
  // Copied after the first pass, so it includes tweens that callbacks of that pass made during an
  // update.
  auto added = sub->added_;
  for (const auto& s : added) kill(s);
  return n;
}

// ---------------------------------------------------------------------------------------------
TweenSubsystem::TweenSubsystem() = default;
TweenSubsystem::~TweenSubsystem() = default;

TweenSubsystem* TweenSubsystem::Install(World& world) {
  if (auto* s = world.GetSubsystem<TweenSubsystem>()) return s;
  return world.AddSubsystem(std::make_unique<TweenSubsystem>());
}

void TweenSubsystem::Add(std::shared_ptr<TweenState> s) {
  (updating_ ? added_ : tweens_).push_back(std::move(s));
}

// Entries are skipped, not removed, while the loop runs, so indices stay valid whatever the
// callbacks do. New tweens wait in added_ and are merged after the clean-up.
void TweenSubsystem::LateFrame() {
  const std::uint64_t frame = Time::frameCount();
  const float scaled = Time::deltaTime(), unscaled = Time::unscaledDeltaTime();
  updating_ = true;
  for (std::size_t i = 0; i < tweens_.size(); ++i) {
    // Held: a callback may kill everything.
    std::shared_ptr<TweenState> s = tweens_[i];
    // The frame test makes a tween start moving in the frame after its creation, so it is not
    // charged for time that passed before it existed.
    if (s->nested || s->done() || s->createdFrame == frame) continue;
    if (s->targetGone()) {
      s->killed = true;
      continue;
    }
    tween_detail::GoTo(*s, s->elapsed + (s->unscaled ? unscaled : scaled));
  }
  updating_ = false;
  tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(),
                               [](const std::shared_ptr<TweenState>& s) { return s->nested || s->done(); }),
                tweens_.end());
  for (auto& s : added_) tweens_.push_back(std::move(s));
  added_.clear();
}

std::size_t TweenSubsystem::activeCount() const {
  std::size_t n = 0;
  for (const auto& s : tweens_) n += !s->nested && !s->done();
  for (const auto& s : added_) n += !s->nested && !s->done();
  return n;
}

// Sets flags without running callbacks or touching the lists, which lets a tween callback call it
// in mid-update. The next LateFrame drops the entries.
void TweenSubsystem::KillAll() {
  for (const auto& s : tweens_) s->killed = true;
  for (const auto& s : added_) s->killed = true;
}

}  // namespace qm
