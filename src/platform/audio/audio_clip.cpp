/*
 * Turns WAV bytes into AudioClip objects and registers the loader that finds them by asset path.
 * The loader maps a path to a file or a generated sound, LoadWavFile reads the file whole, and
 * FromWav walks its chunks and converts the samples to floats through DecodeSample. Failures
 * travel back as a null clip with a message in error, to which LoadWavFile adds the path. The
 * constructor gives each clip its id from a counter shared by the whole process.
 */
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/audio/audio.h"

namespace qm {

namespace {

// Atomic, so clips built on different threads still get different ids; the first is 1.
std::atomic<std::uint64_t> g_nextClipId{1};

// Assembles little-endian bytes one at a time, so p needs no alignment and the byte order of the
// host does not matter.
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t U16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
bool Tag(const std::uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Relies on FromWav having accepted format and bits: a float that is not 32 bits is read as 64,
// and PCM that is not 8, 16 or 24 bits as 32. Integers are divided by half their range, so 16-bit
// -32768 gives -1 and 32767 gives just under 1.
float DecodeSample(const std::uint8_t* p, std::uint16_t format, std::uint16_t bits) {
  if (format == kFormatFloat) {
    if (bits == 32) {
      float f;
      std::uint32_t u = U32(p);
      std::memcpy(&f, &u, 4);
      return f;
    }
    std::uint64_t u = static_cast<std::uint64_t>(U32(p)) | (static_cast<std::uint64_t>(U32(p + 4)) << 32);
    double d;
    std::memcpy(&d, &u, 8);
    return static_cast<float>(d);
  }
  switch (bits) {
    case 8: return (static_cast<float>(p[0]) - 128.0f) / 128.0f;  // 8-bit WAV is unsigned
    case 16: return static_cast<float>(static_cast<std::int16_t>(U16(p))) / 32768.0f;
    case 24: {
      // The bytes go into the top of the word so that the shift back down copies the sign: bytes
      // 00 00 80 become 0x80000000, then -8388608, which is -1 after the division.
      std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 |
                                                 static_cast<std::uint32_t>(p[1]) << 16 |
                                                 static_cast<std::uint32_t>(p[2]) << 24) >> 8;
      return static_cast<float>(v) / 8388608.0f;
    }
    default: return static_cast<float>(static_cast<std::int32_t>(U32(p))) / 2147483648.0f;
  }
}

}  // namespace

// Channels and frequency are raised to at least 1 because frames() and length() divide by them.
AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> samples)
    : name_(std::move(name)),
      channels_(channels < 1 ? 1 : channels),
      frequency_(frequency < 1 ? 1 : frequency),
      samples_(std::move(samples)),
      id_(g_nextClipId.fetch_add(1)) {}

std::shared_ptr<AudioClip> AudioClip::FromWav(std::string name, const std::uint8_t* data, std::size_t size,
                                              std::string& error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<AudioClip> {
    error = "WAV '" + name + "': " + why;
    return nullptr;
  };
  if (!data || size < 4 || !Tag(data, "RIFF")) return fail("not a RIFF file");
  if (size < 12) return fail("truncated (no RIFF header)");
  if (!Tag(data + 8, "WAVE")) return fail("RIFF file is not WAVE");

  bool haveFmt = false;
  std::uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
  std::uint32_t rate = 0;
  std::size_t pos = 12;
  while (pos < size) {
    if (size - pos < 8) return fail("truncated (partial chunk header)");
    const std::uint8_t* chunk = data + pos;
    std::size_t chunkSize = U32(chunk + 4);
    // Compared by subtraction, which cannot wrap since at least 8 bytes are known to remain;
    // adding a huge chunkSize to pos could wrap where size_t has 32 bits.
    if (chunkSize > size - pos - 8) {
      return fail(std::string("truncated (the '") + std::string(reinterpret_cast<const char*>(chunk), 4) +
                  "' chunk runs past the end of the file)");
    }
    const std::uint8_t* body = chunk + 8;
    if (Tag(chunk, "fmt ")) {
      if (chunkSize < 16) return fail("fmt chunk too short");
      format = U16(body);
      channels = U16(body + 2);
      rate = U32(body + 4);
      blockAlign = U16(body + 12);
      bits = U16(body + 14);
      if (format == kFormatExtensible) {
        if (chunkSize < 40) return fail("extensible fmt chunk too short");
        format = U16(body + 24);  // first two bytes of the sub-format GUID
      }
      haveFmt = true;
    } else if (Tag(chunk, "data")) {
      if (!haveFmt) return fail("data chunk before fmt chunk");
      bool pcm = format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
      bool flt = format == kFormatFloat && (bits == 32 || bits == 64);
      if (!pcm && !flt)
        return fail("unsupported sample format " + std::to_string(format) + " with " + std::to_string(bits) + " bits");
      if (channels < 1 || channels > 8) return fail("unsupported channel count " + std::to_string(channels));
      if (rate < 1 || rate > 384000) return fail("unsupported sample rate " + std::to_string(rate));
      std::size_t bytes = bits / 8u;
      // A match also proves that blockAlign is not zero before the division below. Six channels of
      // 16 bits need 12.
      if (blockAlign != channels * bytes) return fail("block align does not match channels and bits");
      std::size_t frames = chunkSize / blockAlign;  // a trailing partial frame is dropped
      // For 10 bytes of stereo 16-bit data, blockAlign is 4, so 2 frames or 4 samples are read and
      // the last 2 bytes ignored.
      std::vector<float> samples(frames * channels);
      for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = DecodeSample(body + i * bytes, format, bits);
      error.clear();
      return std::make_shared<AudioClip>(std::move(name), channels, static_cast<int>(rate), std::move(samples));
    }
    // Other chunks are skipped here. A final odd chunk without its pad byte leaves pos one past
    // size, which ends the loop as well.
    pos += 8 + chunkSize + (chunkSize & 1u);  // chunks are padded to even sizes
  }
  return fail(haveFmt ? "no data chunk" : "no fmt chunk");
}

std::shared_ptr<AudioClip> AudioClip::LoadWavFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open WAV file '" + path + "'";
    return nullptr;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string name = path;
  if (auto slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0) name.resize(name.size() - 4);
  auto clip = FromWav(name, bytes.data(), bytes.size(), error);
  if (!clip) error += " (" + path + ")";
  return clip;
}

void RegisterAudioClipLoader() {
  Assets::RegisterLoader<AudioClip>(
      "audio clip", [](const std::string& path, std::string& error) -> std::shared_ptr<AudioClip> {
        constexpr std::string_view kGenerated = "generated/";
        if (path.compare(0, kGenerated.size(), kGenerated) == 0) {
          // "generated/<name>": the content file audio/<name>.wav when there is one (the game's
          // sounds), else the engine's synthesised placeholder of that name.
          const std::string name = path.substr(kGenerated.size());
          const std::string file = Assets::ContentRoot() + "/audio/" + name + ".wav";
          // A content file that opens but does not decode returns its error; the placeholder is
          // used only when the file cannot be opened.
          if (std::ifstream(file, std::ios::binary).good()) return AudioClip::LoadWavFile(file, error);
          auto clip = AudioClip::Generate(name);
          if (!clip) error = "no generated sound named '" + name + "'";
          return clip;
        }
        std::string file = Assets::ContentRoot() + "/" + path;
        if (file.size() < 4 || file.compare(file.size() - 4, 4, ".wav") != 0) file += ".wav";
        return AudioClip::LoadWavFile(file, error);
      });
}

}  // namespace qm
