#pragma once
// The game's own pieces of the level result panels: the failed-level statistics (which paints
// the statistic that lost the level red), two marker components, and the next-level button.

#include <string>
#include <vector>

#include "platform/core/validation.h"
#include "platform/core/world.h"
#include "platform/ui/graphic.h"

namespace Quillmoor::Game {

// Why a level attempt was lost.
enum class LevelLoss : int { Time = 0, Touches = 1, DeathZone = 2, LeftArea = 3 };

// The game's one way of writing a level's time (a countdown, a time left, a best time):
// minutes and whole seconds (rounded down), each at least two digits, "01:05". Negative parts
// read as 0.
std::string ClockText(float minutes, float seconds);

class FailedLevelStatsPopUp final : public qm::Behaviour {
  QM_COMPONENT(FailedLevelStatsPopUp)

 public:
  // From this touch count a panel shown without the referee's word blames the touches.
  static constexpr int MaxTouches = 3;
  static constexpr qm::Color kFailColour{1, 0, 0, 1};

  // Called by the referee just before it shows the panel: writes the attempt's collision
  // count into the touch label (which the panel reads when it starts) and why it was lost.
  // `timed`: whether the level has a countdown; without one the panel shows no time at all.
  void Prepare(LevelLoss reason, int touches, bool timed = true);
  // The reason headline is optional; the two statistics with their captions and frames are not.
  void Validate(qm::ContentProblems& p) const override {
    p.Require("_timeText", _timeText);
    p.RequireAll("_timeRelatedText", _timeRelatedText, true);
    p.Require("_timeFrame", _timeFrame);
    p.Require("_touchText", _touchText);
    p.RequireAll("_touchRelatedText", _touchRelatedText, true);
    p.Require("_touchFrame", _touchFrame);
  }

  void Start() override;
  int touches() const { return _touches; }

  template <class V>
  void Reflect(V& v) {
    v.Field("_timeText", _timeText);
    v.Field("_timeRelatedText", _timeRelatedText);
    v.Field("_timeFrame", _timeFrame);
    v.Field("_touchText", _touchText);
    v.Field("_touchRelatedText", _touchRelatedText);
    v.Field("_touchFrame", _touchFrame);
    v.Field("_reasonText", _reasonText);
    v.Field("_timeReason", _timeReason);
    v.Field("_touchReason", _touchReason);
    v.Field("_deathZoneReason", _deathZoneReason);
    v.Field("_leftAreaReason", _leftAreaReason);
  }

  qm::Ref<qm::Text> _timeText;                     // time statistic
  std::vector<qm::Ref<qm::Text>> _timeRelatedText; // its captions
  qm::Ref<qm::Image> _timeFrame;
  qm::Ref<qm::Text> _touchText;                    // must hold a decimal integer at start
  std::vector<qm::Ref<qm::Text>> _touchRelatedText;
  qm::Ref<qm::Image> _touchFrame;
  // The headline saying why the level was lost (optional), with its text per reason.
  qm::Ref<qm::Text> _reasonText;
  std::string _timeReason = "TIME IS UP";
  std::string _touchReason = "TOO MANY TOUCHES";
  std::string _deathZoneReason = "YOU LEFT THE ROAD";
  std::string _leftAreaReason = "YOU LEFT THE LEVEL";

 private:
  void ShowTimeStats(LevelLoss reason);
  void ShowTouchStats(LevelLoss reason);
  int _touches = 0;
  int _reason = -1;  // a LevelLoss once the referee prepared the panel
  bool _timed = true;
};

class FinishedLevelStatsPopUp final : public qm::Behaviour {
  QM_COMPONENT(FinishedLevelStatsPopUp)

 public:
  template <class V>
  void Reflect(V&) {}
};

class LevelStatusPopUp final : public qm::Behaviour {
  QM_COMPONENT(LevelStatusPopUp)

 public:
  template <class V>
  void Reflect(V&) {}
};

class NextLevelButton final : public qm::Behaviour {
  QM_COMPONENT(NextLevelButton)

 public:
  // "LevelID" + 1 (ahead of the scene reload that plays the next level).
  void IncreaseLevelIndex();

  template <class V>
  void Reflect(V& v) {
    v.Method("IncreaseLevelIndex", &NextLevelButton::IncreaseLevelIndex);
  }
};

}  // namespace Quillmoor::Game
