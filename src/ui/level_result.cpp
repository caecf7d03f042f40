#include "ui/level_result.h"

#include <cmath>

#include "game/career_progress.h"
#include "game/keys.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/text.h"

namespace Quillmoor::Game {

QM_REGISTER_COMPONENT(FailedLevelStatsPopUp);
QM_REGISTER_COMPONENT(FinishedLevelStatsPopUp);
QM_REGISTER_COMPONENT(LevelStatusPopUp);
QM_REGISTER_COMPONENT(NextLevelButton);

void FailedLevelStatsPopUp::Prepare(LevelLoss reason, int touches) {
  _reason = static_cast<int>(reason);
  if (qm::Text* t = _touchText.get()) t->text = qm::Strings::FromInt(touches);
  if (qm::Text* r = _reasonText.get()) {
    r->text = reason == LevelLoss::Time ? _timeReason : reason == LevelLoss::Touches ? _touchReason : _deathZoneReason;
  }
}

void FailedLevelStatsPopUp::Start() {
  const std::string shown = _touchText ? _touchText->text : std::string();
  if (!qm::Strings::ParseInt(shown, _touches)) {
    qm::Log::Warning("FailedLevelStatsPopUp: touch label " + qm::Strings::Quoted(shown) + " is not a whole number; reading 0");
    _touches = 0;
  }
  // Which statistic lost the level: the referee says; a panel shown without it goes by the
  // count. (The referee's word matters: a countdown can run out after three touches.)
  LevelLoss reason = _touches < MaxTouches ? LevelLoss::Time : LevelLoss::Touches;
  if (_reason >= 0) reason = static_cast<LevelLoss>(_reason);
  ShowTimeStats(reason);
  ShowTouchStats(reason);
}

void FailedLevelStatsPopUp::ShowTimeStats(LevelLoss reason) {
  // A death zone loses on neither statistic: the time shows the best result, nothing red.
  if (reason == LevelLoss::Time) {
    for (const auto& t : _timeRelatedText)
      if (t) t->color = kFailColour;
    if (_timeFrame) _timeFrame->color = kFailColour;
    if (_timeText) _timeText->text = "00:00";
    return;
  }
  const Core::CareerProgress career;
  const Core::BestTime best = career.Best(career.CurrentLevel());
  const float m = best.minutes;
  const float s = best.seconds;
  if (_timeText)
    _timeText->text = qm::Strings::FromFloat(m) + ":" + qm::Strings::FromInt(static_cast<long long>(std::floor(s)));
}

void FailedLevelStatsPopUp::ShowTouchStats(LevelLoss reason) {
  if (reason != LevelLoss::Touches) return;
  for (const auto& t : _touchRelatedText)
    if (t) t->color = kFailColour;
  if (_touchFrame) _touchFrame->color = kFailColour;
}

void NextLevelButton::IncreaseLevelIndex() { Core::CareerProgress().AdvanceToNextLevel(); }

}  // namespace Quillmoor::Game
