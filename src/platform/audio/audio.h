#pragma once
// Sound: clips, sources on objects, the listener, and the subsystem that plays them.
//
// Play state and clip timing are kept here, in the engine, on the unscaled frame clock (sound
// plays on in real time when the game's time scale changes), so game logic that waits on a
// clip behaves the same with every backend: silent (headless, tests) or OpenAL Soft. The
// backend only renders what this state says.
//
// Timing: a sound is heard from the first LateFrame after Play (the same frame when Play is
// called before LateUpdate ends); from then on it advances at the start of every frame by the
// unscaled frame time x pitch. A non-looping source stops being "playing" in the first frame
// in which its whole clip has played: a clip of 0.1 s played during an Update at 50 frames a
// second is over in the Update five frames later. AudioListener::pause freezes every clock.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"

namespace qm {

// Immutable sample data: interleaved floats in [-1, 1].
class AudioClip {
 public:
  AudioClip(std::string name, int channels, int frequency, std::vector<float> samples);

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  // Sample frames (samples per channel).
  int frames() const { return static_cast<int>(samples_.size() / static_cast<std::size_t>(channels_)); }
  // Seconds at pitch 1.
  float length() const { return static_cast<float>(frames()) / static_cast<float>(frequency_); }
  const std::vector<float>& samples() const { return samples_; }
  // Unique for the life of the process (backends key their buffers on it).
  std::uint64_t id() const { return id_; }

  // The engine's synthesised placeholders: "alarm", "crash", "click", "ambient". Deterministic;
  // null for any other name (the game's own sounds are content files under audio/).
  static std::shared_ptr<AudioClip> Generate(std::string_view kind);
  static const std::vector<std::string>& GeneratedNames();

  // RIFF WAVE: integer PCM of 8, 16, 24 or 32 bits, or float of 32 or 64 bits, any channel
  // count up to 8 (also as WAVE_FORMAT_EXTENSIBLE). Null with `error` set otherwise.
  static std::shared_ptr<AudioClip> FromWav(std::string name, const std::uint8_t* data, std::size_t size,
                                            std::string& error);
  static std::shared_ptr<AudioClip> LoadWavFile(const std::string& path, std::string& error);

 private:
  std::string name_;
  int channels_;
  int frequency_;
  std::vector<float> samples_;
  std::uint64_t id_;
};

// The asset loader of AudioClip: "generated/<name>" reads <content root>/audio/<name>.wav when
// it exists (the game's sounds) and otherwise synthesises the engine's placeholder of that
// name; any other path reads <content root>/<path>.wav (".wav" may be written or left out).
// Safe to call again.
void RegisterAudioClipLoader();

// Inverse-distance rolloff (a usual engine's "logarithmic" mode): 1 up to minDistance, then
// minDistance / distance, held at its maxDistance value beyond maxDistance.
float AudioRolloff(float distance, float minDistance, float maxDistance);

class AudioSubsystem;

class AudioSource final : public Component {
  QM_COMPONENT(AudioSource)

 public:
  Asset<AudioClip> clip;
  float volume = 1.0f;        // 0..1
  float pitch = 1.0f;         // playback speed; 0 holds the clip where it is
  bool loop = false;
  bool playOnAwake = true;    // plays `clip` whenever the source becomes enabled and active
  float spatialBlend = 0.0f;  // 0 = 2D (no position, no distance), 1 = fully 3D
  float minDistance = 1.0f;   // metres
  float maxDistance = 500.0f;
  bool mute = false;          // keeps playing (and timing) without being heard

  // Starts `clip` from its beginning (restarts it when already playing). Warns and does
  // nothing on a source that is not enabled and active; does nothing without a clip.
  void Play();
  // Stops the clip and every one-shot; time goes back to 0.
  void Stop();
  void Pause();
  void UnPause();
  // Plays `clip` once beside whatever the source plays, at volume x volumeScale; the source's
  // pitch, position and mute apply. Stop ends it too.
  void PlayOneShot(Asset<AudioClip> oneShot, float volumeScale = 1.0f);
  // The clip or a one-shot is playing and the source is not paused.
  bool isPlaying() const;
  // Seconds into the clip (0 when stopped).
  float time() const { return static_cast<float>(time_); }
  void SetTime(float seconds);

  // Plays the clip once at a point: a fully 3D source on a new object named
  // "One shot audio" that destroys itself when the clip has played. Null without a clip.
  static AudioSource* PlayClipAtPoint(Asset<AudioClip> clip, Vector3 position, float volume = 1.0f);

  void OnEnable() override;
  void OnDisable() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("clip", clip);
    v.Field("volume", volume);
    v.Field("pitch", pitch);
    v.Field("loop", loop);
    v.Field("playOnAwake", playOnAwake);
    v.Field("spatialBlend", spatialBlend);
    v.Field("minDistance", minDistance);
    v.Field("maxDistance", maxDistance);
    v.Field("mute", mute);
    v.Method("Play", &AudioSource::Play);
    v.Method("Stop", &AudioSource::Stop);
    v.Method("Pause", &AudioSource::Pause);
    v.Method("UnPause", &AudioSource::UnPause);
  }

 private:
  friend class AudioSubsystem;
  struct OneShot {
    std::shared_ptr<AudioClip> clip;
    float volumeScale;
    double time;
    std::uint32_t serial;
  };
  void Track();

  std::shared_ptr<AudioClip> playing_;  // the clip Play started; null when stopped
  bool paused_ = false;
  double time_ = 0;
  std::uint32_t serial_ = 0;  // changes on every restart or seek
  std::vector<OneShot> oneShots_;
  std::uint32_t nextShotSerial_ = 0;
  bool destroyWhenDone_ = false;
};

// The ears: put one on the rendering camera. With several enabled, the one enabled last
// hears; with none, the listener stands at the origin facing +z.
class AudioListener final : public Component {
  QM_COMPONENT(AudioListener)

 public:
  // Master volume (0..1) and pause of all sound (clips do not advance while paused).
  static inline float volume = 1.0f;
  static inline bool pause = false;

  void OnEnable() override;
  void OnDisable() override;

  template <class V>
  void Reflect(V&) {}
};

class AudioBackend;

// Advances play state at the start of each frame and mirrors it to the backend after
// LateUpdate (so a source played during Update sounds in the same frame, at the pose its
// object and the listener have after LateUpdate).
class AudioSubsystem final : public Subsystem {
 public:
  // The silent backend.
  AudioSubsystem();
  explicit AudioSubsystem(std::unique_ptr<AudioBackend> backend);
  ~AudioSubsystem() override;

  void BeginFrame() override;
  void LateFrame() override;

  AudioBackend& backend() { return *backend_; }
  // Sources with something playing or paused.
  std::size_t activeSourceCount() const { return tracked_.size(); }

 private:
  friend class AudioSource;
  struct Voice {
    std::uint32_t serial;
    std::uint32_t id;
  };
  struct Tracked {
    Ref<AudioSource> source;
    Voice main{0, 0};
    std::vector<Voice> shots;
  };
  void Track(AudioSource* s);
  void StopVoices(Tracked& t);

  std::unique_ptr<AudioBackend> backend_;
  std::vector<Tracked> tracked_;
  std::uint32_t nextVoice_ = 1;
  double lastUnscaled_ = 0;
  std::vector<Voice> scratch_;  // reused each frame: a steady frame allocates nothing
};

}  // namespace qm
