/*
 * Renders voices through OpenAL, on the default device or into memory through a loopback device.
 * An opener creates the device and Impl::MakeContext makes the context current, which the al calls
 * in the other methods depend on. Start ties a voice id to an OpenAL source with a cached buffer,
 * Update writes new parameters to it, and Stop returns the source to a pool for a later Start. Ids
 * without a source, such as a voice dropped for lack of one, are ignored by Update and Stop.
 */
#include "platform/audio/openal_backend.h"

#include <AL/al.h>
#include <AL/alc.h>
// The loopback device (rendering into memory for tests) is OpenAL Soft's extension; the
// browser's OpenAL plays to the page's audio context only and has neither it nor its header.
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#define QM_AL_LOOPBACK 1
#else
#define QM_AL_LOOPBACK 0
using LPALCRENDERSAMPLESSOFT = void (*)(ALCdevice*, ALCvoid*, ALCsizei);
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/core/log.h"

namespace qm {

namespace {

// Copies the pointer's bytes because a cast from void* to a function pointer is only conditionally
// supported in C++. A missing function comes back as null, which OpenLoopback checks.
template <class Fn>
Fn Proc(ALCdevice* device, const char* name) {
  void* p = alcGetProcAddress(device, name);
  Fn fn = nullptr;
  static_assert(sizeof(fn) == sizeof(p));
  std::memcpy(&fn, &p, sizeof(fn));
  return fn;
}

// Right-handed OpenAL frame from our left-handed one.
void ToAL(Vector3 v, ALfloat out[3]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = -v.z;
}

// The clamp keeps values beyond 1 from overflowing 16 bits. The scale is symmetric: 1 gives 32767,
// -1 gives -32767, and 0.5 rounds up to 16384.
std::int16_t ToPcm16(float v) {
  v = std::clamp(v, -1.0f, 1.0f);
  return static_cast<std::int16_t>(std::lround(v * 32767.0f));
}

}  // namespace

// Owns the device, the context and the OpenAL names made in it. Between calls a source is either
// in voices or in freeSources, so the destructor frees it once.
struct OpenALBackend::Impl {
  struct Voice {
    ALuint source = 0;
    bool paused = false;
  };

  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  LPALCRENDERSAMPLESSOFT render = nullptr;
  std::unordered_map<std::uint64_t, ALuint> buffers;  // by AudioClip::id
  std::unordered_map<VoiceId, Voice> voices;
  std::vector<ALuint> freeSources;
  bool warnedNoSource = false;

  // Runs also on a half-opened Impl when an opener fails, hence the null tests. Sources go before
  // buffers, since OpenAL refuses to delete a buffer still attached to a source, and the context
  // goes before its device.
  ~Impl() {
    if (context) {
      alcMakeContextCurrent(context);
      for (auto& [id, v] : voices) {
        alSourceStop(v.source);
        alDeleteSources(1, &v.source);
      }
      if (!freeSources.empty()) alDeleteSources(static_cast<ALsizei>(freeSources.size()), freeSources.data());
      for (auto& [id, b] : buffers) alDeleteBuffers(1, &b);
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context);
    }
    if (device) alcCloseDevice(device);
  }

  bool MakeContext(const ALCint* attrs, std::string* error) {
    context = alcCreateContext(device, attrs);
    if (!context || !alcMakeContextCurrent(context)) {
      if (error) *error = "OpenAL context could not be created";
      return false;
    }
    // Rolloff is the engine's (AudioRolloff, passed as gain); positions only pan.
    alDistanceModel(AL_NONE);
    return true;
  }

  // Converts a clip on its first use and reuses the result for later voices. Keying on the id
  // rather than the address means a new clip at a freed address cannot pick up old sound.
  ALuint Buffer(const AudioClip& clip) {
    if (auto it = buffers.find(clip.id()); it != buffers.end()) return it->second;
    const int ch = clip.channels();
    const auto frames = static_cast<std::size_t>(clip.frames());
    const auto& s = clip.samples();
    // Mono and stereo go as they are; more channels are folded to mono.
    const int outCh = ch == 2 ? 2 : 1;
    std::vector<std::int16_t> pcm(frames * static_cast<std::size_t>(outCh));
    for (std::size_t f = 0; f < frames; ++f) {
      if (ch <= 2) {
        for (int c = 0; c < outCh; ++c) pcm[f * outCh + c] = ToPcm16(s[f * ch + c]);
      } else {
        float sum = 0;
        for (int c = 0; c < ch; ++c) sum += s[f * ch + static_cast<std::size_t>(c)];
        pcm[f] = ToPcm16(sum / static_cast<float>(ch));
      }
    }
    ALuint b = 0;
    alGenBuffers(1, &b);
    alBufferData(b, outCh == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)), clip.frequency());
    buffers[clip.id()] = b;
    return b;
  }

  ALuint TakeSource() {
    if (!freeSources.empty()) {
      ALuint s = freeSources.back();
      freeSources.pop_back();
      return s;
    }
    // Clears an error left by an earlier call, which would otherwise be taken for a failure of
    // alGenSources.
    alGetError();
    ALuint s = 0;
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR) {
      if (!warnedNoSource) Log::Warning("OpenAL: out of sources; further sounds are dropped");
      warnedNoSource = true;
      return 0;
    }
    return s;
  }

  // Sets gain, pitch, looping and position together, since a pooled source still holds those of
  // its last voice. A 2D voice is placed at the origin relative to the listener, so it stays
  // centred wherever the listener goes.
  static void Apply(ALuint src, const VoiceParams& p) {
    alSourcef(src, AL_GAIN, std::max(p.gain, 0.0f));
    alSourcef(src, AL_PITCH, std::clamp(p.pitch, 0.01f, 100.0f));
    alSourcei(src, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
    ALfloat pos[3] = {0, 0, 0};
    if (p.spatial) ToAL(p.position, pos);
    alSourcei(src, AL_SOURCE_RELATIVE, p.spatial ? AL_FALSE : AL_TRUE);
    alSourcefv(src, AL_POSITION, pos);
  }
};

OpenALBackend::OpenALBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OpenALBackend::~OpenALBackend() = default;

std::unique_ptr<OpenALBackend> OpenALBackend::OpenDevice(std::string* error) {
  auto impl = std::make_unique<Impl>();
  impl->device = alcOpenDevice(nullptr);
  if (!impl->device) {
    if (error) *error = "no sound device could be opened";
    return nullptr;
  }
  if (!impl->MakeContext(nullptr, error)) return nullptr;
  return std::unique_ptr<OpenALBackend>(new OpenALBackend(std::move(impl)));
}

std::unique_ptr<OpenALBackend> OpenALBackend::OpenLoopback(int frequency, std::string* error) {
#if !QM_AL_LOOPBACK
  (void)frequency;
  if (error) *error = "this OpenAL has no loopback device";
  return nullptr;
#else
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    if (error) *error = "OpenAL has no ALC_SOFT_loopback extension";
    return nullptr;
  }
  auto open = Proc<LPALCLOOPBACKOPENDEVICESOFT>(nullptr, "alcLoopbackOpenDeviceSOFT");
  auto supported = Proc<LPALCISRENDERFORMATSUPPORTEDSOFT>(nullptr, "alcIsRenderFormatSupportedSOFT");
  auto render = Proc<LPALCRENDERSAMPLESSOFT>(nullptr, "alcRenderSamplesSOFT");
  if (!open || !supported || !render) {
    if (error) *error = "OpenAL loopback functions are missing";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->device = open(nullptr);
  if (!impl->device) {
    if (error) *error = "OpenAL loopback device could not be opened";
    return nullptr;
  }
  if (!supported(impl->device, frequency, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
    if (error) *error = "OpenAL loopback does not render stereo float at " + std::to_string(frequency) + " Hz";
    return nullptr;
  }
  // Key and value pairs ended by a 0. HRTF is turned off so that the output is plain panned
  // stereo.
  const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                          ALC_FREQUENCY, frequency, ALC_HRTF_SOFT, ALC_FALSE, 0};
  if (!impl->MakeContext(attrs, error)) return nullptr;
  impl->render = render;
  return std::unique_ptr<OpenALBackend>(new OpenALBackend(std::move(impl)));
#endif
}

const char* OpenALBackend::name() const { return impl_->render ? "openal-loopback" : "openal"; }

void OpenALBackend::SetListener(const ListenerPose& pose) {
  ALfloat pos[3];
  ToAL(pose.position, pos);
  ALfloat fwd[3], up[3];
  ToAL(pose.forward, fwd);
  ToAL(pose.up, up);
  const ALfloat orientation[6] = {fwd[0], fwd[1], fwd[2], up[0], up[1], up[2]};
  alListenerfv(AL_POSITION, pos);
  alListenerfv(AL_ORIENTATION, orientation);
  alListenerf(AL_GAIN, pose.gain);
}

void OpenALBackend::Start(VoiceId id, const std::shared_ptr<AudioClip>& clip, float offset, const VoiceParams& p) {
  // An id still in use gives up its source first; overwriting its entry would lose the source.
  Stop(id);
  if (!clip || clip->frames() == 0) return;
  ALuint src = impl_->TakeSource();
  if (!src) return;
  alSourcei(src, AL_BUFFER, static_cast<ALint>(impl_->Buffer(*clip)));
  Impl::Apply(src, p);
  // The offset needs the buffer attached above and takes effect at alSourcePlay.
  alSourcef(src, AL_SEC_OFFSET, offset);
  alSourcePlay(src);
  // Played and then paused, because Update resumes only a source in the AL_PAUSED state, which one
  // that never played is not in.
  if (p.paused) alSourcePause(src);
  impl_->voices[id] = {src, p.paused};
}

void OpenALBackend::Update(VoiceId id, const VoiceParams& p) {
  auto it = impl_->voices.find(id);
  if (it == impl_->voices.end()) return;
  Impl::Voice& v = it->second;
  Impl::Apply(v.source, p);
  if (p.paused != v.paused) {
    ALint state = 0;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    if (p.paused && state == AL_PLAYING) alSourcePause(v.source);
    // Only a paused source resumes: one that already ran out must not start over.
    if (!p.paused && state == AL_PAUSED) alSourcePlay(v.source);
    v.paused = p.paused;
  }
}

void OpenALBackend::Stop(VoiceId id) {
  auto it = impl_->voices.find(id);
  if (it == impl_->voices.end()) return;
  ALuint src = it->second.source;
  alSourceStop(src);
  // Detached so the idle source holds no buffer; OpenAL allows this only once the source has
  // stopped.
  alSourcei(src, AL_BUFFER, 0);
  impl_->freeSources.push_back(src);
  impl_->voices.erase(it);
}

// The caller provides room for 2 x frames floats, left and right interleaved. Returns false on a
// backend from OpenDevice, where render is null.
bool OpenALBackend::Render(float* stereo, int frames) {
  if (!impl_->render || !stereo || frames <= 0) return false;
  impl_->render(impl_->device, stereo, frames);
  return true;
}

int OpenALBackend::activeVoices() const { return static_cast<int>(impl_->voices.size()); }

std::unique_ptr<AudioBackend> CreateDeviceAudioBackend() {
  std::string error;
  if (auto al = OpenALBackend::OpenDevice(&error)) return al;
  Log::Info("Sound is silent: " + error);
  return std::make_unique<SilentAudioBackend>();
}

}  // namespace qm
