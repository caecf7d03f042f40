#pragma once
// Tweens: a float driven from its value at the start to a target over a duration with an
// easing curve, and sequences of tweens and intervals.
//
//   Tween::Sequence()
//       .AppendInterval(2.0f)
//       .Append(Tween::Fade(group, [g] { return g->alpha; }, [g](float a) { g->alpha = a; }, 1.0f, 0.4f));
//
// Playback: a TweenSubsystem (World subsystem, LateFrame: after every LateUpdate) advances
// every live tween once a frame. A tween made during a frame first moves in the next frame,
// by that frame's delta time (scaled, or unscaled after SetUpdate(true)), so a tween of d
// seconds made between frames reaches its end in the frame whose time is d later. The
// subsystem is added to the current World on first use when missing; the application adds it
// at start-up (TweenSubsystem::Install) so it never appears in the middle of a frame.
//
// - A tween reads its start value when it first moves (a tween inside a sequence: when the
//   sequence reaches it). The default ease is OutQuad; a sequence's own ease (default Linear)
//   maps the sequence's time.
// - A tween with a target (SetTarget, or Fade's object) is killed when the target is
//   destroyed, without calling its OnComplete; a tween inside a sequence dies alone and the
//   sequence goes on.
// - OnComplete runs once, when the tween reaches its end (or on Kill(true)).
// - Append moves a tween into a sequence: it stops playing on its own.
// Handles are cheap to copy; a handle of a killed or finished tween does nothing.

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/world.h"

namespace qm {

enum class Ease { Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic };

// The eased fraction of t in [0, 1] (t is clamped).
float EaseValue(Ease ease, float t);

namespace tween_detail {
struct TweenState;
}

class Tween {
 public:
  Tween() = default;

  // From the getter's value (read when the tween starts) to `endValue` over `duration` seconds.
  static Tween To(std::function<float()> getter, std::function<void(float)> setter, float endValue, float duration);
  // The same, dying with `target` (the canvas group whose alpha fades, for example).
  static Tween Fade(Object* target, std::function<float()> getter, std::function<void(float)> setter, float endValue,
                    float duration);
  static Tween Sequence();

  Tween& SetEase(Ease ease);
  // true: plays on unscaled time (goes on while the time scale is 0).
  Tween& SetUpdate(bool unscaledTime);
  Tween& SetTarget(Object* target);
  Tween& OnComplete(std::function<void()> fn);
  // Sequences only (ignored with a warning on a plain tween): appended after what is there.
  Tween& AppendInterval(float seconds);
  Tween& Append(Tween tween);

  // Stops the tween where it is; with complete, jumps to its end first and calls OnComplete.
  void Kill(bool complete = false);
  // Not killed and not finished.
  bool IsActive() const;
  bool IsComplete() const;
  float Duration() const;
  float Elapsed() const;
  explicit operator bool() const { return static_cast<bool>(s_); }

  // Kills every tween whose target is `target` (not those inside sequences); the number killed.
  static int KillAll(Object* target, bool complete = false);

 private:
  friend class TweenSubsystem;
  explicit Tween(std::shared_ptr<tween_detail::TweenState> s) : s_(std::move(s)) {}
  std::shared_ptr<tween_detail::TweenState> s_;
};

class TweenSubsystem final : public Subsystem {
 public:
  TweenSubsystem();
  ~TweenSubsystem() override;

  // The subsystem of the world, added when missing.
  static TweenSubsystem* Install(World& world);

  void LateFrame() override;
  // Tweens still playing on their own (sequences count as one).
  std::size_t activeCount() const;
  void KillAll();

 private:
  friend class Tween;
  void Add(std::shared_ptr<tween_detail::TweenState> s);
  std::vector<std::shared_ptr<tween_detail::TweenState>> tweens_;
  std::vector<std::shared_ptr<tween_detail::TweenState>> added_;  // made during an update
  bool updating_ = false;
};

}  // namespace qm
