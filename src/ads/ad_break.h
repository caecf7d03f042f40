#pragma once
// AdBreak: the menu's periodic ad break. After `_initialDelay` real seconds it runs cycles of
// `_secondsInterval` real seconds; each ends in an interstitial attempt through
// AdInitializator, and the next cycle starts at once, advert or not. While at most
// `_secondsToDisplayAdWarn` seconds remain, `_adWarnPanel` is shown with `_adWarnText` set to
// `_adWarnTemplate` formatted with the seconds left ("{0}").
//
// A cycle length of 0 or less would attempt adverts in an endless loop within one frame; it is
// logged and the ad break does not cycle.

#include <string>

#include "ads/ad_initializator.h"
#include "ads/countdown_timer.h"
#include "platform/core/component.h"
#include "platform/core/gameobject.h"
#include "platform/core/object.h"
#include "platform/core/validation.h"

namespace Quillmoor::Menu::DailyReward {

class AdBreak final : public qm::Behaviour {
  QM_COMPONENT(AdBreak)

 public:
  void Validate(qm::ContentProblems& p) const override {
    p.Require("_adInitializator", _adInitializator);
    p.Require("_adWarnText", _adWarnText);
    p.Require("_adWarnPanel", _adWarnPanel);
  }
  template <class V>
  void Reflect(V& v) {
    v.Field("_adInitializator", _adInitializator);
    v.Field("_secondsToDisplayAdWarn", _secondsToDisplayAdWarn);
    v.Field("_adWarnText", _adWarnText);
    v.Field("_adWarnTemplate", _adWarnTemplate);
    v.Field("_adWarnPanel", _adWarnPanel);
    v.Field("_initialDelay", _initialDelay);
    v.Field("_secondsInterval", _secondsInterval);
  }

  struct Settings {
    Ads::AdInitializator* adInitializator = nullptr;
    int secondsToDisplayAdWarn = 0;
    qm::Component* adWarnText = nullptr;
    std::string adWarnTemplate;
    qm::GameObject* adWarnPanel = nullptr;
    float initialDelay = 0;
    int secondsInterval = 0;
  };
  // Scene values, for set-up in code.
  void Configure(const Settings& s);

  // Interstitial attempts made so far.
  int attempts() const { return attempts_; }

  void Start() override;

 private:
  qm::Routine Run();
  void BeginCycle();
  void TickStep(int secondsLeft);
  void EndStep();

  qm::Ref<Ads::AdInitializator> _adInitializator;
  int _secondsToDisplayAdWarn = 0;
  qm::Ref<qm::Component> _adWarnText;  // a Text label
  std::string _adWarnTemplate;
  qm::Ref<qm::GameObject> _adWarnPanel;
  float _initialDelay = 0;
  int _secondsInterval = 0;
  Ads::CountdownTimer _timer;
  int attempts_ = 0;
};

}  // namespace Quillmoor::Menu::DailyReward
