#pragma once
// An adaptive binary range coder (the carry-less low/range scheme with 11-bit probabilities),
// the entropy stage of recorded attempts: each modelled bit costs about -log2 of how likely
// its model thought it, so a value that nearly always repeats costs a hundredth of a bit.
//
// A model bit (`Bit`) learns the odds of its 0 as it is used: the encoder and decoder adapt
// alike, so both must meet the same bits in the same order. The decoder never reads past its
// input: bytes missing at the end read as zeros and set `overrun()`, which a caller treats as
// damage (a stream the encoder wrote is never overrun).

#include <cstdint>
#include <string>
#include <string_view>

namespace Quillmoor::Replay::Coding {

inline constexpr int kProbBits = 11;           // probabilities are out of 2048
inline constexpr std::uint32_t kProbOne = 1u << kProbBits;
inline constexpr int kAdaptShift = 5;          // each use moves the odds 1/32 of the way
inline constexpr std::uint32_t kTop = 1u << 24; // below this much range a byte goes out

// Significant bits of v (0 for 0).
inline int BitLength(std::uint64_t v) { return v ? 64 - __builtin_clzll(v) : 0; }

struct Bit {
  std::uint16_t zero = kProbOne / 2;  // odds of a 0, of kProbOne
};

class Encoder {
 public:
  void Put(Bit& b, bool bit) {
    const std::uint32_t bound = (range_ >> kProbBits) * b.zero;
    if (!bit) {
      range_ = bound;
      b.zero = static_cast<std::uint16_t>(b.zero + ((kProbOne - b.zero) >> kAdaptShift));
    } else {
      low_ += bound;
      range_ -= bound;
      b.zero = static_cast<std::uint16_t>(b.zero - (b.zero >> kAdaptShift));
    }
    Normalise();
  }
  // `n` (up to 64) bits of `v` at even odds, the highest first.
  void PutDirect(std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      range_ >>= 1;
      if ((v >> i) & 1) low_ += range_;
      Normalise();
    }
  }
  std::string Finish() {
    for (int i = 0; i < 5; ++i) ShiftLow();
    return std::move(out_);
  }

 private:
  void Normalise() {
    while (range_ < kTop) {
      range_ <<= 8;
      ShiftLow();
    }
  }
  // The byte leaving the top of `low`, held back while a carry may still reach it.
  void ShiftLow() {
    if (static_cast<std::uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
      const auto carry = static_cast<std::uint8_t>(low_ >> 32);
      std::uint8_t held = cache_;
      do {
        out_.push_back(static_cast<char>(static_cast<std::uint8_t>(held + carry)));
        held = 0xFF;
      } while (--pending_ != 0);
      cache_ = static_cast<std::uint8_t>(low_ >> 24);
    }
    ++pending_;
    low_ = (low_ & 0x00FFFFFFu) << 8;
  }

  std::uint64_t low_ = 0;
  std::uint32_t range_ = 0xFFFFFFFFu;
  std::uint8_t cache_ = 0;
  std::uint64_t pending_ = 1;
  std::string out_;
};

class Decoder {
 public:
  explicit Decoder(std::string_view in) : in_(in) {
    for (int i = 0; i < 5; ++i) code_ = (code_ << 8) | Next();
  }
  bool Get(Bit& b) {
    const std::uint32_t bound = (range_ >> kProbBits) * b.zero;
    bool bit;
    if (code_ < bound) {
      range_ = bound;
      b.zero = static_cast<std::uint16_t>(b.zero + ((kProbOne - b.zero) >> kAdaptShift));
      bit = false;
    } else {
      code_ -= bound;
      range_ -= bound;
      b.zero = static_cast<std::uint16_t>(b.zero - (b.zero >> kAdaptShift));
      bit = true;
    }
    Normalise();
    return bit;
  }
  std::uint64_t GetDirect(int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
      range_ >>= 1;
      const bool one = code_ >= range_;
      if (one) code_ -= range_;
      v = (v << 1) | (one ? 1u : 0u);
      Normalise();
    }
    return v;
  }
  bool overrun() const { return overrun_; }

 private:
  void Normalise() {
    while (range_ < kTop) {
      range_ <<= 8;
      code_ = (code_ << 8) | Next();
    }
  }
  std::uint32_t Next() {
    if (at_ >= in_.size()) {
      overrun_ = true;
      return 0;
    }
    return static_cast<std::uint8_t>(in_[at_++]);
  }

  std::string_view in_;
  std::size_t at_ = 0;
  std::uint32_t code_ = 0;
  std::uint32_t range_ = 0xFFFFFFFFu;
  bool overrun_ = false;
};

// A whole number below 2^63, cheap when small: its bit length through a
// tree of model bits, the bit below the top through a model of that length, the rest at even
// odds (the low bits of a residual are noise).
class Number {
 public:
  static constexpr int kMaxLength = 63;

  void Put(Encoder& e, std::uint64_t v) {
    const int length = BitLength(v);
    int node = 1;
    for (int i = 5; i >= 0; --i) {
      const bool bit = (length >> i) & 1;
      e.Put(lengthTree_[node], bit);
      node = node * 2 + (bit ? 1 : 0);
    }
    if (length < 2) return;
    e.Put(second_[length], (v >> (length - 2)) & 1);
    e.PutDirect(v, length - 2);
  }
  // False for a length no encoder writes.
  bool Get(Decoder& d, std::uint64_t& v) {
    int node = 1;
    for (int i = 0; i < 6; ++i) node = node * 2 + (d.Get(lengthTree_[node]) ? 1 : 0);
    const int length = node - 64;
    if (length > kMaxLength) return false;
    v = length == 0 ? 0 : 1;
    if (length < 2) return true;
    v = (v << 1) | (d.Get(second_[length]) ? 1 : 0);
    v = (v << (length - 2)) | d.GetDirect(length - 2);
    return true;
  }

 private:
  Bit lengthTree_[64];
  Bit second_[64];
};

inline std::uint64_t ZigZag(std::int64_t v) {
  return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
inline std::int64_t UnZigZag(std::uint64_t z) {
  return static_cast<std::int64_t>(z >> 1) ^ -static_cast<std::int64_t>(z & 1);
}

}  // namespace Quillmoor::Replay::Coding
