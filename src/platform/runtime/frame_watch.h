#pragma once
// Frame times of a run: the worst frame (for the --stats-every line and the closing line) and
// the --max-frame-ms limit.
//
// The run's first second is exempt from both: the window opens and the first scene loads and
// uploads its meshes and textures there, before anyone waits for a frame. Every later frame
// counts, a switch to another scene too: a new scene wakes behind the loading cover in slices,
// so entering it must not stall a frame either.

#include <cstdint>
#include <string>

namespace qm {

struct FrameRecord {
  double ms = 0;           // wall time of the frame, end to end
  std::uint64_t frame = 0;  // the run's frame number
  double at = 0;           // the run's clock at the frame's end, in seconds
  std::string scene;
};

class FrameWatch {
 public:
  static constexpr double kRunGraceSeconds = 1.0;

  // maxFrameMs <= 0: no limit.
  explicit FrameWatch(double maxFrameMs = 0) : maxFrameMs_(maxFrameMs) {}

  // One finished frame (`at`: the run's clock at its end; `scene` names the frame's scene).
  // Returns false when the frame breaks the limit; over() then names it.
  bool Record(double ms, std::uint64_t frame, double at, const std::string& scene);

  // The worst frame after the run's first second so far; ms == 0 when there was none.
  const FrameRecord& worst() const { return worst_; }
  // The worst frame since the last call, then forgotten (the --stats-every period).
  FrameRecord TakePeriodWorst();
  const FrameRecord& over() const { return over_; }

  // "43.2 ms (frame 812 at t=13.52 s in 'City')"
  static std::string Describe(const FrameRecord& r);

 private:
  double maxFrameMs_;
  FrameRecord worst_, periodWorst_, over_;
};

}  // namespace qm
