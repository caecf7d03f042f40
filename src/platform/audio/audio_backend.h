#pragma once
// What the AudioSubsystem asks of a sound renderer. Positions and directions are in the
// engine's frame (left-handed, +z forward); a backend converts to its own. Gains already hold
// the source's volume, mute and distance rolloff; the listener's gain is the master volume.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/math.h"
#include "platform/core/time.h"

namespace qm {

using VoiceId = std::uint32_t;

struct VoiceParams {
  float gain = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  bool paused = false;
  bool spatial = false;  // false: 2D, heard as if at the listener
  Vector3 position;      // world position (meaningful when spatial)
};

struct ListenerPose {
  Vector3 position;
  Vector3 forward{0, 0, 1};
  Vector3 up{0, 1, 0};
  float gain = 1.0f;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual const char* name() const = 0;
  virtual void SetListener(const ListenerPose& pose) = 0;
  // A new voice playing `clip` from `offset` seconds.
  virtual void Start(VoiceId id, const std::shared_ptr<AudioClip>& clip, float offset, const VoiceParams& p) = 0;
  virtual void Update(VoiceId id, const VoiceParams& p) = 0;
  virtual void Stop(VoiceId id) = 0;
};

// Plays nothing; remembers the voices and the listener so tests can look at them, and keeps a
// log of every voice started (game time, clip, looping) for rhythm checks such as a beep rate.
class SilentAudioBackend final : public AudioBackend {
 public:
  struct Voice {
    std::shared_ptr<AudioClip> clip;
    float offset = 0;
    VoiceParams params;
  };
  struct Played {
    double time = 0;  // game time of the start, s
    std::string clip;
    bool loop = false;
  };
  static constexpr std::size_t kLogLimit = 8192;  // the older half goes when it fills

  const char* name() const override { return "silent"; }
  void SetListener(const ListenerPose& pose) override { listener_ = pose; }
  void Start(VoiceId id, const std::shared_ptr<AudioClip>& clip, float offset, const VoiceParams& p) override {
    voices_[id] = {clip, offset, p};
    if (log_.size() >= kLogLimit) log_.erase(log_.begin(), log_.begin() + static_cast<std::ptrdiff_t>(kLogLimit / 2));
    log_.push_back({Time::timeAsDouble(), clip ? clip->name() : std::string(), p.loop});
  }
  const std::vector<Played>& played() const { return log_; }
  void ClearLog() { log_.clear(); }
  void Update(VoiceId id, const VoiceParams& p) override {
    if (auto it = voices_.find(id); it != voices_.end()) it->second.params = p;
  }
  void Stop(VoiceId id) override { voices_.erase(id); }

  const std::map<VoiceId, Voice>& voices() const { return voices_; }
  const ListenerPose& listener() const { return listener_; }

 private:
  std::map<VoiceId, Voice> voices_;
  std::vector<Played> log_;
  ListenerPose listener_;
};

// OpenAL Soft on the default output device; the silent backend (with an information line)
// when no device opens, as on a machine without a sound card.
std::unique_ptr<AudioBackend> CreateDeviceAudioBackend();

}  // namespace qm
