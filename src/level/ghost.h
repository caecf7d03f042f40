#pragma once
// The ghost: the level's best recorded win driven again beside the player, as a translucent
// copy of the car it was won with. It is drawn only: no body in the physics world (nothing to
// hit, nothing that can block the car), no sound. It follows the recording's pose checkpoints
// in game time from the attempt's first frame, and rests at the last one.
//
// Spawned by the game at the start of each recorded career attempt when the level has a best
// win and the settings switch "Ghost" is on (the default).

#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "vehicle/replay_tape.h"

namespace Quillmoor::Game {

class ReplayGhost final : public qm::Behaviour {
  QM_COMPONENT(ReplayGhost)

 public:
  // Opacity of the ghost's paint, 0..1.
  float alpha = 0.35f;

  // Builds the visible parts from the car template the recording was made with; false when
  // the tape has no poses or the car is not there.
  bool Show(std::shared_ptr<const Replay::Tape> tape);

  // Where the ghost stands after `seconds` of game time (checkpoints interpolated).
  static void PoseAt(const Replay::Tape& tape, double seconds, qm::Vector3& position, float& yaw);

  void Update() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("alpha", alpha);
  }

 private:
  std::shared_ptr<const Replay::Tape> tape_;
  double seconds_ = 0;
};

// Spawns the ghost of `level`'s best win from dataDir, unless the switch is off or there is none.
void SpawnGhost(const std::string& dataDir, int level);

}  // namespace Quillmoor::Game
