#pragma once
// Frame times of a run: the worst frame (for the --stats-every line and the closing line) and
// the --max-frame-ms limit.
//
// A scene's first second is exempt from both: its first frame carries the load itself, and the
// frames right after it upload meshes and textures on first sight. What a player feels as a
// stall is a long frame once the scene is under way.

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
  static constexpr double kSceneGraceSeconds = 1.0;

  // maxFrameMs <= 0: no limit.
  explicit FrameWatch(double maxFrameMs = 0) : maxFrameMs_(maxFrameMs) {}

  // One finished frame. `sceneId` changes whenever a scene is activated (a reload of the same
  // scene too). Returns false when the frame breaks the limit; over() then names it.
  bool Record(double ms, std::uint64_t frame, double at, std::uint32_t sceneId, const std::string& scene);

  // The worst frame outside the scenes' first seconds so far; ms == 0 when there was none.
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
  double sceneStart_ = 0;
  FrameRecord worst_, periodWorst_, over_;
};

}  // namespace qm
