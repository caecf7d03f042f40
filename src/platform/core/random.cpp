/*
 * Draws integers and floats alike from one shared 64-bit state, so the order of calls decides what
 * each returns.
 */
#include "platform/core/random.h"

namespace qm::Random {
namespace {
// SplitMix64: small, fast, identical on every platform (std distributions are not).
std::uint64_t g_state = 0x9E3779B97F4A7C15ull;
std::uint64_t Next() {
  std::uint64_t z = (g_state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

void InitState(std::uint64_t seed) { g_state = seed * 0x2545F4914F6CDD1Dull + 1; }
std::uint64_t SaveState() { return g_state; }
void RestoreState(std::uint64_t state) { g_state = state; }

int Range(int min, int max) {
  if (min >= max) return min;
  // Widening first keeps INT_MIN to INT_MAX from overflowing; the early return above rules out a
  // zero span.
  std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
  return static_cast<int>(min + static_cast<std::int64_t>(Next() % span));
}

// 24 bits fit a float exactly, and dividing by 2^24 - 1 lets the result reach 1.
float value() { return static_cast<float>(Next() >> 40) / static_cast<float>((1u << 24) - 1); }

float Range(float min, float max) { return min + (max - min) * value(); }
}  // namespace qm::Random
