/*
 * Plays sounds by keeping two records in step: each AudioSource holds what should be heard (its
 * clip, clock and one-shots), and the AudioSubsystem holds the backend voices that match. Play and
 * PlayOneShot put a source on the tracked list without touching the backend. BeginFrame advances
 * the clocks and retires sounds that have ended; LateFrame then works out gain and position from
 * the current listener and starts, updates or stops voices. Serial numbers link the two sides: a
 * voice whose serial differs from its source's is out of date and is replaced.
 */
#include "platform/core/world.h"
#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_backend.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"

namespace qm {

QM_REGISTER_COMPONENT(AudioSource);
QM_REGISTER_COMPONENT(AudioListener);

namespace {

// Enabled listeners, oldest first; the last live one hears.
// Per World.
struct ListenerList {
  std::vector<Ref<AudioListener>> list;
};
// Listeners pass their own world when they register, while other callers get the current one.
// Without a world a static list is returned, so that the result is a valid reference in either
// case.
std::vector<Ref<AudioListener>>& Listeners(World* w = World::CurrentOrNull()) {
  if (w) return w->Local<ListenerList>().list;
  static std::vector<Ref<AudioListener>> none;
  return none;
}

// Drops references to destroyed listeners, then takes the newest. If A and then B are enabled, B
// hears; when B goes, A takes over again.
AudioListener* CurrentListener() {
  auto& l = Listeners();
  std::erase_if(l, [](const Ref<AudioListener>& r) { return r.get() == nullptr; });
  return l.empty() ? nullptr : l.back().get();
}

AudioSubsystem* AudioSys() {
  World* w = World::CurrentOrNull();
  return w ? w->GetSubsystem<AudioSubsystem>() : nullptr;
}

// Zero and negative pitch freeze the source's clock, matching LateFrame, which reports such a
// source to the backend as paused.
double EffectivePitch(const AudioSource& s) { return s.pitch > 0.0f ? s.pitch : 0.0; }

// Sums of frame times carry rounding; a clip whose length has played to within this ends.
constexpr double kEndEpsilon = 1e-6;

}  // namespace

// Gain falls with the inverse of distance: with min 1 and max 500, distance 4 gives 0.25, and
// anything within 1 gives 1. Past the maximum it stays at 1 / 500 and does not reach zero. The
// floor on lo prevents a division by zero, and hi is kept at or above lo because std::clamp
// requires it.
float AudioRolloff(float distance, float minDistance, float maxDistance) {
  float lo = std::max(minDistance, 1e-3f);
  float hi = std::max(maxDistance, lo);
  return lo / std::clamp(distance, lo, hi);
}

// ---- AudioSource ----------------------------------------------------------------------------
void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    Log::Warning("AudioSource on '" + name() + "' cannot play: it is disabled or its object is inactive");
    return;
  }
  // The clip is captured here, which lets BeginFrame notice when the clip field is swapped later.
  // With no clip this clears the current sound, and its voice is stopped in the next LateFrame.
  playing_ = clip.shared();
  if (!playing_) return;
  paused_ = false;
  time_ = 0;
  // A new serial makes LateFrame restart the voice even when the same clip is played again.
  ++serial_;
  Track();
}

// Clears the source's own state only. It stays tracked, so the next LateFrame finds voices with
// nothing behind them and stops those.
void AudioSource::Stop() {
  playing_.reset();
  oneShots_.clear();
  paused_ = false;
  time_ = 0;
}

void AudioSource::Pause() { paused_ = true; }
void AudioSource::UnPause() { paused_ = false; }

void AudioSource::PlayOneShot(Asset<AudioClip> oneShot, float volumeScale) {
  if (!oneShot) return;
  if (!isActiveAndEnabled()) {
    Log::Warning("AudioSource on '" + name() + "' cannot play a one-shot: it is disabled or its object is inactive");
    return;
  }
  // Each one-shot carries its own serial, so several may overlap, even of the same clip, and each
  // is matched to its own voice.
  oneShots_.push_back({oneShot.shared(), volumeScale, 0.0, ++nextShotSerial_});
  Track();
}

bool AudioSource::isPlaying() const { return !paused_ && (playing_ || !oneShots_.empty()); }

// Clamps to the clip's length and raises the serial, because a running voice is moved by
// restarting it at the new time. Does nothing when no clip is playing.
void AudioSource::SetTime(float seconds) {
  if (!playing_) return;
  time_ = std::clamp(static_cast<double>(seconds), 0.0, static_cast<double>(playing_->length()));
  ++serial_;
}

// Creates a temporary object that BeginFrame destroys once the sound has ended, so the returned
// pointer must not be kept beyond that. The fields are set before Play so that the first LateFrame
// sees them.
AudioSource* AudioSource::PlayClipAtPoint(Asset<AudioClip> clip, Vector3 position, float volume) {
  if (!clip) return nullptr;
  GameObject* go = GameObject::Create("One shot audio");
  go->transform()->SetPosition(position);
  auto* s = go->AddComponent<AudioSource>();
  s->clip = std::move(clip);
  s->volume = volume;
  s->spatialBlend = 1.0f;
  s->destroyWhenDone_ = true;
  s->Play();
  return s;
}

// Runs on each enable, so with playOnAwake a source that was disabled starts its clip again from
// the beginning.
void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::Track() {
  if (AudioSubsystem* a = AudioSys()) a->Track(this);
}

// ---- AudioListener --------------------------------------------------------------------------
void AudioListener::OnEnable() { Listeners(world()).push_back(this); }
void AudioListener::OnDisable() {
  auto& l = Listeners(world());
  std::erase_if(l, [&](const Ref<AudioListener>& r) { return r.get() == this || r.get() == nullptr; });
}

// ---- AudioSubsystem -------------------------------------------------------------------------
AudioSubsystem::AudioSubsystem() : AudioSubsystem(std::make_unique<SilentAudioBackend>()) {}

AudioSubsystem::AudioSubsystem(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {
  // Guarantees a backend, which is why the other methods use it without a null test. The
  // listener's volume and pause are static and outlive a subsystem, so they are reset here.
  if (!backend_) backend_ = std::make_unique<SilentAudioBackend>();
  RegisterAudioClipLoader();
  AudioListener::volume = 1.0f;
  AudioListener::pause = false;
}

AudioSubsystem::~AudioSubsystem() {
  for (auto& t : tracked_) StopVoices(t);
}

// A source appears at most once; a second entry would give it two sets of voices. Voice id 0
// stands for "no voice".
void AudioSubsystem::Track(AudioSource* s) {
  for (const auto& t : tracked_)
    if (t.source.get() == s) return;
  tracked_.push_back({s, {0, 0}, {}});
}

void AudioSubsystem::StopVoices(Tracked& t) {
  if (t.main.id) backend_->Stop(t.main.id);
  t.main = {0, 0};
  for (const Voice& v : t.shots) backend_->Stop(v.id);
  t.shots.clear();
}

// Works from unscaled time, so sounds keep their speed when the game's time scale changes.
void AudioSubsystem::BeginFrame() {
  const double now = Time::unscaledTimeAsDouble();
  const double dt = std::max(0.0, now - lastUnscaled_);
  // Stored before the pause test, so that time spent paused is not added in one jump on resuming.
  lastUnscaled_ = now;
  if (AudioListener::pause) return;
  for (const auto& t : tracked_) {
    AudioSource* s = t.source.get();
    if (!s || s->paused_) continue;
    // Seconds of clip consumed: a frame of 0.5 s at pitch 2 advances the clock by 1 s.
    const double step = dt * EffectivePitch(*s);
    if (s->playing_ && s->playing_ != s->clip.shared()) {  // the clip was swapped: it ends
      s->playing_.reset();
      s->time_ = 0;
    }
    // A sound started since the last LateFrame has not been heard yet: its clock starts there.
    if (s->playing_ && t.main.id != 0 && t.main.serial == s->serial_) {
      const double length = s->playing_->length();
      s->time_ += step;
      if (s->time_ >= length - kEndEpsilon) {
        // Wrapping keeps the overshoot: at length 2, a time of 2.2 becomes 0.2. The length test
        // keeps fmod from dividing by zero, so an empty clip ends even when looping.
        if (s->loop && length > 0) {
          s->time_ = std::fmod(s->time_, length);
        } else {
          s->playing_.reset();
          s->time_ = 0;
        }
      }
    }
    for (auto& shot : s->oneShots_) {
      // A one-shot's clock runs only once LateFrame has given it a voice, so a new one is not cut
      // short by the frame it was made in.
      bool started = std::any_of(t.shots.begin(), t.shots.end(), [&](const Voice& v) { return v.serial == shot.serial; });
      if (started) shot.time += step;
    }
    std::erase_if(s->oneShots_,
                  [](const AudioSource::OneShot& o) { return o.time >= o.clip->length() - kEndEpsilon; });
    if (s->destroyWhenDone_ && !s->playing_ && s->oneShots_.empty()) {
      // Cleared first so that Destroy is requested once, even if the source is still there in a
      // later frame.
      s->destroyWhenDone_ = false;
      Destroy(s->gameObject());
    }
  }
}

void AudioSubsystem::LateFrame() {
  ListenerPose pose;
  if (AudioListener* l = CurrentListener()) {
    Transform* tr = l->transform();
    pose.position = tr->position();
    pose.forward = tr->forward();
    pose.up = tr->up();
  }
  pose.gain = std::max(AudioListener::volume, 0.0f);
  backend_->SetListener(pose);

  for (auto& t : tracked_) {
    AudioSource* s = t.source.get();
    // The source was destroyed while tracked. Its voices must be stopped here, as the entry is
    // removed at the end of this method.
    if (!s) {
      StopVoices(t);
      continue;
    }
    VoiceParams p;
    p.pitch = s->pitch;
    p.paused = s->paused_ || AudioListener::pause || s->pitch <= 0.0f;
    float blend = std::clamp(s->spatialBlend, 0.0f, 1.0f);
    float gain = s->mute ? 0.0f : std::clamp(s->volume, 0.0f, 1.0f);
    p.spatial = blend > 0.0f;
    if (p.spatial) {
      Vector3 pos = s->transform()->position();
      float rolloff = AudioRolloff(Vector3::Distance(pos, pose.position), s->minDistance, s->maxDistance);
      // Blends between full gain and the distance gain: with blend 0.5 and rolloff 0.25 the factor
      // is 0.625.
      gain *= Mathf::Lerp(1.0f, rolloff, blend);
      // A partly 2D source is heard from between the listener and its object.
      p.position = Vector3::Lerp(pose.position, pos, blend);
    }

    // The clip.
    if (s->playing_) {
      p.loop = s->loop;
      p.gain = gain;
      // Starts a voice when there is none or when Play or SetTime raised the serial. The old voice
      // is stopped first, and the new one begins at the source's clock, which is what makes
      // SetTime audible.
      if (t.main.id == 0 || t.main.serial != s->serial_) {
        if (t.main.id) backend_->Stop(t.main.id);
        t.main = {s->serial_, nextVoice_++};
        backend_->Start(t.main.id, s->playing_, static_cast<float>(s->time_), p);
      } else {
        backend_->Update(t.main.id, p);
      }
    } else if (t.main.id) {
      backend_->Stop(t.main.id);
      t.main = {0, 0};
    }

    // One-shots: start the new, update the live, stop the finished.
    p.loop = false;
    // Voices still in use move from t.shots to this reused buffer, so whatever remains in t.shots
    // has no one-shot behind it and is stopped below. The swap then makes the buffer the new list.
    std::vector<Voice>& live = scratch_;
    live.clear();
    for (const auto& shot : s->oneShots_) {
      p.gain = gain * std::max(shot.volumeScale, 0.0f);
      auto it = std::find_if(t.shots.begin(), t.shots.end(), [&](const Voice& v) { return v.serial == shot.serial; });
      if (it == t.shots.end()) {
        Voice v{shot.serial, nextVoice_++};
        backend_->Start(v.id, shot.clip, static_cast<float>(shot.time), p);
        live.push_back(v);
      } else {
        backend_->Update(it->id, p);
        live.push_back(*it);
        // Erasing invalidates the iterator, so the voice must be updated and copied before this.
        t.shots.erase(it);
      }
    }
    for (const Voice& v : t.shots) backend_->Stop(v.id);
    t.shots.swap(live);
  }
  // Sources with nothing left to play leave the list (Play adds them back).
  std::erase_if(tracked_, [](const Tracked& t) {
    // A paused source stays, since its clip is still set. One whose last sound has ended goes in
    // the same pass that stopped its voice.
    const AudioSource* s = t.source.get();
    return !s || (!s->playing_ && s->oneShots_.empty() && t.main.id == 0 && t.shots.empty());
  });
}

}  // namespace qm
