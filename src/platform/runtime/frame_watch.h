#pragma once
// Frame times of a run: the worst frame (for the --stats-every line and the closing line) and
// the --max-frame-ms limit.
//
// Exempt from both: the run's first second (the window opens, the first scene loads and
// uploads its meshes and textures) and the one frame in which each later scene becomes the
// active one. Every frame after that counts, the rest of a switch too: a new scene wakes behind
// the loading cover in slices, and the frames that wake it and start it must not stall.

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

  // One finished frame (`at`: the run's clock at its end; `sceneId` changes whenever a scene
  // becomes the active one, a reload of the same scene too; `scene` names it). Returns false
  // when the frame breaks the limit; over() then names it.
  bool Record(double ms, std::uint64_t frame, double at, std::uint32_t sceneId, const std::string& scene);

  // The worst frame outside the exemptions so far; ms == 0 when there was none.
  const FrameRecord& worst() const { return worst_; }
  // The worst frame since the last call, then forgotten (the --stats-every period).
  FrameRecord TakePeriodWorst();
  const FrameRecord& over() const { return over_; }

  // "43.2 ms (frame 812 at t=13.52 s in 'City')"
  static std::string Describe(const FrameRecord& r);

 private:
  double maxFrameMs_;
  std::uint32_t sceneId_ = 0;
  bool haveScene_ = false;
  FrameRecord worst_, periodWorst_, over_;
};

}  // namespace qm
