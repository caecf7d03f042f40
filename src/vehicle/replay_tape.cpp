#include "vehicle/replay_tape.h"

#include "platform/core/compat.h"
#include "platform/core/time.h"
#include <algorithm>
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
// then a varint n) or gives one frame: each changed value follows in flag order. A frame's
// length is its eight bytes (kDt) when it differs from the one before, except on the real
// clock, where whole quanta go in the length stream beside the records (see EncodeLengths).
constexpr std::uint8_t kDt = 1, kThrottle = 2, kSteer = 4, kHandBrake = 8, kCamera = 16, kGetOut = 32;
constexpr std::uint8_t kRepeat = 128;
constexpr std::uint8_t kKnown = kDt | kThrottle | kSteer | kHandBrake | kCamera | kGetOut;
// Frame lengths up to this many quanta (256 s) go in the length stream; a frame the window
// stood still in (dragged, the machine asleep) can be that long.
constexpr double kMaxQuanta = 1 << 20;
constexpr double kMaxFrameSeconds = kMaxQuanta * qm::kFrameQuantum;

// Whole quanta of the real clock in `dt`, or 0 when it is not a whole number of them.
std::uint32_t Quanta(double dt) {
  const double q = dt / qm::kFrameQuantum;
  if (!(q >= 1 && q <= kMaxQuanta) || q != std::floor(q)) return 0;
  return static_cast<std::uint32_t>(q);
}

// Checkpoint poses in a file: centimetres and tenths of a degree, each given as its difference
// from a straight-on guess (the last value plus the last change), as a moving car is near it.
constexpr double kPerMetre = 100, kPerDegree = 10;
constexpr double kMaxUnits = 5e8;  // beyond any level (5000 km); a guess is off by at most four times it,
                                   // which still zigzags into 32 bits

std::int64_t Units(float v, double per) {
  const double u = std::isfinite(v) ? std::round(static_cast<double>(v) * per) : 0.0;
  return static_cast<std::int64_t>(std::clamp(u, -kMaxUnits, kMaxUnits));
}
std::uint32_t ZigZag(std::int64_t d) { return static_cast<std::uint32_t>((d << 1) ^ (d >> 63)); }
std::int64_t UnZigZag(std::uint32_t z) { return static_cast<std::int64_t>(z >> 1) ^ -static_cast<std::int64_t>(z & 1); }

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

// The length stream of a real-clock tape: one two-bit code per frame of whole quanta, four to
// a byte (0 as long as the frame before, 1 one quantum longer, 2 one shorter, 3 the count
// follows among the varints after the codes): a window's frames cost a quarter byte each.
//   varint n | ceil(n / 4) bytes of codes | varints
void EncodeLengths(const std::vector<std::uint32_t>& quanta, Writer& w) {
  w.Varint(static_cast<std::uint32_t>(quanta.size()));
  Writer escapes;
  std::uint32_t prev = 0;
  std::uint8_t byte = 0;
  for (std::size_t i = 0; i < quanta.size(); ++i) {
    const std::uint32_t q = quanta[i];
    std::uint8_t code = 3;
    if (q == prev) code = 0;
    else if (q == prev + 1) code = 1;
    else if (q + 1 == prev) code = 2;
    else escapes.Varint(q);
    byte = static_cast<std::uint8_t>(byte | code << (2 * (i % 4)));
    if (i % 4 == 3) w.U8(byte), byte = 0;
    prev = q;
  }
  if (quanta.size() % 4) w.U8(byte);
  w.out += escapes.out;
}

bool DecodeLengths(std::string_view blob, std::vector<std::uint32_t>& quanta, std::string& why) {
  Reader r(blob);
  const std::uint32_t n = r.Varint();
  if (!r.ok() || n > kMaxFrames || (n + 3) / 4 > r.left()) return why = "its frame lengths are cut short", false;
  Reader codes(blob.substr(blob.size() - r.left(), (n + 3) / 4));
  Reader escapes(blob.substr(blob.size() - r.left() + (n + 3) / 4));
  quanta.reserve(n);
  std::uint32_t prev = 0;
  std::uint8_t byte = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (i % 4 == 0) byte = codes.U8();
    const int code = (byte >> (2 * (i % 4))) & 3;
    std::uint32_t q = prev;
    if (code == 1) q = prev + 1;
    else if (code == 2) q = prev - 1;
    else if (code == 3) q = escapes.Varint();
    if (!escapes.ok() || q == 0 || q > kMaxQuanta) return why = "a frame length is out of range", false;
    quanta.push_back(q);
    prev = q;
  }
  if (escapes.left() != 0) return why = "bytes follow its frame lengths", false;
  return true;
}

// `realClock`: frames of whole quanta take their length from the length stream.
void EncodeFrames(const std::vector<FrameInput>& frames, double baseDt, bool realClock, Writer& w, Writer& lengths) {
  FrameInput prev;
  prev.dt = baseDt;
  std::uint32_t repeat = 0;
  std::vector<std::uint32_t> quanta;
  auto flush = [&] {
    if (!repeat) return;
    w.U8(kRepeat);
    w.Varint(repeat);
    repeat = 0;
  };
  for (const FrameInput& f : frames) {
    const std::uint32_t q = realClock ? Quanta(f.dt) : 0;
    if (q) quanta.push_back(q);
    FrameInput same = f;
    // A length from the stream is no change; any other must be given when the stream cannot.
    const bool ownLength = realClock ? !q : qm::BitCast<std::uint64_t>(f.dt) != qm::BitCast<std::uint64_t>(prev.dt);
    if (!ownLength) same.dt = prev.dt;
    // Presses are events of one frame: a frame with one never repeats the one before.
    if (!ownLength && same == prev && !f.cameraPress && !f.getOutPress) {
      ++repeat;
      continue;
    }
    flush();
    std::uint8_t flags = 0;
    if (ownLength) flags |= kDt;
    if (qm::BitCast<std::uint32_t>(f.throttle) != qm::BitCast<std::uint32_t>(prev.throttle)) flags |= kThrottle;
    if (qm::BitCast<std::uint32_t>(f.steer) != qm::BitCast<std::uint32_t>(prev.steer)) flags |= kSteer;
    if (f.handBrake) flags |= kHandBrake;
    if (f.cameraPress) flags |= kCamera;
    if (f.getOutPress) flags |= kGetOut;
    w.U8(flags);
    if (flags & kDt) w.F64(f.dt);
    if (flags & kThrottle) w.F32(f.throttle);
    if (flags & kSteer) w.F32(f.steer);
    prev = same;
    prev.cameraPress = prev.getOutPress = false;
  }
  flush();
  if (realClock) EncodeLengths(quanta, lengths);
}

bool DecodeFrames(std::string_view blob, std::string_view lengthBlob, double baseDt, bool realClock,
                  std::vector<FrameInput>& frames, std::string& why) {
  std::vector<std::uint32_t> quanta;
  if (realClock && !DecodeLengths(lengthBlob, quanta, why)) return false;
  if (!realClock && !lengthBlob.empty()) return why = "a fixed-clock tape has frame lengths", false;
  std::size_t nextLength = 0;
  auto streamed = [&](FrameInput& f) {
    if (!realClock) return true;
    if (nextLength >= quanta.size()) return false;
    f.dt = quanta[nextLength++] * qm::kFrameQuantum;
    return true;
  };
  Reader r(blob);
  FrameInput prev;
  prev.dt = baseDt;
  while (r.left() > 0) {
    const std::uint8_t flags = r.U8();
    if (flags == kRepeat) {
      const std::uint32_t n = r.Varint();
      if (!r.ok() || n == 0 || n > kMaxFrames - frames.size()) return why = "a frame run is out of range", false;
      for (std::uint32_t i = 0; i < n; ++i) {
        FrameInput f = prev;
        if (!streamed(f)) return why = "its frames outnumber their lengths", false;
        frames.push_back(f);
      }
      continue;
    }
    if (flags & ~kKnown) return why = "a frame record has unknown flags", false;
    FrameInput f = prev;
    if (flags & kDt) f.dt = r.F64();
    else if (!streamed(f)) return why = "its frames outnumber their lengths", false;
    if (flags & kThrottle) f.throttle = r.F32();
    if (flags & kSteer) f.steer = r.F32();
    f.handBrake = flags & kHandBrake;
    f.cameraPress = flags & kCamera;
    f.getOutPress = flags & kGetOut;
    if (!r.ok()) return why = "a frame record is cut short", false;
    if (!std::isfinite(f.dt) || f.dt <= 0 || f.dt > kMaxFrameSeconds || !std::isfinite(f.throttle) ||
        std::fabs(f.throttle) > 1 || !std::isfinite(f.steer) || std::fabs(f.steer) > 1)
      return why = "a frame holds an input out of range", false;
    if (frames.size() >= kMaxFrames) return why = "more frames than one attempt can have", false;
    frames.push_back(f);
    prev = f;
    prev.cameraPress = prev.getOutPress = false;
  }
  if (nextLength != quanta.size()) return why = "its frame lengths outnumber its frames", false;
  return true;
}

void EncodeCheckpoints(const std::vector<Checkpoint>& cps, Writer& w) {
  std::uint32_t frame = 0;
  std::int64_t last[4] = {}, change[4] = {};
  for (const Checkpoint& c : cps) {
    w.Varint(c.frame - frame);
    w.Le(c.poseHash);
    const std::int64_t now[4] = {Units(c.x, kPerMetre), Units(c.y, kPerMetre), Units(c.z, kPerMetre), Units(c.yaw, kPerDegree)};
    for (int k = 0; k < 4; ++k) {
      w.Varint(ZigZag(now[k] - (last[k] + change[k])));
      change[k] = now[k] - last[k];
      last[k] = now[k];
    }
    frame = c.frame;
  }
}

bool DecodeCheckpoints(std::string_view blob, std::uint32_t count, std::size_t frames, std::vector<Checkpoint>& cps,
                       std::string& why) {
  Reader r(blob);
  std::uint64_t frame = 0;
  std::int64_t last[4] = {}, change[4] = {};
  cps.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t step = r.Varint();
    Checkpoint c;
    c.poseHash = r.Le<std::uint32_t>();
    for (int k = 0; k < 4; ++k) {
      const std::int64_t now = last[k] + change[k] + UnZigZag(r.Varint());
      if (now < -kMaxUnits || now > kMaxUnits) return why = "a pose checkpoint is out of range", false;
      change[k] = now - last[k];
      last[k] = now;
    }
    if (!r.ok()) return why = "its pose checkpoints are cut short", false;
    frame += step;
    if ((i > 0 && step == 0) || frame >= frames) return why = "its pose checkpoints are out of order", false;
    c.frame = static_cast<std::uint32_t>(frame);
    c.x = static_cast<float>(static_cast<double>(last[0]) / kPerMetre);
    c.y = static_cast<float>(static_cast<double>(last[1]) / kPerMetre);
    c.z = static_cast<float>(static_cast<double>(last[2]) / kPerMetre);
    c.yaw = static_cast<float>(static_cast<double>(last[3]) / kPerDegree);
    cps.push_back(c);
  }
  if (r.left() != 0) return why = "bytes follow its pose checkpoints", false;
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

  Writer frames, lengths;
  EncodeFrames(t.frames, BaseDt(t), t.frameDt == 0, frames, lengths);
  w.Le(static_cast<std::uint32_t>(frames.out.size()));
  w.out += frames.out;
  w.Le(static_cast<std::uint32_t>(lengths.out.size()));
  w.out += lengths.out;

  Writer checkpoints;
  EncodeCheckpoints(t.checkpoints, checkpoints);
  w.Le(static_cast<std::uint32_t>(t.checkpoints.size()));
  w.Le(static_cast<std::uint32_t>(checkpoints.out.size()));
  w.out += checkpoints.out;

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
  const auto lengthBytes = r.Le<std::uint32_t>();
  if (!r.ok() || lengthBytes > r.left()) return fail(DecodeStatus::Truncated, "the replay is truncated (it ends inside its frames)");
  std::string lengthBlob(lengthBytes, '\0');
  r.Bytes(lengthBlob.data(), lengthBytes);
  std::string why;
  if (!DecodeFrames(blob, lengthBlob, BaseDt(t), t.frameDt == 0, t.frames, why))
    return fail(DecodeStatus::Damaged, "the replay is damaged (" + why + ")");

  const auto checkpoints = r.Le<std::uint32_t>();
  const auto checkpointBytes = r.Le<std::uint32_t>();
  if (!r.ok() || checkpointBytes > r.left())
    return fail(DecodeStatus::Truncated, "the replay is truncated (it ends inside its pose checkpoints)");
  // A checkpoint packs into at least nine bytes.
  if (checkpoints > checkpointBytes / 9) return fail(DecodeStatus::Damaged, "the replay is damaged (its pose checkpoints are cut short)");
  std::string packed(checkpointBytes, '\0');
  r.Bytes(packed.data(), checkpointBytes);
  if (!DecodeCheckpoints(packed, checkpoints, t.frames.size(), t.checkpoints, why))
    return fail(DecodeStatus::Damaged, "the replay is damaged (" + why + ")");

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
