#include "ui/level_result.h"

#include <cmath>
#include <string>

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

std::string ClockText(float minutes, float seconds) {
  const long long m = minutes > 0 ? static_cast<long long>(std::floor(minutes)) : 0;
  const long long s = seconds > 0 ? static_cast<long long>(std::floor(seconds)) : 0;
  const std::string mm = qm::Strings::FromInt(m), ss = qm::Strings::FromInt(s);
  return (m < 10 ? "0" + mm : mm) + ":" + (s < 10 ? "0" + ss : ss);
}

void FailedLevelStatsPopUp::Prepare(LevelLoss reason, int touches, bool timed) {
  _reason = static_cast<int>(reason);
  _timed = timed;
  if (qm::Text* t = _touchText.get()) t->text = qm::Strings::FromInt(touches);
  if (qm::Text* r = _reasonText.get()) {
    switch (reason) {
      case LevelLoss::Time: r->text = _timeReason; break;
      case LevelLoss::Touches: r->text = _touchReason; break;
      case LevelLoss::DeathZone: r->text = _deathZoneReason; break;
      case LevelLoss::LeftArea: r->text = _leftAreaReason; break;
    }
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
    if (_timeText) _timeText->text = ClockText(0, 0);
    return;
  }
  // A level without a countdown has no time to show: the whole statistic goes.
  if (!_timed) {
    if (_timeFrame) _timeFrame->gameObject()->SetActive(false);
    if (_timeText) _timeText->gameObject()->SetActive(false);
    for (const auto& t : _timeRelatedText)
      if (t) t->gameObject()->SetActive(false);
    return;
  }
  const Core::CareerProgress career;
  const Core::BestTime best = career.Best(career.CurrentLevel());
  const float m = best.minutes;
  const float s = best.seconds;
  // No best time yet (never won): a dash, not a time of nothing.
  if (_timeText) _timeText->text = m <= 0 && s <= 0 ? "--:--" : ClockText(m, s);
}

void FailedLevelStatsPopUp::ShowTouchStats(LevelLoss reason) {
  if (reason != LevelLoss::Touches) return;
  for (const auto& t : _touchRelatedText)
    if (t) t->color = kFailColour;
  if (_touchFrame) _touchFrame->color = kFailColour;
}

void NextLevelButton::IncreaseLevelIndex() { Core::CareerProgress().AdvanceToNextLevel(); }

}  // namespace Quillmoor::Game
