/*
 * Keeps a countdown going round and round, trying for an interstitial at the end of a round. Start
 * launches Run, which waits once and enters BeginCycle; the timer then passes TickStep the seconds
 * left and calls EndStep, whose callback re-enters BeginCycle. The loop stops when EndStep finds
 * no AdInitializator.
 */
#include "ads/ad_break.h"

#include "ads/label.h"
#include "game/text_format.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"

namespace Quillmoor::Menu::DailyReward {

QM_REGISTER_COMPONENT(AdBreak);

void AdBreak::Configure(const Settings& s) {
  _adInitializator = s.adInitializator;
  _secondsToDisplayAdWarn = s.secondsToDisplayAdWarn;
  _adWarnText = s.adWarnText;
  _adWarnTemplate = s.adWarnTemplate;
  _adWarnPanel = s.adWarnPanel;
  _initialDelay = s.initialDelay;
  _secondsInterval = s.secondsInterval;
}

void AdBreak::Start() { StartRoutine("AdBreak", Run()); }

qm::Routine AdBreak::Run() {
  _timer = Ads::CountdownTimer();
  // Sets the panel before the delay starts: with an interval of 60 and a warning at 5, 60 is above
  // 5, so it stays hidden through the wait.
  TickStep(_secondsInterval);
  co_await qm::Wait::Realtime(_initialDelay);
  if (_secondsInterval <= 0) {
    qm::Log::Warning("AdBreak on '" + gameObject()->name() + "': _secondsInterval is " +
                     std::to_string(_secondsInterval) + "; the ad break needs at least 1 second and stays off");
    co_return;
  }
  BeginCycle();
}

void AdBreak::BeginCycle() {
  _timer.StartCountdown(this, _secondsInterval, [this](int n) { TickStep(n); }, [this] { EndStep(); });
}

void AdBreak::TickStep(int secondsLeft) {
  qm::GameObject* panel = _adWarnPanel.get();
  // The bound is inclusive: with a warning at 5, six seconds left hides the panel and five shows
  // it.
  if (secondsLeft <= _secondsToDisplayAdWarn) {
    if (panel) panel->SetActive(true);
    Ads::SetLabelText(_adWarnText.get(), FormatComposite(_adWarnTemplate, secondsLeft));
  } else if (panel) {
    panel->SetActive(false);
  }
}

void AdBreak::EndStep() {
  ++attempts_;
  Ads::AdInitializator* ads = _adInitializator.get();
  if (!ads) {
    qm::Log::Warning("AdBreak on '" + gameObject()->name() + "': no AdInitializator set; the ad break stops");
    return;
  }
  // The callback runs inside the attempt, so the next cycle starts in this same step.
  ads->TryShowInterstitial([this] { BeginCycle(); });
}

}  // namespace Quillmoor::Menu::DailyReward
