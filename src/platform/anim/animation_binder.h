#pragma once
// Puts sampled clips onto one animated object tree and fires clip events. Each playing
// component (Animator, Animation) owns one. A curve's target (child by path, component by
// type name, field by name through the reflection) is looked up on first use and kept while
// the component lives; a missing target is a one-time warning and is looked up again later
// (a child may appear after the animation starts).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/animation_clip.h"
#include "platform/core/reflect.h"

namespace qm {

// Play times come from sums of float frame deltas, so a clip time meant to be 0.6 may arrive as
// 0.5999999: events, exit times and clip ends count as reached this close before their time.
inline constexpr double kAnimTimeEpsilon = 1e-5;

class Component;
class GameObject;

class AnimationBinder {
 public:
  // Adds the clip's values at clip-local time `t`, with weight 0..1, to this frame's pose.
  void Accumulate(const std::shared_ptr<const AnimationClip>& clip, float t, float weight);
  // Writes the pose accumulated since the last Apply (weighted mean per channel).
  void Apply(GameObject* root);

  // Fires, in time order, the clip's events met while play moved from `from` to `to` seconds
  // after the clip began (unwrapped play time: loops and ping-pong repeat their events). An
  // event exactly at `from` fires only with `includeFrom` (the first advance of a play), so
  // consecutive calls fire each occurrence once. Operations are looked up on every component
  // of `owner`'s object. Stops early and returns false when `owner` is destroyed or no longer
  // active and enabled, or when `stillValid` (may be empty) says the play was changed by an
  // event (Play, a state switch).
  bool FireEvents(Component* owner, const AnimationClip& clip, WrapMode mode, double from, double to,
                  bool includeFrom, const std::function<bool()>& stillValid);

  // Forgets every binding (the clips or the controller changed).
  void Clear();

 private:
  enum class Target { None, Position, Euler, Scale, Active, Field };
  struct Slot {
    std::string path, component, property;
    int channel = -1;
    RefBase object;      // resolved target object
    RefBase component_;  // resolved component (the Transform for transform properties)
    Target target = Target::None;
    FieldKind kind = FieldKind::Float;
    void* field = nullptr;
    float sum = 0, weight = 0;
    bool warned = false;
  };
  struct ClipSlots {
    std::shared_ptr<const AnimationClip> clip;  // held so the pointer key stays unique
    std::vector<int> slots;                     // per curve
  };
  struct EulerMemo {
    RefBase transform;
    Quaternion written;
    Vector3 euler;
  };

  const std::vector<int>& SlotsOf(const std::shared_ptr<const AnimationClip>& clip);
  bool Resolve(Slot& s, GameObject* root);
  void Write(Slot& s, float value);
  void WarnOnce(Slot& s, const std::string& what);
  template <class Message>
  bool Fail(Slot& s, Message&& message);
  void CallEvent(Component* owner, const AnimationClip& clip, const AnimationEvent& e);

  std::vector<Slot> slots_;
  std::vector<ClipSlots> clips_;
  std::vector<EulerMemo> euler_;
  std::vector<std::string> warnedEvents_;
  struct Hit {
    double at;
    std::size_t index;
  };
  std::vector<Hit> hitScratch_;  // kept between frames: a steady frame allocates nothing
};

}  // namespace qm
