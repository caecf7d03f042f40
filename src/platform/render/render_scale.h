#pragma once
// The automatic render scale: the 3D scene is drawn at a fraction of the window's pixels when
// frames are slow (a software rasteriser's cost follows the pixel count), and the interface is
// always drawn at the window's own resolution on top.
//
// The controller watches what the renderer itself costs a frame (from its start to the end of
// the swap, in wall milliseconds) and aims it at a budget that leaves the rest of a 60 frames a
// second frame to the game. It decides on the median of a few frames, so a slow frame or two
// (a load, a hitch) do not change the picture; far over the budget it goes straight to the
// scale the cost asks for (entering a scene at full resolution on a slow machine would
// otherwise crawl down for seconds), near it in steps of 0.05. It rises again only when the
// cost at the next step up would still be well inside the budget (no flicker between two
// steps).

namespace qm {

class RenderScaleController {
 public:
  static constexpr float kMin = 0.5f, kMax = 1.0f, kStep = 0.05f;
  static constexpr double kBudgetMs = 13.0;  // of the 16.7 ms of a frame at 60 a second
  static constexpr int kFramesPerDecision = 10;

  // One frame's renderer cost at the current scale; returns the scale for the next frame.
  float Update(double renderMs);
  float scale() const { return scale_; }
  void Reset() { *this = {}; }

 private:
  float scale_ = kMax;
  double ms_[kFramesPerDecision] = {};
  int frames_ = 0;
};

}  // namespace qm
