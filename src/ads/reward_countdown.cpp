/*
 * Runs the daily countdown held in `_remaining`. ForceInit derives its start value from the stored
 * keys and ResetCountdown from the configured length; both then hand over to a single named tick
 * routine. A countdown that runs out, or has nothing left at initialisation, ends in BecomeReady,
 * and OnDestroy writes the two keys that the next ForceInit reads.
 */
#include "ads/reward_countdown.h"

#include "ads/label.h"
#include "ads/local_time.h"
#include "game/text_format.h"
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
  // Widened before multiplying: 600000 hours is 2160000000 s, more than a 32-bit int holds.
  return static_cast<std::int64_t>(_countdownHours) * 3600 + static_cast<std::int64_t>(_countdownMinutes) * 60 +
         _countdownSeconds;
}

void RewardCountdown::Start() {
  if (_automaticStart) ForceInit();
}

void RewardCountdown::ForceInit() {
  const std::int64_t length = configuredSeconds();
  const std::int64_t now = LocalTime::Now();
  if (_firstRewardReady && !Keys::Has(Keys::kLastSavedCountdown) && !Keys::Has(Keys::kLastSavedTime) &&
      Keys::Get(Keys::kDailyRewardClaimed) == 0) {
    BecomeReady();
    return;
  }
  std::int64_t saved = length;
  std::int64_t savedAt = now;
  if (Keys::Has(Keys::kLastSavedCountdown)) saved = Keys::Get(Keys::kLastSavedCountdown);
  if (Keys::Has(Keys::kLastSavedTime)) {
    const std::string text = Keys::Get(Keys::kLastSavedTime);
    if (!LocalTime::Parse(text, savedAt)) {
      qm::Log::Warning("RewardCountdown: the saved time '" + text +
                       "' cannot be read; the countdown starts again from its full length");
      saved = length;
      savedAt = now;
    }
  }
  // With 3600 s saved 1000 s ago, 2600 are left. Without saved keys the elapsed part is 0 and the
  // full length remains.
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
  // The stored claim keeps a later ForceInit that finds no saved keys from taking the first-reward
  // shortcut.
  Keys::Set(Keys::kDailyRewardClaimed, 1);
  Keys::Delete(Keys::kLastSavedCountdown);
  Keys::Delete(Keys::kLastSavedTime);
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
    // Subtracting before the wait gives one wait per second: from 2 the label shows 1, then 0, and
    // the reward follows the second wait.
    _remaining -= _step;
    Ads::SetLabelText(_countdownText.get(), FormatCountdown(_remaining, _countdownTimeFormat));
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
  Keys::Set(Keys::kLastSavedTime, LocalTime::Format(LocalTime::Now()));
  const std::int64_t left = _remaining > 0 ? _remaining : 0;
  // The key is stored as an int, so a longer remainder is capped at the largest 32-bit value.
  Keys::Set(Keys::kLastSavedCountdown, left > 2147483647 ? 2147483647 : static_cast<int>(left));
}

}  // namespace Quillmoor::Menu::DailyReward
