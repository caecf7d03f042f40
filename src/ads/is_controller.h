#pragma once
// ISController: the game's only user of the ad network. It initialises the network with the
// application key from the ad settings (content/config/ads.json, never a constant in code),
// loads the top banner, keeps an interstitial loaded, logs every network event it follows and
// re-raises the ones the game needs as the seven IAdController callbacks.
//
// The interstitial interval: IsReadyInterstitial() is false for `_secondsInterval` real seconds
// after Initialize and after each RestartInterstitialInterval(); overlapping intervals run side
// by side and the first to end opens the gate.

#include "ads/ad_controller.h"
#include "ads/countdown_timer.h"
#include "platform/ads/ad_network.h"
#include "platform/core/component.h"

namespace Quillmoor::Ads {

class ISController final : public qm::Behaviour, public IAdController {
  QM_COMPONENT(ISController)

 public:
  template <class V>
  void Reflect(V& v) {
    v.Field("_secondsInterval", _secondsInterval);
    v.Method("Initialize", &ISController::Initialize);
    v.Method("ShowBanner", &ISController::ShowBanner);
    v.Method("HideBanner", &ISController::HideBanner);
    v.Method("ShowInterstitial", &ISController::ShowInterstitial);
    v.Method("LoadInterstitial", &ISController::LoadInterstitial);
    v.Method("RestartInterstitialInterval", &ISController::RestartInterstitialInterval);
    v.Method("ShowRewarded", &ISController::ShowRewarded);
  }

  qm::Event<>& InterstitialOpened() override { return interstitialOpened_; }
  qm::Event<>& InterstitialShowFailed() override { return interstitialShowFailed_; }
  qm::Event<>& InterstitialClosed() override { return interstitialClosed_; }
  qm::Event<>& RewardedShown() override { return rewardedShown_; }
  qm::Event<>& RewardedShowFailed() override { return rewardedShowFailed_; }
  qm::Event<>& RewardedCompleted() override { return rewardedCompleted_; }
  qm::Event<>& RewardedClosed() override { return rewardedClosed_; }

  // Called once per scene start by AdInitializator. A second call on the same component
  // initialises the network again but does not subscribe its handlers twice.
  void Initialize() override;
  void ShowBanner() override;
  void HideBanner() override;
  void ShowInterstitial() override;
  bool IsReadyInterstitial() const override;
  void LoadInterstitial() override;
  void RestartInterstitialInterval() override;
  void ShowRewarded() override;
  bool IsReadyRewarded() const override;

  bool interstitialIntervalPassed() const { return _interstitialIntervalPassed; }
  int secondsInterval() const { return _secondsInterval; }
  void SetSecondsInterval(int seconds) { _secondsInterval = seconds; }

  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  void Subscribe();
  void Unsubscribe();

  void OnInitializationCompleted();
  void OnBannerLoaded(const qm::AdInfo& info);
  void OnBannerLoadFailed(const qm::AdError& error);
  void OnBannerClicked(const qm::AdInfo& info);
  void OnBannerScreenPresented(const qm::AdInfo& info);
  void OnBannerScreenDismissed(const qm::AdInfo& info);
  void OnBannerLeftApplication(const qm::AdInfo& info);
  void OnInterstitialReady();
  void OnInterstitialLoadFailed(const qm::AdError& error);
  void OnInterstitialShowSucceeded();
  void OnInterstitialShowFailed(const qm::AdError& error);
  void OnInterstitialClicked();
  void OnInterstitialOpened();
  void OnInterstitialClosed();
  void OnRewardedOpened();
  void OnRewardedClicked(const qm::AdPlacement& placement);
  void OnRewardedClosed();
  void OnRewardedAvailabilityChanged(bool available);
  void OnRewardedStarted();
  void OnRewardedEnded();
  void OnRewardedRewarded(const qm::AdPlacement& placement);
  void OnRewardedShowFailed(const qm::AdError& error);

  CountdownTimer _timer;
  bool _interstitialIntervalPassed = true;
  int _secondsInterval = 5;

  // The network this component subscribed to (the current World's); null before Initialize.
  qm::AdNetwork* network_ = nullptr;
  bool subscribed_ = false;

  qm::Event<> interstitialOpened_;
  qm::Event<> interstitialShowFailed_;
  qm::Event<> interstitialClosed_;
  qm::Event<> rewardedShown_;
  qm::Event<> rewardedShowFailed_;
  qm::Event<> rewardedCompleted_;
  qm::Event<> rewardedClosed_;
};

}  // namespace Quillmoor::Ads
