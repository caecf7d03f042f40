#pragma once
// The OpenAL Soft backend. Our left-handed frame becomes OpenAL's right-handed one by
// flipping z on every position and direction. Distance rolloff is computed by the engine
// (AudioRolloff) and handed over as gain, so OpenAL's own rolloff is off.

#include <memory>
#include <string>

#include "platform/audio/audio_backend.h"

namespace qm {

class OpenALBackend final : public AudioBackend {
 public:
  // The default output device; null with `error` set when it cannot be opened.
  static std::unique_ptr<OpenALBackend> OpenDevice(std::string* error = nullptr);
  // No device at all: renders on request into memory (ALC_SOFT_loopback), stereo float at
  // `frequency` Hz. Deterministic; for tests and headless captures.
  static std::unique_ptr<OpenALBackend> OpenLoopback(int frequency = 48000, std::string* error = nullptr);
  ~OpenALBackend() override;

  const char* name() const override;
  void SetListener(const ListenerPose& pose) override;
  void Start(VoiceId id, const std::shared_ptr<AudioClip>& clip, float offset, const VoiceParams& p) override;
  void Update(VoiceId id, const VoiceParams& p) override;
  void Stop(VoiceId id) override;

  // Loopback only: mixes the next `frames` frames into `stereo` (2 x frames floats).
  bool Render(float* stereo, int frames);
  // OpenAL sources in use.
  int activeVoices() const;

  struct Impl;

 private:
  explicit OpenALBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qm
