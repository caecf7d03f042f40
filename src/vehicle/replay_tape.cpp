#include "vehicle/replay_tape.h"

#include "platform/core/compat.h"
#include <cmath>
#include <cstring>

namespace Quillmoor::Replay {

namespace {

constexpr char kMagic[8] = {'Q', 'M', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr char kEnd[4] = {'E', 'N', 'D', '!'};
// A tape longer than this is not one attempt of a level (an hour at 0.001 s frames).
constexpr std::uint32_t kMaxFrames = 3'600'000;
constexpr std::size_t kMaxMode = 32;

// Frame record flags. A record either repeats the previous frame `n` times (kRepeat alone,
// then a varint n) or gives one frame: each changed value follows in flag order.
constexpr std::uint8_t kDt = 1, kThrottle = 2, kSteer = 4, kHandBrake = 8, kCamera = 16, kGetOut = 32;
constexpr std::uint8_t kRepeat = 128;
constexpr std::uint8_t kKnown = kDt | kThrottle | kSteer | kHandBrake | kCamera | kGetOut;

class Writer {
 public:
  std::string out;
  void Bytes(const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); }
  void U8(std::uint8_t v) { out.push_back(static_cast<char>(v)); }
  template <class T>
  void Le(T v) {
    using U = std::make_unsigned_t<T>;
    auto u = static_cast<U>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) U8(static_cast<std::uint8_t>(u >> (8 * i)));
  }
  void F32(float f) { Le(qm::BitCast<std::uint32_t>(f)); }
  void F64(double f) { Le(qm::BitCast<std::uint64_t>(f)); }
  void Varint(std::uint32_t v) {
    while (v >= 0x80) {
      U8(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    U8(static_cast<std::uint8_t>(v));
  }
};

class Reader {
 public:
  explicit Reader(std::string_view b) : b_(b) {}
  bool ok() const { return ok_; }
  std::size_t left() const { return b_.size() - at_; }
  bool Bytes(void* p, std::size_t n) {
    if (!ok_ || left() < n) return ok_ = false;
    std::memcpy(p, b_.data() + at_, n);
    at_ += n;
    return true;
  }
  std::uint8_t U8() {
    std::uint8_t v = 0;
    Bytes(&v, 1);
    return v;
  }
  template <class T>
  T Le() {
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) u = static_cast<U>(u | static_cast<U>(static_cast<U>(U8()) << (8 * i)));
    return static_cast<T>(u);
  }
  float F32() { return qm::BitCast<float>(Le<std::uint32_t>()); }
  double F64() { return qm::BitCast<double>(Le<std::uint64_t>()); }
  std::uint32_t Varint() {
    std::uint32_t v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      const std::uint8_t b = U8();
      v |= static_cast<std::uint32_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    ok_ = false;
    return 0;
  }

 private:
  std::string_view b_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

void EncodeFrames(const std::vector<FrameInput>& frames, double baseDt, Writer& w) {
  FrameInput prev;
  prev.dt = baseDt;
  std::uint32_t repeat = 0;
  auto flush = [&] {
    if (!repeat) return;
    w.U8(kRepeat);
    w.Varint(repeat);
    repeat = 0;
  };
  for (const FrameInput& f : frames) {
    // Presses are events of one frame: a frame with one never repeats the one before.
    if (f == prev && !f.cameraPress && !f.getOutPress) {
      ++repeat;
      continue;
    }
    flush();
    std::uint8_t flags = 0;
    if (qm::BitCast<std::uint64_t>(f.dt) != qm::BitCast<std::uint64_t>(prev.dt)) flags |= kDt;
    if (qm::BitCast<std::uint32_t>(f.throttle) != qm::BitCast<std::uint32_t>(prev.throttle)) flags |= kThrottle;
    if (qm::BitCast<std::uint32_t>(f.steer) != qm::BitCast<std::uint32_t>(prev.steer)) flags |= kSteer;
    if (f.handBrake) flags |= kHandBrake;
    if (f.cameraPress) flags |= kCamera;
    if (f.getOutPress) flags |= kGetOut;
    w.U8(flags);
    if (flags & kDt) w.F64(f.dt);
    if (flags & kThrottle) w.F32(f.throttle);
    if (flags & kSteer) w.F32(f.steer);
    prev = f;
    prev.cameraPress = prev.getOutPress = false;
  }
  flush();
}

bool DecodeFrames(std::string_view blob, double baseDt, std::vector<FrameInput>& frames, std::string& why) {
  Reader r(blob);
  FrameInput prev;
  prev.dt = baseDt;
  while (r.left() > 0) {
    const std::uint8_t flags = r.U8();
    if (flags == kRepeat) {
      const std::uint32_t n = r.Varint();
      if (!r.ok() || n == 0 || n > kMaxFrames - frames.size()) return why = "a frame run is out of range", false;
      frames.insert(frames.end(), n, prev);
      continue;
    }
    if (flags & ~kKnown) return why = "a frame record has unknown flags", false;
    FrameInput f = prev;
    if (flags & kDt) f.dt = r.F64();
    if (flags & kThrottle) f.throttle = r.F32();
    if (flags & kSteer) f.steer = r.F32();
    f.handBrake = flags & kHandBrake;
    f.cameraPress = flags & kCamera;
    f.getOutPress = flags & kGetOut;
    if (!r.ok()) return why = "a frame record is cut short", false;
    if (!std::isfinite(f.dt) || f.dt <= 0 || f.dt > 1 || !std::isfinite(f.throttle) || std::fabs(f.throttle) > 1 ||
        !std::isfinite(f.steer) || std::fabs(f.steer) > 1)
      return why = "a frame holds an input out of range", false;
    if (frames.size() >= kMaxFrames) return why = "more frames than one attempt can have", false;
    frames.push_back(f);
    prev = f;
    prev.cameraPress = prev.getOutPress = false;
  }
  return true;
}

// The frame length a run of frames starts from.
double BaseDt(const Tape& t) { return t.frameDt > 0 ? t.frameDt : 0.02; }

}  // namespace

std::uint64_t Fnv1a(const void* data, std::size_t size, std::uint64_t h) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

bool Better(const Outcome& a, const Outcome& b) {
  if (a.won != b.won) return a.won;
  if (a.stars != b.stars) return a.stars > b.stars;
  if (a.timeLeftSteps != b.timeLeftSteps) return a.timeLeftSteps > b.timeLeftSteps;
  return a.touches < b.touches;
}

std::string Encode(const Tape& t) {
  Writer w;
  w.Bytes(kMagic, sizeof kMagic);
  w.Le(kFormatVersion);
  w.Le(t.physicsVersion);
  w.Le(t.seed);
  w.Le(t.randomState);
  const std::string mode = t.mode.substr(0, kMaxMode);
  w.U8(static_cast<std::uint8_t>(mode.size()));
  w.Bytes(mode.data(), mode.size());
  w.Le(t.level);
  w.Le(t.car);
  w.Le(t.character);
  w.Le(t.controlType);
  w.F32(t.fixedDt);
  w.F64(t.frameDt);

  Writer frames;
  EncodeFrames(t.frames, BaseDt(t), frames);
  w.Le(static_cast<std::uint32_t>(frames.out.size()));
  w.out += frames.out;

  w.Le(static_cast<std::uint32_t>(t.checkpoints.size()));
  for (const Checkpoint& c : t.checkpoints) {
    w.Le(c.frame);
    w.Le(c.poseHash);
    w.F32(c.x);
    w.F32(c.y);
    w.F32(c.z);
    w.F32(c.yaw);
  }

  const Outcome& o = t.outcome;
  w.U8(static_cast<std::uint8_t>((o.ended ? 1 : 0) | (o.won ? 2 : 0)));
  w.Le(o.stars);
  w.Le(o.timeLeftSteps);
  w.Le(o.touches);
  w.Le(o.frames);
  w.Le(o.poseHash);
  w.Bytes(kEnd, sizeof kEnd);
  return std::move(w.out);
}

DecodeResult Decode(std::string_view bytes, std::uint16_t physicsVersion) {
  DecodeResult res;
  auto fail = [&](DecodeStatus s, std::string m) {
    res.status = s;
    res.message = std::move(m);
    res.tape = {};
    return res;
  };
  Reader r(bytes);
  char magic[sizeof kMagic] = {};
  if (!r.Bytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0)
    return fail(DecodeStatus::NotAReplay, "not a replay file (no replay signature at its start)");
  const auto format = r.Le<std::uint16_t>();
  const auto physics = r.Le<std::uint16_t>();
  if (!r.ok()) return fail(DecodeStatus::Truncated, "the replay is truncated (it ends inside its header)");
  if (format != kFormatVersion)
    return fail(DecodeStatus::OtherFormat, "the replay is of format version " + std::to_string(format) +
                                               "; this build reads format version " + std::to_string(kFormatVersion));
  if (physics != physicsVersion)
    return fail(DecodeStatus::OtherPhysics, "the replay was recorded with physics version " + std::to_string(physics) +
                                                "; this build has physics version " + std::to_string(physicsVersion) +
                                                ", so its inputs would not drive the same way");
  Tape& t = res.tape;
  t.physicsVersion = physics;
  t.seed = r.Le<std::uint64_t>();
  t.randomState = r.Le<std::uint64_t>();
  const std::uint8_t modeLength = r.U8();
  if (r.ok() && modeLength > kMaxMode) return fail(DecodeStatus::Damaged, "the replay is damaged (its play mode is too long)");
  t.mode.resize(modeLength);
  r.Bytes(t.mode.data(), modeLength);
  t.level = r.Le<std::int32_t>();
  t.car = r.Le<std::int32_t>();
  t.character = r.Le<std::int32_t>();
  t.controlType = r.Le<std::int32_t>();
  t.fixedDt = r.F32();
  t.frameDt = r.F64();
  const auto frameBytes = r.Le<std::uint32_t>();
  if (!r.ok()) return fail(DecodeStatus::Truncated, "the replay is truncated (it ends inside its header)");
  if (t.level < 0 || t.car < 0 || t.character < 0 || !std::isfinite(t.fixedDt) || t.fixedDt <= 0 || t.fixedDt > 1 ||
      !std::isfinite(t.frameDt) || t.frameDt < 0 || t.frameDt > 1)
    return fail(DecodeStatus::Damaged, "the replay is damaged (its level, car or step is out of range)");
  if (frameBytes > r.left()) return fail(DecodeStatus::Truncated, "the replay is truncated (it ends inside its frames)");
  std::string blob(frameBytes, '\0');
  r.Bytes(blob.data(), frameBytes);
  std::string why;
  if (!DecodeFrames(blob, BaseDt(t), t.frames, why)) return fail(DecodeStatus::Damaged, "the replay is damaged (" + why + ")");

  const auto checkpoints = r.Le<std::uint32_t>();
  constexpr std::size_t kCheckpointBytes = 24;
  if (!r.ok() || checkpoints > r.left() / kCheckpointBytes)
    return fail(DecodeStatus::Truncated, "the replay is truncated (it ends inside its pose checkpoints)");
  t.checkpoints.resize(checkpoints);
  std::uint32_t last = 0;
  for (std::uint32_t i = 0; i < checkpoints; ++i) {
    Checkpoint& c = t.checkpoints[i];
    c.frame = r.Le<std::uint32_t>();
    c.poseHash = r.Le<std::uint32_t>();
    c.x = r.F32();
    c.y = r.F32();
    c.z = r.F32();
    c.yaw = r.F32();
    if ((i > 0 && c.frame <= last) || c.frame >= t.frames.size())
      return fail(DecodeStatus::Damaged, "the replay is damaged (its pose checkpoints are out of order)");
    last = c.frame;
  }

  Outcome& o = t.outcome;
  const std::uint8_t flags = r.U8();
  o.ended = flags & 1;
  o.won = flags & 2;
  o.stars = r.Le<std::int32_t>();
  o.timeLeftSteps = r.Le<std::int32_t>();
  o.touches = r.Le<std::int32_t>();
  o.frames = r.Le<std::uint32_t>();
  o.poseHash = r.Le<std::uint64_t>();
  char end[sizeof kEnd] = {};
  r.Bytes(end, sizeof end);
  if (!r.ok()) return fail(DecodeStatus::Truncated, "the replay is truncated (it ends before its result)");
  if (std::memcmp(end, kEnd, sizeof kEnd) != 0 || r.left() != 0 || (flags & ~3u) || o.stars < 0 || o.stars > 3 ||
      o.frames > t.frames.size())
    return fail(DecodeStatus::Damaged, "the replay is damaged (its result section is not valid)");
  return res;
}

}  // namespace Quillmoor::Replay
