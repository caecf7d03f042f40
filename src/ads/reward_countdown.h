#pragma once
// RewardCountdown: the daily reward's countdown in real time, carried across restarts.
//
// When it is destroyed (scene change, quit) it saves the whole seconds left under
// "LastSavedCountdown" and the local time under "LastSavedTime" (LocalTime's text form,
// "YYYY-MM-DD HH:MM:SS"); the next initialisation takes the wall-clock time since then off.
// While counting, the label shows the remaining time less the tick just taken ("59" at once
// for 60 s left), falls by one each real second, and after as many seconds as were left the
// reward is ready: `_readyText` is shown and RewardReady raised.
//
// With `_firstRewardReady` the very first countdown (no saved keys and no claim ever stored
// under "DailyRewardClaimed") is ready at once, so a new player can claim on the first day;
// a restart after a claim whose keys were never saved still starts the full length.
// More than a day left shows the hours past 24 ("24:53:17") when the format has no days, and a
// saved time left beyond the configured length (a damaged store, a clock put back) counts from
// the full length, with a warning.
//
// A saved time that cannot be read (another format, a damaged store) is logged and the
// countdown starts again from its full length. A second ForceInit or ResetCountdown while
// counting replaces the running countdown instead of running two side by side.

#include <cstdint>
#include <string>

#include "game/keys.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/validation.h"

namespace Quillmoor::Menu::DailyReward {

class RewardCountdown final : public qm::Behaviour {
  QM_COMPONENT(RewardCountdown)

 public:
  void Validate(qm::ContentProblems& p) const override { p.Require("_countdownText", _countdownText); }

  template <class V>
  void Reflect(V& v) {
    v.Field("RewardReady", RewardReady);
    v.Field("_automaticStart", _automaticStart);
    v.Field("_firstRewardReady", _firstRewardReady);
    v.Field("_countdownHours", _countdownHours);
    v.Field("_countdownMinutes", _countdownMinutes);
    v.Field("_countdownSeconds", _countdownSeconds);
    v.Field("_countdownText", _countdownText);
    v.Field("_countdownTimeFormat", _countdownTimeFormat);
    v.Field("_readyText", _readyText);
    v.Method("ForceInit", &RewardCountdown::ForceInit);
    v.Method("ResetCountdown", &RewardCountdown::ResetCountdown);
  }

  // Raised when the countdown reaches its end (listeners set in the scene).
  qm::SceneEvent RewardReady;

  // Resumes from the saved keys (or starts the full length when there are none).
  void ForceInit();
  // The claim: forgets the saved keys and starts a full countdown.
  void ResetCountdown();
  bool IsRewardReady() const { return _rewardReady; }

  // Whole seconds left of the running countdown.
  std::int64_t remainingSeconds() const { return _remaining; }
  std::int64_t configuredSeconds() const;

  // Scene values, for set-up in code.
  void SetLength(int hours, int minutes, int seconds) {
    _countdownHours = hours;
    _countdownMinutes = minutes;
    _countdownSeconds = seconds;
  }
  void SetAutomaticStart(bool on) { _automaticStart = on; }
  void SetFirstRewardReady(bool on) { _firstRewardReady = on; }
  void SetLabel(qm::Component* label) { _countdownText = label; }
  void SetTimeFormat(std::string format) { _countdownTimeFormat = std::move(format); }
  void SetReadyText(std::string text) { _readyText = std::move(text); }

  void Start() override;
  void OnDestroy() override;

 private:
  qm::Routine Tick();
  void StartTicking();
  void BecomeReady();

  bool _automaticStart = false;
  bool _firstRewardReady = false;
  int _countdownHours = 0;
  int _countdownMinutes = 0;
  int _countdownSeconds = 0;
  qm::Ref<qm::Component> _countdownText;  // a Text label
  std::string _countdownTimeFormat;
  std::string _readyText;
  std::int64_t _remaining = 0;  // whole seconds
  std::int64_t _step = 1;       // seconds taken off per tick
  float _tickWait = 1.0f;       // real seconds between ticks
  bool _rewardReady = false;
};

}  // namespace Quillmoor::Menu::DailyReward
