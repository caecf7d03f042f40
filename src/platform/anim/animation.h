#pragma once
// The legacy Animation component: plays clips by name on its object, one at a time.
//
// `clip` is the default clip, `clips` the others that Play(name) can find (by the clip's
// name). With playAutomatically the default clip starts whenever the component is enabled.
// Play advances in Update on scaled time, writes the clip onto the object and its children and
// fires its events. `wrapMode` Default uses each clip's own wrap mode; Once stops at the end
// (leaving the last frame in place), ClampForever holds the last frame and stays playing, Loop
// and PingPong repeat. Playing the clip that already plays goes on without rewinding; another
// clip stops the one playing. Disabling the component stops it.
//
// Bindable operations: "Play" (a clip name; empty for the default clip), "Stop".

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animation_binder.h"
#include "platform/anim/animation_clip.h"
#include "platform/core/component.h"

namespace qm {

class Animation final : public Component {
  QM_COMPONENT(Animation)

 public:
  Asset<AnimationClip> clip;
  std::vector<Asset<AnimationClip>> clips;
  bool playAutomatically = true;
  WrapMode wrapMode = WrapMode::Default;

  template <class V>
  void Reflect(V& v) {
    v.Field("clip", clip);
    v.Field("clips", clips);
    v.Field("playAutomatically", playAutomatically);
    v.Field("wrapMode", wrapMode);
    v.Method("Play", &Animation::PlayByName);
    v.Method("Stop", &Animation::Stop);
  }

  // Plays the default clip / the clip of that name; false (and a warning) when there is none.
  bool Play();
  bool Play(std::string_view clipName);
  void Stop();
  bool isPlaying() const { return playing_ != nullptr; }
  bool IsPlaying(std::string_view clipName) const;
  // Seconds since the playing clip started (0 when stopped).
  double time() const { return playing_ ? time_ : 0.0; }
  // The clip of that name among `clip` and `clips`, or null.
  const AnimationClip* GetClip(std::string_view clipName) const;

  void PlayByName(const std::string& clipName) {
    if (clipName.empty()) Play();
    else Play(clipName);
  }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  bool Begin(std::shared_ptr<const AnimationClip> c);

  std::shared_ptr<const AnimationClip> playing_;
  double time_ = 0;
  double eventsFrom_ = 0;
  bool fresh_ = true;
  std::uint64_t generation_ = 0;
  AnimationBinder binder_;
};

}  // namespace qm
