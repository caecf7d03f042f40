// Recorded attempts as bytes: what goes in comes out bit for bit, a file this build cannot run
// is refused with a plain reason, and a minute of play stays small.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "platform/core/time.h"
#include "vehicle/replay_tape.h"

namespace Quillmoor::Replay {
namespace {

constexpr std::uint16_t kPhysics = 7;

// An attempt with every kind of frame record: long runs, changes of each field, presses inside
// a run, a frame of another length, values whose bits matter (negative zero, the smallest step).
Tape Sample() {
  Tape t;
  t.physicsVersion = kPhysics;
  t.seed = 42;
  t.randomState = 0x0123456789abcdefull;
  t.level = 11;
  t.car = 3;
  t.character = 2;
  t.controlType = 3;
  t.frameDt = 0.02;
  for (int i = 0; i < 400; ++i) {
    FrameInput f;
    f.throttle = i < 100 ? 0.0f : (i < 300 ? 1.0f : -1.0f);
    f.steer = i % 50 < 10 ? static_cast<float>(i % 50) * 0.06f : 0.0f;
    f.handBrake = i >= 380;
    f.cameraPress = i == 150 || i == 151;
    f.getOutPress = i == 200;
    if (i == 250) f.dt = 0.0166;
    if (i == 300) f.dt = 69 * qm::kFrameQuantum;  // a real-clock frame
    t.frames.push_back(f);
  }
  t.frames[260].steer = -0.0f;
  t.frames[261].steer = std::nextafter(0.0f, 1.0f);
  // On foot for a while: walking, turning, a finger on the look stick, running.
  for (int i = 320; i < 360; ++i) {
    FootInput& o = t.frames[i].foot;
    o.moveZ = i < 340 ? 1.0f : 0.5f;
    o.turn = static_cast<float>(i - 330) * 0.37f;
    o.tilt = i == 325 ? -0.0f : 0.25f;
    o.run = i >= 350;
    o.stickX = -0.75f;
    o.lookHeld = i % 7 == 0;
    o.lookPitch = 12.5f;
    o.lookYaw = 359.99f;
  }
  for (std::uint32_t i = 0; i < 400; i += kCheckpointEvery) t.checkpoints.push_back({i, static_cast<std::uint16_t>(i * 2654435761u), 1.5f, 0.25f, -3.0f, 90.0f});
  t.outcome = {true, true, 2, 1650, 1, 399, 0xfeedfacecafebeefull};
  return t;
}

bool Bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

bool BitEqual(const FootInput& a, const FootInput& b) {
  return Bits(a.moveX, b.moveX) && Bits(a.moveZ, b.moveZ) && Bits(a.turn, b.turn) && Bits(a.tilt, b.tilt) && a.run == b.run &&
         Bits(a.stickX, b.stickX) && Bits(a.stickZ, b.stickZ) && a.lookHeld == b.lookHeld && Bits(a.lookPitch, b.lookPitch) &&
         Bits(a.lookYaw, b.lookYaw);
}

bool BitEqual(const FrameInput& a, const FrameInput& b) {
  return std::bit_cast<std::uint64_t>(a.dt) == std::bit_cast<std::uint64_t>(b.dt) &&
         std::bit_cast<std::uint32_t>(a.throttle) == std::bit_cast<std::uint32_t>(b.throttle) &&
         std::bit_cast<std::uint32_t>(a.steer) == std::bit_cast<std::uint32_t>(b.steer) && a.handBrake == b.handBrake &&
         a.cameraPress == b.cameraPress && a.getOutPress == b.getOutPress &&
         BitEqual(a.foot, b.foot);
}

TEST(ReplayTape, EveryFieldSurvivesEncoding) {
  const Tape in = Sample();
  const DecodeResult r = Decode(Encode(in), kPhysics);
  ASSERT_EQ(r.status, DecodeStatus::Ok) << r.message;
  const Tape& out = r.tape;
  EXPECT_EQ(out.seed, in.seed);
  EXPECT_EQ(out.randomState, in.randomState);
  EXPECT_EQ(out.mode, in.mode);
  EXPECT_EQ(out.level, in.level);
  EXPECT_EQ(out.car, in.car);
  EXPECT_EQ(out.character, in.character);
  EXPECT_EQ(out.controlType, in.controlType);
  EXPECT_EQ(out.frameDt, in.frameDt);
  ASSERT_EQ(out.frames.size(), in.frames.size());
  for (std::size_t i = 0; i < in.frames.size(); ++i) ASSERT_TRUE(BitEqual(out.frames[i], in.frames[i])) << "frame " << i;
  EXPECT_EQ(out.checkpoints, in.checkpoints);
  EXPECT_EQ(out.outcome, in.outcome);
}

TEST(ReplayTape, AMinuteOfPlayByHandIsAFewKilobytes) {
  // A minute in a window at 60 frames a second (frame lengths of 68 and 69 clock quanta by
  // turns), the throttle held for seconds at a time, the steering ramping towards full lock and
  // back (3 units a second, as the keyboard axis moves), the car driving about at 8 m/s.
  Tape t;
  t.frameDt = 0;
  float steer = 0, x = 100, z = -40, yaw = 0;
  for (int i = 0; i < 3600; ++i) {
    FrameInput f;
    f.dt = (i % 3 == 0 ? 69 : 68) * qm::kFrameQuantum;
    f.throttle = (i / 300) % 3 == 2 ? -1.0f : 1.0f;
    const float target = (i / 144) % 4 == 1 ? 1.0f : ((i / 144) % 4 == 3 ? -1.0f : 0.0f);
    steer += std::clamp(target - steer, -0.05f, 0.05f);
    f.steer = steer;
    t.frames.push_back(f);
    yaw = std::fmod(yaw + steer * 0.9f + 360.0f, 360.0f);
    x += 0.13f * std::sin(yaw * 0.01745f);
    z += 0.13f * std::cos(yaw * 0.01745f);
    if (i % kCheckpointEvery == 0)
      t.checkpoints.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(static_cast<std::uint32_t>(i) * 2654435761u), x, 0.6f, z, yaw});
  }
  const std::string bytes = Encode(t);
  EXPECT_LT(bytes.size(), 5u * 1024u);
  // The frames come back bit for bit, packed poses to the centimetre and the tenth of a degree.
  const DecodeResult r = Decode(bytes, t.physicsVersion);
  ASSERT_EQ(r.status, DecodeStatus::Ok) << r.message;
  ASSERT_EQ(r.tape.frames.size(), t.frames.size());
  for (std::size_t i = 0; i < t.frames.size(); ++i) ASSERT_TRUE(BitEqual(r.tape.frames[i], t.frames[i])) << "frame " << i;
  ASSERT_EQ(r.tape.checkpoints.size(), t.checkpoints.size());
  for (std::size_t i = 0; i < t.checkpoints.size(); ++i) {
    const Checkpoint &a = t.checkpoints[i], &b = r.tape.checkpoints[i];
    ASSERT_EQ(a.frame, b.frame);
    ASSERT_EQ(a.poseHash, b.poseHash);
    ASSERT_NEAR(a.x, b.x, 0.006f);
    ASSERT_NEAR(a.z, b.z, 0.006f);
    ASSERT_NEAR(a.yaw, b.yaw, 0.06f);
  }
  std::printf("a minute of play by hand: %zu bytes\n", bytes.size());
}

// Players keep the recordings of the previous format: level 1 won by the autopilot, as the
// game wrote it in format 2, reads as it was and writes back in this format unchanged.
TEST(ReplayTape, AFormatTwoRecordingIsStillRead) {
  std::ifstream file(QM_REPLAY_CORPUS "/level1_autopilot.qmr", std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  const std::string old = bytes.str();
  ASSERT_GT(old.size(), 12u);
  ASSERT_EQ(old[8], 2) << "the fixture is a format 2 file";
  const auto physics = static_cast<std::uint16_t>(static_cast<std::uint8_t>(old[10]) | static_cast<std::uint8_t>(old[11]) << 8);
  const DecodeResult r = Decode(old, physics);
  ASSERT_EQ(r.status, DecodeStatus::Ok) << r.message;
  EXPECT_EQ(r.tape.level, 0);
  ASSERT_EQ(r.tape.frames.size(), 469u);
  EXPECT_EQ(r.tape.checkpoints.size(), 47u);
  EXPECT_TRUE(r.tape.outcome.won);
  EXPECT_EQ(r.tape.outcome.stars, 3);

  const std::string now = Encode(r.tape);
  EXPECT_EQ(now[8], kFormatVersion);
  EXPECT_LT(now.size(), old.size() / 2);
  const DecodeResult again = Decode(now, physics);
  ASSERT_EQ(again.status, DecodeStatus::Ok) << again.message;
  ASSERT_EQ(again.tape.frames.size(), r.tape.frames.size());
  for (std::size_t i = 0; i < r.tape.frames.size(); ++i) ASSERT_TRUE(BitEqual(again.tape.frames[i], r.tape.frames[i])) << "frame " << i;
  EXPECT_EQ(again.tape.checkpoints, r.tape.checkpoints);
  EXPECT_EQ(again.tape.outcome, r.tape.outcome);
}

TEST(ReplayTape, RefusesWhatItCannotRun) {
  const std::string good = Encode(Sample());
  std::string firstFormat = good, laterFormat = good, otherPhysics = good, manyCheckpoints = good, badStars = good;
  firstFormat[8] = 1;
  laterFormat[8] = static_cast<char>(kFormatVersion + 1);
  otherPhysics[10] = static_cast<char>(kPhysics + 1);
  // The counts follow the header: more checkpoints than frames is damage.
  const std::size_t counts = 8 + 4 + 16 + 1 + 6 + 16 + 4 + 8;
  manyCheckpoints[counts + 4] = static_cast<char>(0x91);
  manyCheckpoints[counts + 5] = 0x01;  // 401 checkpoints of 400 frames
  badStars[good.size() - 4 - 8 - 4 - 4 - 4 - 4] = 9;
  Tape wild = Sample();
  wild.frames[7].steer = 1.5f;  // beyond full lock
  Tape walkingWild = Sample();
  walkingWild.frames[330].foot.stickZ = std::numeric_limits<float>::quiet_NaN();

  const struct {
    const char* what;
    std::string bytes;
    DecodeStatus status;
    const char* says;
  } cases[] = {
      {"empty", "", DecodeStatus::NotAReplay, "not a replay"},
      {"a scene file", R"({"objects": []})", DecodeStatus::NotAReplay, "not a replay"},
      {"the first format", firstFormat, DecodeStatus::OtherFormat, "format version 1"},
      {"a later format", laterFormat, DecodeStatus::OtherFormat, "format version 4"},
      {"other physics", otherPhysics, DecodeStatus::OtherPhysics, "physics version 8"},
      {"more checkpoints than frames", manyCheckpoints, DecodeStatus::Damaged, "damaged"},
      {"steering beyond full lock", Encode(wild), DecodeStatus::Damaged, "out of range"},
      {"a walking stick pushed to no number", Encode(walkingWild), DecodeStatus::Damaged, "out of range"},
      {"four stars and more", badStars, DecodeStatus::Damaged, "damaged"},
      {"bytes after the end", good + "x", DecodeStatus::Damaged, "damaged"},
  };
  for (const auto& c : cases) {
    const DecodeResult r = Decode(c.bytes, kPhysics);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.message;
    EXPECT_NE(r.message.find(c.says), std::string::npos) << c.what << ": " << r.message;
  }
}

TEST(ReplayTape, EveryCutShortFileIsRefused) {
  const std::string good = Encode(Sample());
  for (std::size_t n = 0; n < good.size(); ++n) {
    const DecodeResult r = Decode(std::string_view(good).substr(0, n), kPhysics);
    ASSERT_NE(r.status, DecodeStatus::Ok) << "cut at " << n;
    if (n >= 8) {
      EXPECT_TRUE(r.status == DecodeStatus::Truncated || r.status == DecodeStatus::Damaged) << "cut at " << n;
    }
  }
}

TEST(ReplayTape, BetterAttemptOrder) {
  const Outcome lost{true, false, 0, 500, 0, 0, 0};
  const Outcome won0{true, true, 0, 100, 3, 0, 0};
  const Outcome won2{true, true, 2, 100, 1, 0, 0};
  const Outcome won2Later{true, true, 2, 300, 1, 0, 0};
  const Outcome won2LaterClean{true, true, 2, 300, 0, 0, 0};
  const Outcome ordered[] = {lost, won0, won2, won2Later, won2LaterClean};
  for (std::size_t i = 0; i < std::size(ordered); ++i)
    for (std::size_t j = 0; j < std::size(ordered); ++j)
      EXPECT_EQ(Better(ordered[i], ordered[j]), i > j) << i << " vs " << j;
}

}  // namespace
}  // namespace Quillmoor::Replay
