#pragma once
// Result lines of the career while the autopilot drives (the demo, --autopilot runs): one line
// per level on standard output when the level ends, and a summary after the last level.
//
//   level 3: won, 3 stars, time left -, 0 collisions, 3 coins
//   career: 12 of 12 levels won, 36 stars, 0 collisions, 36 coins
//
// A lost level also ends the run with exit code 1, so a scripted or --autopilot run fails at
// once instead of waiting out its time. The tallies live across scene reloads (each level is a
// reload of the driving scene) and start again with the first level of the career.

#include "platform/core/component.h"

class ParkingManager;

namespace Quillmoor::Game {

class DemoReport final : public qm::Behaviour {
  QM_COMPONENT(DemoReport)

 public:
  int _lastLevel = 9;  // 0-based index of the career's last level: the summary follows it

  void Start() override;
  void Update() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_lastLevel", _lastLevel);
  }

 private:
  void Report(bool won);

  qm::Ref<ParkingManager> manager_;
  bool hadManager_ = false;
  bool reported_ = false;
  bool replayed_ = false;  // the scene plays a recording: nothing to report
  int level_ = 0;
  int coinsAtStart_ = 0;
  int collisions_ = 0;  // the count last seen (the referee goes away at the collision limit)
};

}  // namespace Quillmoor::Game
