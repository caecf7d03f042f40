#pragma once
// GuidanceFraming: what the driving cameras add so that what leads the player (the active
// objects tagged "GuidanceTarget": the arrow over the next gate, the trailer to back onto
// until it is coupled) is drawn in the screen's free middle, clear of the driving interface at the edges
// (title and counters above, wheel and pedals below, buttons at the sides).
//
// After its camera has placed and aimed itself, the camera turns by the least yaw and pitch
// that bring the target inside `safe` (viewport units), at most `maxTurn` degrees each way so
// the car stays in the picture, easing towards the turn it needs. A target behind the camera,
// or none, turns nothing.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/gameobject.h"
#include "platform/core/math.h"
#include "platform/render/camera.h"

namespace Quillmoor {

class GuidanceFraming {
 public:
  static constexpr const char* kTag = "GuidanceTarget";

  // Viewport box (x, y, width, height from the bottom left) the target is kept inside.
  float safeX = 0.32f, safeY = 0.24f, safeW = 0.36f, safeH = 0.46f;
  float maxTurn = 30.0f;  // degrees
  float rate = 10.0f;     // 1/s: how fast the turn follows what is needed
  float groundY = 0.0f;   // metres: the height of the ground under the arrow (the car's)

  // Turns `self` (the camera's transform, as its follow logic left it this frame).
  void Apply(qm::Transform& self, const qm::Camera& camera, float dt);
  // Degrees currently added (yaw right, pitch up), for tests.
  float yaw() const { return yaw_; }
  float pitch() const { return pitch_; }

 private:
  // The active targets this frame.
  const std::vector<qm::GameObject*>& Targets();

  std::vector<qm::GameObject*> live_;
  float yaw_ = 0.0f, pitch_ = 0.0f;
};

}  // namespace Quillmoor
