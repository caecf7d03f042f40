#include "vehicle/replay_tape.h"

#include "vehicle/range_coder.h"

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

// Format 2 frame record flags. A frame's length is its eight bytes (kDt) when it differs from
// the one before, except on the real clock, where whole quanta go in a length stream beside the
// records.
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
  void Skip(std::size_t n) {
    if (!ok_ || left() < n) ok_ = false;
    else at_ += n;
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

// Format 2, read only. Its length stream of a real-clock tape: one two-bit code per frame of
// whole quanta, four to a byte (0 as long as the frame before, 1 one quantum longer, 2 one
// shorter, 3 the count follows among the varints after the codes).
//   varint n | ceil(n / 4) bytes of codes | varints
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

// Format 2 frame records: a record either repeats the previous frame `n` times (kRepeat alone,
// then a varint n) or gives one frame, each changed value following in flag order.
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

bool DecodeCheckpoints(std::string_view blob, std::uint32_t count, std::size_t frames, std::vector<Checkpoint>& cps,
                       std::string& why) {
  Reader r(blob);
  std::uint64_t frame = 0;
  std::int64_t last[4] = {}, change[4] = {};
  cps.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t step = r.Varint();
    Checkpoint c;
    c.poseHash = CheckpointHash(r.Le<std::uint32_t>());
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

bool FrameInRange(const FrameInput& f) {
  auto axis = [](float v) { return std::isfinite(v) && std::fabs(v) <= 1; };
  const FootInput& o = f.foot;
  return std::isfinite(f.dt) && f.dt > 0 && f.dt <= kMaxFrameSeconds && axis(f.throttle) && axis(f.steer) &&
         axis(o.moveX) && axis(o.moveZ) && axis(o.stickX) && axis(o.stickZ) && std::isfinite(o.turn) &&
         std::isfinite(o.tilt) && std::isfinite(o.lookPitch) && std::isfinite(o.lookYaw);
}

// ---- Format 3: range-coded frames and checkpoints ------------------------------------------
// Each model below is used alike by the writer and the reader: both see the same values in the
// same order, so their guesses and learnt odds stay the same.
using Coding::Bit;
using Coding::Decoder;
using Coding::Encoder;
using Coding::Number;

// A float's bits as a whole number in the order of its values (across zero too, -0 just below
// +0), so that nearby values are nearby numbers and a guess misses by a count of steps.
std::int64_t Ordered(std::uint32_t bits) {
  return bits & 0x80000000u ? -static_cast<std::int64_t>(bits & 0x7fffffffu) - 1 : static_cast<std::int64_t>(bits);
}
bool FromOrdered(std::int64_t k, std::uint32_t& bits) {
  if (k < -(std::int64_t{1} << 31) || k >= (std::int64_t{1} << 31)) return false;
  bits = k < 0 ? static_cast<std::uint32_t>(-(k + 1)) | 0x80000000u : static_cast<std::uint32_t>(k);
  return true;
}

// One float input, frame after frame: the same as the frame before (a held key, a pad at rest),
// one of the last few values it held (a pedal going back to a level it had), or a guess from
// the last ones (constant, straight on, curving, or straight on at the pace of the frame
// lengths: a key's axis moves by its rate times the frame's length) and what the guess missed
// by. The guess is the one that missed least over the last frames.
class FloatChannel {
 public:
  // The lengths of this frame and the one before, in whole clock quanta (1 and 1 when the
  // clock is fixed), set before each frame's value.
  void SetPace(std::int64_t now, std::int64_t before) {
    paceNow_ = now;
    paceBefore_ = before;
  }
  void Put(Encoder& e, float value) {
    const auto bits = qm::BitCast<std::uint32_t>(value);
    const bool same = bits == last_;
    e.Put(same_[lastSame_], same);
    if (!same) {
      int held = -1;
      for (int i = 0; i < kHeld; ++i)
        if (held_[i] == bits) {
          held = i;
          break;
        }
      e.Put(fromHeld_, held >= 0);
      if (held >= 0) {
        e.Put(heldTree_[1], held >> 1);
        e.Put(heldTree_[2 + (held >> 1)], held & 1);
      } else {
        const std::uint64_t z = Coding::ZigZag(Ordered(bits) - Guess());
        miss_[missContext_].Put(e, z);
        missContext_ = MissContext(z);
      }
    }
    Learn(bits);
  }
  bool Get(Decoder& d, float& value) {
    std::uint32_t bits = last_;
    if (!d.Get(same_[lastSame_])) {
      if (d.Get(fromHeld_)) {
        const int high = d.Get(heldTree_[1]) ? 1 : 0;
        bits = held_[high * 2 + (d.Get(heldTree_[2 + high]) ? 1 : 0)];
      } else {
        std::uint64_t z = 0;
        if (!miss_[missContext_].Get(d, z) || z >> 40 || !FromOrdered(Guess() + Coding::UnZigZag(z), bits)) return false;
        missContext_ = MissContext(z);
      }
    }
    Learn(bits);
    value = qm::BitCast<float>(bits);
    return true;
  }

 private:
  static constexpr int kHeld = 4;
  static constexpr int kGuesses = 4;
  // Misses come in spells of alike size: the last one's size picks the odds of the next.
  static int MissContext(std::uint64_t z) {
    const int n = Coding::BitLength(z);
    return n < 6 ? 0 : (n < 11 ? 1 : (n < 15 ? 2 : 3));
  }

  std::int64_t Predict(int which) const {
    switch (which) {
      case 0: return k_[0];
      case 1: return 2 * k_[0] - k_[1];
      case 2: return 3 * k_[0] - 3 * k_[1] + k_[2];
      default: return k_[0] + (k_[0] - k_[1]) * paceNow_ / paceBefore_;
    }
  }
  std::int64_t Guess() const {
    int best = 0;
    for (int i = 1; i < kGuesses; ++i)
      if (cost_[i] < cost_[best]) best = i;
    return Predict(best);
  }
  void Learn(std::uint32_t bits) {
    const std::int64_t k = Ordered(bits);
    // Misses in bits, fading by a quarter a frame: the guess follows how the input moves now.
    for (int i = 0; i < kGuesses; ++i)
      cost_[i] = cost_[i] - (cost_[i] >> 2) + static_cast<std::uint32_t>(Coding::BitLength(Coding::ZigZag(k - Predict(i))) << 4);
    lastSame_ = bits == last_;
    if (!lastSame_) {
      int at = kHeld - 1;
      for (int i = 0; i < kHeld; ++i)
        if (held_[i] == last_) {
          at = i;
          break;
        }
      for (int i = at; i > 0; --i) held_[i] = held_[i - 1];
      held_[0] = last_;
    }
    k_[2] = k_[1];
    k_[1] = k_[0];
    k_[0] = k;
    last_ = bits;
  }

  std::uint32_t last_ = 0;  // the bits of 0.0f: every input rests at zero before the first frame
  bool lastSame_ = false;
  std::int64_t k_[3] = {};
  std::uint32_t held_[kHeld] = {};
  std::uint32_t cost_[kGuesses] = {};
  std::int64_t paceNow_ = 1, paceBefore_ = 1;
  Bit same_[2], fromHeld_, heldTree_[4];
  int missContext_ = 0;
  Number miss_[4];
};

// A yes/no input, by what it was the frame before.
class Flag {
 public:
  void Put(Encoder& e, bool v) {
    e.Put(odds_[last_], v);
    last_ = v;
  }
  bool Get(Decoder& d) { return last_ = d.Get(odds_[last_]); }

 private:
  Bit odds_[2];
  bool last_ = false;
};

// Frame lengths: the same as the frame before, whole clock quanta near the last count, or
// (neither) the eight bytes.
class FrameLength {
 public:
  explicit FrameLength(double base) : last_(qm::BitCast<std::uint64_t>(base)) {}
  void Put(Encoder& e, double dt) {
    const auto bits = qm::BitCast<std::uint64_t>(dt);
    e.Put(same_, bits == last_);
    if (bits != last_) {
      const std::uint32_t q = Quanta(dt);
      e.Put(quanta_, q != 0);
      if (q) {
        step_.Put(e, Coding::ZigZag(static_cast<std::int64_t>(q) - lastQuanta_));
        lastQuanta_ = q;
      } else {
        e.PutDirect(bits, 64);
      }
    }
    last_ = bits;
  }
  bool Get(Decoder& d, double& dt) {
    if (!d.Get(same_)) {
      if (d.Get(quanta_)) {
        std::uint64_t z = 0;
        if (!step_.Get(d, z) || z >> 40) return false;
        const std::int64_t q = lastQuanta_ + Coding::UnZigZag(z);
        if (q < 1 || q > static_cast<std::int64_t>(kMaxQuanta)) return false;
        lastQuanta_ = static_cast<std::uint32_t>(q);
        last_ = qm::BitCast<std::uint64_t>(lastQuanta_ * qm::kFrameQuantum);
      } else {
        last_ = d.GetDirect(64);
      }
    }
    dt = qm::BitCast<double>(last_);
    return true;
  }

 private:
  std::uint64_t last_;
  std::uint32_t lastQuanta_ = 0;
  Bit same_, quanta_;
  Number step_;
};

bool SameBits(const FootInput& a, const FootInput& b) {
  auto eq = [](float x, float y) { return qm::BitCast<std::uint32_t>(x) == qm::BitCast<std::uint32_t>(y); };
  return eq(a.moveX, b.moveX) && eq(a.moveZ, b.moveZ) && eq(a.turn, b.turn) && eq(a.tilt, b.tilt) && a.run == b.run &&
         eq(a.stickX, b.stickX) && eq(a.stickZ, b.stickZ) && a.lookHeld == b.lookHeld && eq(a.lookPitch, b.lookPitch) &&
         eq(a.lookYaw, b.lookYaw);
}

// Everything a frame holds. While driving the figure's part is all zero and costs one
// near-certain bit.
class FrameModel {
 public:
  explicit FrameModel(double baseDt) : length_(baseDt) {}
  void Put(Encoder& e, const FrameInput& f) {
    length_.Put(e, f.dt);
    Pace(f.dt);
    throttle_.Put(e, f.throttle);
    steer_.Put(e, f.steer);
    handBrake_.Put(e, f.handBrake);
    camera_.Put(e, f.cameraPress);
    getOut_.Put(e, f.getOutPress);
    const bool same = SameBits(f.foot, lastFoot_);
    e.Put(footSame_, same);
    if (!same) {
      const FootInput& o = f.foot;
      moveX_.Put(e, o.moveX);
      moveZ_.Put(e, o.moveZ);
      turn_.Put(e, o.turn);
      tilt_.Put(e, o.tilt);
      run_.Put(e, o.run);
      stickX_.Put(e, o.stickX);
      stickZ_.Put(e, o.stickZ);
      lookHeld_.Put(e, o.lookHeld);
      lookPitch_.Put(e, o.lookPitch);
      lookYaw_.Put(e, o.lookYaw);
      lastFoot_ = o;
    }
  }
  bool Get(Decoder& d, FrameInput& f) {
    if (!length_.Get(d, f.dt)) return false;
    Pace(f.dt);
    if (!throttle_.Get(d, f.throttle) || !steer_.Get(d, f.steer)) return false;
    f.handBrake = handBrake_.Get(d);
    f.cameraPress = camera_.Get(d);
    f.getOutPress = getOut_.Get(d);
    if (!d.Get(footSame_)) {
      FootInput& o = lastFoot_;
      if (!moveX_.Get(d, o.moveX) || !moveZ_.Get(d, o.moveZ) || !turn_.Get(d, o.turn) || !tilt_.Get(d, o.tilt)) return false;
      o.run = run_.Get(d);
      if (!stickX_.Get(d, o.stickX) || !stickZ_.Get(d, o.stickZ)) return false;
      o.lookHeld = lookHeld_.Get(d);
      if (!lookPitch_.Get(d, o.lookPitch) || !lookYaw_.Get(d, o.lookYaw)) return false;
    }
    f.foot = lastFoot_;
    return true;
  }

 private:
  void Pace(double dt) {
    const std::int64_t now = std::max<std::int64_t>(1, Quanta(dt));
    for (FloatChannel* c : {&throttle_, &steer_, &moveX_, &moveZ_, &turn_, &tilt_, &stickX_, &stickZ_, &lookPitch_, &lookYaw_})
      c->SetPace(now, lastPace_);
    lastPace_ = now;
  }

  FrameLength length_;
  std::int64_t lastPace_ = 1;
  FloatChannel throttle_, steer_;
  Flag handBrake_, camera_, getOut_;
  Bit footSame_;
  FootInput lastFoot_;
  FloatChannel moveX_, moveZ_, turn_, tilt_, stickX_, stickZ_, lookPitch_, lookYaw_;
  Flag run_, lookHeld_;
};

// Pose checkpoints: the frame step (nearly always kCheckpointEvery), the hash as it is, and
// the pose in centimetres and tenths of a degree as the miss of a straight-on guess.
class CheckpointModel {
 public:
  void Put(Encoder& e, const Checkpoint& c) {
    const std::uint32_t step = c.frame - frame_;
    e.Put(regular_, step == kCheckpointEvery);
    if (step != kCheckpointEvery) step_.Put(e, step);
    e.PutDirect(c.poseHash, 16);
    const std::int64_t now[4] = {Units(c.x, kPerMetre), Units(c.y, kPerMetre), Units(c.z, kPerMetre), Units(c.yaw, kPerDegree)};
    for (int k = 0; k < 4; ++k) {
      pose_[k].Put(e, Coding::ZigZag(now[k] - (last_[k] + change_[k])));
      change_[k] = now[k] - last_[k];
      last_[k] = now[k];
    }
    frame_ = c.frame;
  }
  // `first`: the first checkpoint, which alone may stand at frame 0.
  bool Get(Decoder& d, bool first, std::size_t frames, Checkpoint& c, std::string& why) {
    std::uint64_t step = kCheckpointEvery;
    if (!d.Get(regular_) && !step_.Get(d, step)) return why = "a pose checkpoint is damaged", false;
    c.poseHash = static_cast<std::uint16_t>(d.GetDirect(16));
    for (int k = 0; k < 4; ++k) {
      std::uint64_t z = 0;
      if (!pose_[k].Get(d, z) || z >> 40) return why = "a pose checkpoint is out of range", false;
      const std::int64_t now = last_[k] + change_[k] + Coding::UnZigZag(z);
      if (now < -kMaxUnits || now > kMaxUnits) return why = "a pose checkpoint is out of range", false;
      change_[k] = now - last_[k];
      last_[k] = now;
    }
    if ((!first && step == 0) || step >= frames || frame_ + step >= frames)
      return why = "its pose checkpoints are out of order", false;
    frame_ = static_cast<std::uint32_t>(frame_ + step);
    c.frame = frame_;
    c.x = static_cast<float>(static_cast<double>(last_[0]) / kPerMetre);
    c.y = static_cast<float>(static_cast<double>(last_[1]) / kPerMetre);
    c.z = static_cast<float>(static_cast<double>(last_[2]) / kPerMetre);
    c.yaw = static_cast<float>(static_cast<double>(last_[3]) / kPerDegree);
    return true;
  }

 private:
  std::uint32_t frame_ = 0;
  std::int64_t last_[4] = {}, change_[4] = {};
  Bit regular_;
  Number step_, pose_[4];
};

std::string EncodeBody(const Tape& t) {
  Encoder e;
  FrameModel frames(BaseDt(t));
  for (const FrameInput& f : t.frames) frames.Put(e, f);
  CheckpointModel cps;
  for (const Checkpoint& c : t.checkpoints) cps.Put(e, c);
  return e.Finish();
}

bool DecodeBody(std::string_view packed, std::uint32_t frameCount, std::uint32_t checkpointCount, Tape& t, std::string& why) {
  Decoder d(packed);
  FrameModel frames(BaseDt(t));
  for (std::uint32_t i = 0; i < frameCount; ++i) {
    FrameInput f;
    if (!frames.Get(d, f)) return why = "a frame is damaged", false;
    // Bytes missing: stop at once (a short file must not decode millions of frames from zeros).
    if (d.overrun()) return why = "its frames are cut short", false;
    if (!FrameInRange(f)) return why = "a frame holds an input out of range", false;
    t.frames.push_back(f);
  }
  CheckpointModel cps;
  for (std::uint32_t i = 0; i < checkpointCount; ++i) {
    Checkpoint c;
    if (!cps.Get(d, i == 0, t.frames.size(), c, why)) return false;
    if (d.overrun()) return why = "its pose checkpoints are cut short", false;
    t.checkpoints.push_back(c);
  }
  return true;
}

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

  w.Le(static_cast<std::uint32_t>(t.frames.size()));
  w.Le(static_cast<std::uint32_t>(t.checkpoints.size()));
  const std::string packed = EncodeBody(t);
  w.Le(static_cast<std::uint32_t>(packed.size()));
  w.out += packed;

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
  if (format < kOldestFormatRead || format > kFormatVersion)
    return fail(DecodeStatus::OtherFormat, "the replay is of format version " + std::to_string(format) +
                                               "; this build reads format versions " + std::to_string(kOldestFormatRead) +
                                               " to " + std::to_string(kFormatVersion));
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
  if (!r.ok()) return fail(DecodeStatus::Truncated, "the replay is truncated (it ends inside its header)");
  if (t.level < 0 || t.car < 0 || t.character < 0 || !std::isfinite(t.fixedDt) || t.fixedDt <= 0 || t.fixedDt > 1 ||
      !std::isfinite(t.frameDt) || t.frameDt < 0 || t.frameDt > 1)
    return fail(DecodeStatus::Damaged, "the replay is damaged (its level, car or step is out of range)");
  std::string why;
  if (format == 2) {
    const auto frameBytes = r.Le<std::uint32_t>();
    if (!r.ok() || frameBytes > r.left()) return fail(DecodeStatus::Truncated, "the replay is truncated (it ends inside its frames)");
    std::string blob(frameBytes, '\0');
    r.Bytes(blob.data(), frameBytes);
    const auto lengthBytes = r.Le<std::uint32_t>();
    if (!r.ok() || lengthBytes > r.left()) return fail(DecodeStatus::Truncated, "the replay is truncated (it ends inside its frames)");
    std::string lengthBlob(lengthBytes, '\0');
    r.Bytes(lengthBlob.data(), lengthBytes);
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
  } else {
    const auto frames = r.Le<std::uint32_t>();
    const auto checkpoints = r.Le<std::uint32_t>();
    const auto packedBytes = r.Le<std::uint32_t>();
    if (!r.ok()) return fail(DecodeStatus::Truncated, "the replay is truncated (it ends inside its header)");
    if (frames > kMaxFrames || checkpoints > frames)
      return fail(DecodeStatus::Damaged, "the replay is damaged (it counts more frames or checkpoints than an attempt has)");
    if (packedBytes > r.left()) return fail(DecodeStatus::Truncated, "the replay is truncated (it ends inside its frames)");
    if (!DecodeBody(bytes.substr(bytes.size() - r.left(), packedBytes), frames, checkpoints, t, why))
      return fail(DecodeStatus::Damaged, "the replay is damaged (" + why + ")");
    r.Skip(packedBytes);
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
