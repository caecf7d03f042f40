/*
 * Plays one clip at a time on a component's object. Begin and Stop set the play state, and Update
 * advances it, has the binder write the pose, then fires the events of the stretch just played.
 * Events can call Play or Stop in the middle of Update, so each start or stop raises a generation
 * number that tells Update its play is over.
 */
#include "platform/anim/animation.h"

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"

namespace qm {

QM_REGISTER_COMPONENT(Animation);

const AnimationClip* Animation::GetClip(std::string_view clipName) const {
  if (clip && clip->name == clipName) return clip.get();
  for (const Asset<AnimationClip>& c : clips)
    if (c && c->name == clipName) return c.get();
  return nullptr;
}

bool Animation::Play() {
  if (!clip) {
    Log::Warning("Animation on '" + name() + "': no default clip to play");
    return false;
  }
  if (playing_ == clip.shared()) return true;
  return Begin(clip.shared());
}

bool Animation::Play(std::string_view clipName) {
  std::shared_ptr<const AnimationClip> found;
  if (clip && clip->name == clipName) found = clip.shared();
  for (const Asset<AnimationClip>& c : clips)
    if (!found && c && c->name == clipName) found = c.shared();
  if (!found) {
    Log::Warning("Animation on '" + name() + "': no clip named '" + std::string(clipName) + "'");
    return false;
  }
  if (playing_ == found) return true;  // already playing: goes on without rewinding
  return Begin(std::move(found));
}

bool Animation::Begin(std::shared_ptr<const AnimationClip> c) {
  playing_ = std::move(c);
  time_ = 0;
  // With `fresh_`, makes the first event window include its start, so an event at time 0 fires.
  eventsFrom_ = 0;
  fresh_ = true;
  ++generation_;
  return true;
}

void Animation::Stop() {
  playing_.reset();
  time_ = 0;
  ++generation_;
}

bool Animation::IsPlaying(std::string_view clipName) const { return playing_ && playing_->name == clipName; }

void Animation::OnEnable() {
  if (playAutomatically && clip) Play();
}

void Animation::OnDisable() { Stop(); }

void Animation::Update() {
  if (!playing_) return;
  // Held here: an event may stop the play or start another clip.
  const std::shared_ptr<const AnimationClip> c = playing_;
  const WrapMode mode = wrapMode == WrapMode::Default ? c->wrapMode : wrapMode;
  time_ += Time::deltaTime();
  // A clip whose own mode is Default also ends here, like Once.
  const bool ends = (mode == WrapMode::Once || mode == WrapMode::Default) && time_ + kAnimTimeEpsilon >= c->length;
  binder_.Accumulate(c, AnimationClip::WrapTime(mode, time_, c->length), 1.0f);
  binder_.Apply(gameObject());

  const double from = eventsFrom_, to = time_;
  const bool includeFrom = fresh_;
  // Moved on before the events fire, so a Begin called by one is not overwritten afterwards.
  eventsFrom_ = to;
  fresh_ = false;
  const std::uint64_t generation = generation_;
  auto samePlay = [this, generation] { return generation == generation_; };
  // False means this play no longer stands; going on to Stop could end the clip an event just
  // started.
  if (!binder_.FireEvents(this, *c, mode, from, to, includeFrom, samePlay)) return;
  if (ends) Stop();
}

}  // namespace qm
