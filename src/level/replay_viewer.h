#pragma once
// The viewer of a recorded attempt in a window: the game's own scene re-runs from the tape
// while this overlay tells where it is and takes the viewer's keys:
//   Space      play / pause
//   Right      one frame (paused)
//   Up / Down  speed ×2 / ÷2, from 0.25× to 4×
//   C          next camera (the input component's own key)
// Speed changes how fast frames are shown, never their length, so what is seen is exactly
// what was recorded.

#include "platform/core/component.h"

namespace Quillmoor::Game {

class ReplayViewer final : public qm::Behaviour {
  QM_COMPONENT(ReplayViewer)

 public:
  static constexpr double kMinSpeed = 0.25, kMaxSpeed = 4.0;

  void Update() override;
  void OnGUI() override;

  template <class V>
  void Reflect(V&) {}
};

}  // namespace Quillmoor::Game
