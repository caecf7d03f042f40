#include "ads/reward_countdown.h"

#include "ads/label.h"
#include "ads/local_time.h"
#include "ads/text_format.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/store/store.h"

namespace Quillmoor::Menu::DailyReward {

QM_REGISTER_COMPONENT(RewardCountdown);

namespace {
constexpr const char* kTickRoutine = "RewardCountdownTick";
}

std::int64_t RewardCountdown::configuredSeconds() const {
  return static_cast<std::int64_t>(_countdownHours) * 3600 + static_cast<std::int64_t>(_countdownMinutes) * 60 +
         _countdownSeconds;
}

void RewardCountdown::Start() {
  if (_automaticStart) ForceInit();
}

void RewardCountdown::ForceInit() {
  const std::int64_t length = configuredSeconds();
  const std::int64_t now = LocalTime::Now();
  std::int64_t saved = length;
  std::int64_t savedAt = now;
  if (qm::Prefs::HasKey(kLastSavedCountdownKey))
    saved = qm::Prefs::GetInt(kLastSavedCountdownKey, static_cast<int>(length));
  if (qm::Prefs::HasKey(kLastSavedTimeKey)) {
    const std::string text = qm::Prefs::GetString(kLastSavedTimeKey);
    if (!LocalTime::Parse(text, savedAt)) {
      qm::Log::Warning("RewardCountdown: the saved time '" + text +
                       "' cannot be read; the countdown starts again from its full length");
      saved = length;
      savedAt = now;
    }
  }
  std::int64_t left = saved - (now - savedAt);
  // More than one countdown's length left is a damaged or hand-edited store, or a clock put
  // back: it would hold the reward back longer than any claim does.
  if (left > length) {
    qm::Log::Warning("RewardCountdown: " + std::to_string(left) + " s left is more than the countdown's " +
                     std::to_string(length) + " s; counting from its full length");
    left = length;
  }
  if (left <= 0) {
    BecomeReady();
    return;
  }
  _remaining = left;
  StartTicking();
}

void RewardCountdown::ResetCountdown() {
  qm::Prefs::DeleteKey(kLastSavedCountdownKey);
  qm::Prefs::DeleteKey(kLastSavedTimeKey);
  _rewardReady = false;
  _remaining = configuredSeconds();
  StartTicking();
}

void RewardCountdown::StartTicking() {
  StopRoutine(kTickRoutine);
  StartRoutine(kTickRoutine, Tick());
}

qm::Routine RewardCountdown::Tick() {
  while (_remaining > 0) {
    _remaining -= _step;
    Ads::SetLabelText(_countdownText.get(), Ads::FormatCountdown(_remaining, _countdownTimeFormat));
    co_await qm::Wait::Realtime(_tickWait);
  }
  BecomeReady();
}

void RewardCountdown::BecomeReady() {
  _rewardReady = true;
  Ads::SetLabelText(_countdownText.get(), _readyText);
  RewardReady.Invoke();
}

void RewardCountdown::OnDestroy() {
  qm::Prefs::SetString(kLastSavedTimeKey, LocalTime::Format(LocalTime::Now()));
  const std::int64_t left = _remaining > 0 ? _remaining : 0;
  qm::Prefs::SetInt(kLastSavedCountdownKey, left > 2147483647 ? 2147483647 : static_cast<int>(left));
}

}  // namespace Quillmoor::Menu::DailyReward
