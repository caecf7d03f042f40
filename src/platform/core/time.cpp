/*
 * Reads a steady clock from a zero point taken at construction, rounds it down to whole frame
 * quanta, and puts the shared game-time statics back to their start values.
 */
#include "platform/core/time.h"

#include <chrono>
#include <cmath>

namespace qm {
namespace {
double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// source_ is declared before origin_, so it is ready when origin_ takes its first reading.
RealClock::RealClock(std::function<double()> source)
    : source_(source ? std::move(source) : std::function<double()>(SteadySeconds)), origin_(source_()) {}

// Floors to the quantum: 0.0101 s is 41.37 quanta and reads as 41/4096 s.
double RealClock::Now() { return std::floor((source_() - origin_) / kFrameQuantum) * kFrameQuantum; }

void Time::Reset() {
  delta_ = unscaledDelta_ = time_ = unscaledTime_ = realtime_ = fixedTime_ = fixedLeftover_ = 0;
  timeScale_ = 1.0f;
  fixedDeltaTime_ = 0.02f;
  maximumDeltaTime_ = 0.3333333f;
  frameCount_ = 0;
  inFixedStep_ = false;
}
}  // namespace qm
