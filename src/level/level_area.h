#pragma once
// LevelArea: the ground a career level is played on. On the level's root: a rectangle of
// `halfSize` metres either side of the root along its own x and z. A car that leaves it is put
// back at the level's start (the level's first child, "Start") with a short notice on the HUD,
// or loses the level with the reason on the failed panel, as `onLeave` says. Nothing happens
// once the attempt is over (won or lost).

#include <string>

#include "platform/core/component.h"
#include "platform/core/enum_names.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/ui/graphic.h"

namespace Quillmoor::Game {

enum class LeaveRule : int { Reset = 0, Lose = 1 };
QM_ENUM_NAMES(LeaveRule, LeaveRule::Reset, LeaveRule::Lose)

class LevelArea final : public qm::Behaviour {
  QM_COMPONENT(LevelArea)

 public:
  qm::Vector2 halfSize{24.0f, 28.0f};  // metres along the root's x and z
  LeaveRule onLeave = LeaveRule::Reset;
  qm::Ref<qm::Text> _notice;           // where the reset's notice shows (the level's hint)
  std::string _noticeText = "You left the level: back to the start";
  float _noticeSeconds = 3.0f;

  void Update() override;
  // Whether a world point lies on the level's ground.
  bool Contains(const qm::Vector3& world) const;
  int resets() const { return resets_; }

  template <class V>
  void Reflect(V& v) {
    v.Field("halfSize", halfSize);
    v.Field("onLeave", onLeave);
    v.Field("_notice", _notice);
    v.Field("_noticeText", _noticeText);
    v.Field("_noticeSeconds", _noticeSeconds);
  }

 private:
  void PutBack(qm::GameObject* car);
  qm::Routine ShowNotice();

  qm::Ref<qm::GameObject> car_;
  std::string hint_;  // the notice label's own text, shown again after the notice
  bool noticeUp_ = false;
  int resets_ = 0;
};

}  // namespace Quillmoor::Game
