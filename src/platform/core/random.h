#pragma once
// The engine's one seeded random generator (--seed), so headless runs repeat exactly.
// Integer ranges [min, max) exclude max and return min when min >= max; float ranges include
// both ends.

#include <cstdint>

namespace qm::Random {
void InitState(std::uint64_t seed);
// The generator's whole state; each World keeps its own (saved and restored when the current
// World changes), so two Worlds never draw from each other's sequence.
std::uint64_t SaveState();
void RestoreState(std::uint64_t state);
int Range(int min, int max);
float Range(float min, float max);
// Uniform in [0, 1].
float value();
}  // namespace qm::Random
