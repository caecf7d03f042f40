#pragma once
// Game time. The World advances it once per frame from an injectable clock: a real clock for
// play, a manual clock for tests and headless runs (deterministic). All values in seconds.

#include <cstdint>
#include <functional>

namespace qm {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since an arbitrary origin; never decreases.
  virtual double Now() = 0;
};

// The real clock reads in whole quanta of kFrameQuantum seconds (a power of two), so every
// frame length it gives is a small multiple of the quantum, exact in a double, and a manual clock
// stepped by the same lengths later (a recording re-run) computes the very same frame lengths
// bit for bit, whatever time it started at. 1/4096 s is far below a frame, so play feels the same.
inline constexpr double kFrameQuantum = 1.0 / 4096.0;

class RealClock final : public Clock {
 public:
  // `source`: seconds of a steady clock (tests give their own); by default the system's.
  explicit RealClock(std::function<double()> source = {});
  double Now() override;

 private:
  std::function<double()> source_;
  double origin_;
};

// Moves only when told to.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(double start = 0.0) : now_(start) {}
  double Now() override { return now_; }
  void Advance(double seconds) { now_ += seconds; }

 private:
  double now_;
};

class Time {
 public:
  // Scaled seconds of the current frame; inside FixedUpdate and physics, the fixed step.
  static float deltaTime() { return inFixedStep_ ? fixedDeltaTime_ : static_cast<float>(delta_); }
  static float unscaledDeltaTime() { return static_cast<float>(unscaledDelta_); }
  // The same, unrounded: what a recording keeps to step a re-run by exactly.
  static double unscaledDeltaAsDouble() { return unscaledDelta_; }
  // Scaled time at the start of the frame (fixed time inside a fixed step).
  static float time() { return static_cast<float>(timeAsDouble()); }
  static double timeAsDouble() { return inFixedStep_ ? fixedTime_ : time_; }
  static float unscaledTime() { return static_cast<float>(unscaledTime_); }
  static double unscaledTimeAsDouble() { return unscaledTime_; }
  // Real seconds since the world started (from the world's clock).
  static float realtimeSinceStartup() { return static_cast<float>(realtime_); }
  static double realtimeAsDouble() { return realtime_; }
  static float timeScale() { return timeScale_; }
  // Negative values are treated as 0. 0 stops scaled time and fixed steps.
  static void SetTimeScale(float s) { timeScale_ = s < 0.0f ? 0.0f : s; }
  static std::uint64_t frameCount() { return frameCount_; }
  static float fixedDeltaTime() { return fixedDeltaTime_; }
  static void SetFixedDeltaTime(float s) { fixedDeltaTime_ = s; }
  static double fixedTimeAsDouble() { return fixedTime_; }
  // Game time carried over to the next fixed step (0 up to a step), counted from the last reset
  // of the fixed phase: where the frame stands between two steps. It depends only on the frame
  // lengths since that reset, never on where in its frame the reset came, so a re-run of the
  // same frames stands at the same place.
  static double fixedLeftover() { return fixedLeftover_; }
  static bool inFixedTimeStep() { return inFixedStep_; }
  // Longest unscaled frame the world accepts (a stall does not run hundreds of fixed steps).
  static float maximumDeltaTime() { return maximumDeltaTime_; }
  static void SetMaximumDeltaTime(float s) { maximumDeltaTime_ = s; }

  // Back to the start state (a new World does this).
  static void Reset();

 private:
  friend class World;
  static inline double delta_ = 0, unscaledDelta_ = 0, time_ = 0, unscaledTime_ = 0, realtime_ = 0;
  static inline double fixedTime_ = 0;
  static inline double fixedLeftover_ = 0;
  static inline float timeScale_ = 1.0f, fixedDeltaTime_ = 0.02f, maximumDeltaTime_ = 0.3333333f;
  static inline std::uint64_t frameCount_ = 0;
  static inline bool inFixedStep_ = false;
};

}  // namespace qm
