#include "platform/runtime/frame_watch.h"

#include <cstdio>

namespace qm {

bool FrameWatch::Record(double ms, std::uint64_t frame, double at, std::uint32_t sceneId, const std::string& scene) {
  const bool sceneChanged = !haveScene_ || sceneId != sceneId_;
  haveScene_ = true;
  sceneId_ = sceneId;
  // The small tolerance keeps a frame that ends exactly one second in (a fixed 0.02 s clock
  // lands on it) outside the grace, as a person counting frames would expect.
  if (sceneChanged || at < kRunGraceSeconds - 1e-9) return true;
  if (ms > periodWorst_.ms) periodWorst_ = {ms, frame, at, scene};
  if (ms > worst_.ms) worst_ = {ms, frame, at, scene};
  if (maxFrameMs_ > 0 && ms > maxFrameMs_) {
    over_ = {ms, frame, at, scene};
    return false;
  }
  return true;
}

FrameRecord FrameWatch::TakePeriodWorst() {
  FrameRecord r = periodWorst_;
  periodWorst_ = {};
  return r;
}

std::string FrameWatch::Describe(const FrameRecord& r) {
  char text[96];
  std::snprintf(text, sizeof text, "%.1f ms (frame %llu at t=%.2f s in '", r.ms, static_cast<unsigned long long>(r.frame), r.at);
  return text + r.scene + "')";
}

}  // namespace qm
