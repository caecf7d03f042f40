// WAV decoding, the clip asset loader and the synthesised sounds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/register_types.h"
#include "platform/audio/audio.h"
#include "platform/core/reflect.h"
#include "test_folder.h"

namespace qm {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low byte first, as WAV requires, and drops everything above 16 bits.
void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutTag(Bytes& b, const char* t) {
  // Reads four characters in any case, so a shorter tag must be padded with spaces, as in "fmt ".
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t[i]));
}
void PutChunk(Bytes& b, const char* tag, const Bytes& body) {
  PutTag(b, tag);
  // The size field leaves out the padding byte. An odd body gets a zero after it so that the next
  // chunk begins at an even offset.
  Put32(b, static_cast<std::uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() & 1) b.push_back(0);
}

// The defaults describe a valid header for mono 16-bit PCM, so a case names just the fields it
// changes. Designated initialisers must follow the order of declaration, which ties the cases
// below to the order of these fields.
struct WavLayout {
  std::uint16_t format = 1;
  std::uint16_t channels = 1;
  std::uint32_t rate = 8000;
  std::uint16_t bits = 16;
  int blockAlign = -1;  // -1: the right value
  bool extensible = false;
  bool fmt = true;
  bool data = true;
  Bytes samples;
  Bytes before;  // chunk(s) placed before fmt
};

Bytes Build(const WavLayout& s) {
  Bytes body;
  PutTag(body, "WAVE");
  body.insert(body.end(), s.before.begin(), s.before.end());
  if (s.fmt) {
    Bytes fmt;
    // Bytes per frame, for example 2 for mono 16-bit and 3 for mono 24-bit. A case can force
    // another value to build a faulty header.
    std::uint16_t align = s.blockAlign >= 0 ? static_cast<std::uint16_t>(s.blockAlign)
                                            : static_cast<std::uint16_t>(s.channels * s.bits / 8);
    // 0xFFFE marks an extensible header. The real format code then moves into the sub-format
    // further down.
    Put16(fmt, s.extensible ? 0xFFFE : s.format);
    Put16(fmt, s.channels);
    Put32(fmt, s.rate);
    Put32(fmt, s.rate * align);
    Put16(fmt, align);
    Put16(fmt, s.bits);
    if (s.extensible) {
      // Size of the extension that follows: 2 bytes of valid bits, 4 of channel mask and 16 of
      // GUID.
      Put16(fmt, 22);
      Put16(fmt, s.bits);
      Put32(fmt, 0);
      Put16(fmt, s.format);  // sub-format GUID, its first two bytes carry the format
      for (int i = 0; i < 14; ++i) fmt.push_back(0);
    }
    PutChunk(body, "fmt ", fmt);
  }
  if (s.data) PutChunk(body, "data", s.samples);
  Bytes out;
  PutTag(out, "RIFF");
  // The RIFF size counts from the WAVE tag on, without the eight bytes of the RIFF tag and this
  // field.
  Put32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes Pcm16(std::initializer_list<int> v) {
  Bytes b;
  // Going through int16 first gives negative values their two's complement bits, so -32768 is
  // stored as 0x8000.
  for (int x : v) Put16(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(x)));
  return b;
}

std::shared_ptr<AudioClip> Decode(const Bytes& b, std::string& error) {
  // An empty vector arrives as size 0 and possibly a null pointer, which the "empty" case below
  // exercises.
  return AudioClip::FromWav("test", b.data(), b.size(), error);
}

TEST(Wav, DecodesEverySupportedSampleFormat) {
  struct Case {
    const char* name;
    WavLayout layout;
    std::vector<float> expected;
  };
  float half = 0.5f;
  Bytes f32(8);
  float fv[2] = {half, -0.25f};
  std::memcpy(f32.data(), fv, 8);
  // Integer samples are divided by half their range. 8-bit data is unsigned around 128, so 255
  // gives 127/128 and 0 gives -1. In 24 bits the bytes 00 00 40 are 0x400000, half of 0x800000, so
  // 0.5, and 00 00 80 is -1.
  const Case cases[] = {
      {"8-bit unsigned", {.bits = 8, .samples = {128, 255, 0}}, {0.0f, 127.0f / 128, -1.0f}},
      {"16-bit", {.samples = Pcm16({0, 16384, -32768})}, {0.0f, 0.5f, -1.0f}},
      {"24-bit", {.bits = 24, .samples = {0x00, 0x00, 0x40, 0x00, 0x00, 0x80}}, {0.5f, -1.0f}},
      {"32-bit integer", {.bits = 32, .samples = {0, 0, 0, 0x40, 0, 0, 0, 0xC0}}, {0.5f, -0.5f}},
      {"32-bit float", {.format = 3, .bits = 32, .samples = f32}, {0.5f, -0.25f}},
      {"extensible 16-bit", {.extensible = true, .samples = Pcm16({-16384})}, {-0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto clip = Decode(Build(c.layout), error);
    ASSERT_NE(clip, nullptr) << error;
    // Stops the test on a wrong count, because the loop below indexes both lists.
    ASSERT_EQ(clip->samples().size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_FLOAT_EQ(clip->samples()[i], c.expected[i]) << i;
  }
}

TEST(Wav, StereoClipHasFramesLengthAndSkipsOddSizedChunks) {
  WavLayout s;
  s.channels = 2;
  s.rate = 4;
  s.samples = Pcm16({100, -100, 200, -200, 300, -300, 400, -400, 500, -500, 600, -600});
  Bytes list;
  // The decoder must step over the padding byte as well, or it would look for the fmt chunk one
  // byte too early.
  PutChunk(list, "LIST", Bytes{1, 2, 3});  // odd size: padded with one byte
  s.before = list;
  s.samples.push_back(7);  // a trailing partial frame is dropped
  std::string error;
  auto clip = Decode(Build(s), error);
  ASSERT_NE(clip, nullptr) << error;
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->frequency(), 4);
  // Twelve values in two channels are 6 frames, and at 4 frames per second they last 1.5 s.
  EXPECT_EQ(clip->frames(), 6);
  EXPECT_FLOAT_EQ(clip->length(), 1.5f);
  // Samples are interleaved, so index 3 is the second channel of the second frame.
  EXPECT_FLOAT_EQ(clip->samples()[3], -200.0f / 32768);
}

TEST(Wav, RejectsBrokenFilesWithAReason) {
  Bytes good = Build({.samples = Pcm16({1, 2, 3, 4})});
  // The data chunk still announces its full 8 bytes, of which only 5 are left.
  Bytes truncatedData(good.begin(), good.end() - 3);
  // Ten bytes end in the middle of the WAVE tag.
  Bytes truncatedHeader(good.begin(), good.begin() + 10);
  // Twelve bytes of RIFF header plus four hold the first chunk's tag but not its size.
  Bytes partialChunkHeader(good.begin(), good.begin() + 16);
  Bytes notRiff = good;
  notRiff[0] = 'X';
  Bytes notWave = good;
  notWave[8] = 'A';
  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
  };
  // Each reason is a part of the expected message. The 12-bit row gives its block align itself,
  // because channels x bits / 8 would round down to 1. The compressed row is refused for its
  // format code.
  const Case cases[] = {
      {"empty", {}, "not a RIFF file"},
      {"not RIFF", notRiff, "not a RIFF file"},
      {"RIFF but not WAVE", notWave, "not WAVE"},
      {"cut inside the RIFF header", truncatedHeader, "truncated"},
      {"cut inside a chunk header", partialChunkHeader, "truncated"},
      {"cut inside the data", truncatedData, "truncated"},
      {"no fmt", Build({.fmt = false, .samples = Pcm16({1})}), "data chunk before fmt"},
      {"no data", Build({.data = false}), "no data chunk"},
      {"nothing after WAVE", Build({.fmt = false, .data = false}), "no fmt chunk"},
      {"compressed", Build({.format = 2, .bits = 4, .samples = {1, 2}}), "unsupported sample format"},
      {"12-bit", Build({.bits = 12, .blockAlign = 2, .samples = {1, 2}}), "unsupported sample format"},
      {"no channels", Build({.channels = 0, .samples = {1, 2}}), "channel count"},
      {"zero rate", Build({.rate = 0, .samples = {1, 2}}), "sample rate"},
      {"wrong block align", Build({.blockAlign = 4, .samples = {1, 2}}), "block align"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(Decode(c.bytes, error), nullptr);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

class ClipAssets : public ::testing::Test {
 protected:
  ClipAssets() {
    // The registry has to know the audio types before the tests can load clips by path.
    RegisterAudioTypes();
    saved_ = Assets::ContentRoot();
    dir_ = folder_.path();
    std::filesystem::create_directories(dir_ / "audio");
    // Four samples at 100 Hz last 0.04 s; both numbers are checked after loading.
    Bytes wav = Build({.rate = 100, .samples = Pcm16({0, 1000, 2000, 3000})});
    // Binary mode keeps the bytes from being translated on platforms that rewrite line ends. The
    // temporary stream closes at the end of the statement, so the file is complete before a load.
    std::ofstream(dir_ / "audio" / "beep.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    std::ofstream(dir_ / "audio" / "junk.wav") << "hello";
    Assets::SetContentRoot(dir_.string());
  }
  ~ClipAssets() override {
    // The root is put back before the folder it pointed to is deleted.
    Assets::SetContentRoot(saved_);
    std::filesystem::remove_all(dir_);
  }
  std::string saved_;
  test::OwnFolder folder_{"qm-audio-assets"};
  std::filesystem::path dir_;
};

TEST_F(ClipAssets, LoadsWavFilesAndGeneratedSoundsByPath) {
  std::string error;
  Asset<AudioClip> beep = Assets::Load<AudioClip>("audio/beep", &error);
  ASSERT_TRUE(beep) << error;
  EXPECT_EQ(beep->name(), "beep");
  EXPECT_FLOAT_EQ(beep->length(), 0.04f);
  // The .wav suffix is optional: the same file is found with and without it.
  EXPECT_EQ(Assets::Load<AudioClip>("audio/beep.wav", &error).get()->frames(), 4);

  Asset<AudioClip> alarm = Assets::Load<AudioClip>("generated/alarm", &error);
  ASSERT_TRUE(alarm) << error;
  EXPECT_EQ(alarm->name(), "alarm");
  // A content file of the name wins over synthesis.
  Asset<AudioClip> named = Assets::Load<AudioClip>("generated/beep", &error);
  ASSERT_TRUE(named) << error;
  // Four frames are those of audio/beep.wav. The generated/ prefix therefore still looks for a
  // file of that name in the audio folder and falls back on synthesis when there is none, as for
  // alarm above.
  EXPECT_EQ(named->frames(), 4);

  struct Bad {
    const char* path;
    const char* reason;
  };
  for (Bad b : {Bad{"audio/missing", "cannot open"}, Bad{"audio/junk", "not a RIFF file"},
                Bad{"generated/tuba", "no generated sound named 'tuba'"}}) {
    SCOPED_TRACE(b.path);
    EXPECT_FALSE(Assets::Load<AudioClip>(b.path, &error));
    EXPECT_NE(error.find(b.reason), std::string::npos) << error;
  }
}

TEST(GeneratedClips, EveryNameGivesAPlausibleRepeatableSound) {
  const std::vector<std::string> loops = {"alarm", "ambient"};
  // Pins the number of names, so a new sound fails here until this test is looked at again. If the
  // new sound loops, it must also join the list above.
  ASSERT_EQ(AudioClip::GeneratedNames().size(), 4u);
  for (const std::string& name : AudioClip::GeneratedNames()) {
    SCOPED_TRACE(name);
    auto a = AudioClip::Generate(name);
    auto b = AudioClip::Generate(name);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->samples(), b->samples());  // deterministic
    EXPECT_EQ(a->channels(), 1);
    EXPECT_GT(a->length(), 0.02f);
    EXPECT_LT(a->length(), 5.0f);
    double energy = 0;
    for (float v : a->samples()) {
      ASSERT_TRUE(std::isfinite(v));
      // Asserting here ends the test at the first bad sample and avoids thousands of messages.
      ASSERT_LE(std::fabs(v), 1.0f);
      energy += static_cast<double>(v) * v;
    }
    // The root mean square must be clearly above zero, which rules out a clip that is silent or
    // nearly so.
    EXPECT_GT(std::sqrt(energy / static_cast<double>(a->samples().size())), 0.02);
    if (std::find(loops.begin(), loops.end(), name) != loops.end()) {
      // A loop's end joins its start without a click: no bigger a step than inside the clip.
      const auto& v = a->samples();
      // Finds the largest step between neighbouring samples. The jump from the last sample back to
      // the first may not exceed it.
      float steepest = 0;
      for (std::size_t i = 1; i < v.size(); ++i) steepest = std::max(steepest, std::fabs(v[i] - v[i - 1]));
      EXPECT_LE(std::fabs(v.back() - v.front()), steepest);
    } else {
      EXPECT_LT(std::fabs(a->samples().back()), 0.05f);  // one-shots fade out
    }
  }
  EXPECT_EQ(AudioClip::Generate("tuba"), nullptr);
}

TEST(GameSounds, AreContentFilesUnderTheirGeneratedNamesAndTheLoopsJoinCleanly) {
  RegisterAudioTypes();
  const std::string saved = Assets::ContentRoot();
  // Uses the game's real content folder, so this test checks the shipped sound files themselves.
  Assets::SetContentRoot(QM_CONTENT_DIR);
  for (const char* name : {"engine", "horn", "skid"}) {
    SCOPED_TRACE(name);
    // Null shows that synthesis does not know the name, so the load below can only succeed from a
    // file.
    EXPECT_EQ(AudioClip::Generate(name), nullptr) << "the game's sounds are not made by the engine";
    std::string error;
    Asset<AudioClip> clip = Assets::Load<AudioClip>(std::string("generated/") + name, &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->frequency(), 22050);
    EXPECT_GT(clip->length(), 0.3f);
    const auto& v = clip->samples();
    // The engine and the skid are loops and must join end to start, while the horn ends and has to
    // fade out.
    if (std::string(name) == "engine" || std::string(name) == "skid") {
      float steepest = 0;
      for (std::size_t i = 1; i < v.size(); ++i) steepest = std::max(steepest, std::fabs(v[i] - v[i - 1]));
      EXPECT_LE(std::fabs(v.back() - v.front()), steepest);
    } else {
      EXPECT_LT(std::fabs(v.back()), 0.05f);
    }
  }
  Assets::SetContentRoot(saved);
}

}  // namespace
}  // namespace qm
