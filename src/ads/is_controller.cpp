/*
 * Ties a scene component to the World's ad network. Initialize finds the network, subscribes the
 * handlers and requests a banner and an interstitial; from then on network events drive the work.
 * A failed load, a failed show and a close each ask for the next interstitial, and selected events
 * are passed on through the component's own events. Until Initialize has found a network, network_
 * is null and the show, hide and load calls do not reach one. The interval flag affects readiness
 * only, not showing.
 */
#include "ads/is_controller.h"

#include <string>
#include <utility>

#include "platform/ads/ad_network_subsystem.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/world.h"

namespace Quillmoor::Ads {

QM_REGISTER_COMPONENT(ISController);

namespace {
std::string ErrorText(const qm::AdError& e) { return std::to_string(e.code) + " " + e.description; }

// Every scene starts its own controller and the network reports completion to each; the
// integration report is for the developer and says the same every time, so once a run (World).
struct IntegrationValidated {
  bool done = false;
};

// std::exchange sets the flag and returns its old value, so the first call in a World gives true
// and later ones false. Without a World there is nowhere to remember it, and each call counts as
// the first.
bool FirstValidationOfTheRun() {
  qm::World* w = qm::World::CurrentOrNull();
  if (!w) return true;
  return !std::exchange(w->Local<IntegrationValidated>().done, true);
}
}  // namespace

void ISController::Initialize() {
  qm::AdNetwork* net = qm::AdNetworkSubsystem::Find();
  if (!net) {
    qm::Log::Warning("ISController: the world has no ad network; adverts are off in this scene");
    return;
  }
  // The old network can be reached only through network_, so its handlers must be removed before
  // the pointer is overwritten. Unsubscribe also clears subscribed_, which makes the blocks below
  // subscribe to the new network.
  if (subscribed_ && net != network_) Unsubscribe();
  network_ = net;
  const qm::AdSettings& settings = net->Settings();

  // The order is the network's contract: completion listener first, then the units, then the
  // banner request and the interstitial and rewarded listeners.
  if (!subscribed_) net->onInitializationCompleted.Add(this, &ISController::OnInitializationCompleted);
  net->Init(settings.app_key, settings.ad_units);
  // Replacing the timer does not cancel a countdown already running, because that lives on as a
  // routine of this component and can still open the gate.
  _timer = CountdownTimer();

  net->LoadBanner(qm::BannerSize::Banner, qm::BannerPosition::Top);
  if (!subscribed_) {
    net->onBannerLoaded.Add(this, &ISController::OnBannerLoaded);
    net->onBannerLoadFailed.Add(this, &ISController::OnBannerLoadFailed);
    net->onBannerClicked.Add(this, &ISController::OnBannerClicked);
    net->onBannerScreenPresented.Add(this, &ISController::OnBannerScreenPresented);
    net->onBannerScreenDismissed.Add(this, &ISController::OnBannerScreenDismissed);
    net->onBannerLeftApplication.Add(this, &ISController::OnBannerLeftApplication);

    net->onInterstitialReady.Add(this, &ISController::OnInterstitialReady);
    net->onInterstitialLoadFailed.Add(this, &ISController::OnInterstitialLoadFailed);
    net->onInterstitialShowSucceeded.Add(this, &ISController::OnInterstitialShowSucceeded);
    net->onInterstitialShowFailed.Add(this, &ISController::OnInterstitialShowFailed);
    net->onInterstitialClicked.Add(this, &ISController::OnInterstitialClicked);
    net->onInterstitialOpened.Add(this, &ISController::OnInterstitialOpened);
    net->onInterstitialClosed.Add(this, &ISController::OnInterstitialClosed);
  }
  // Comes before the interval restarts, while the flag still has its earlier value. If that is
  // true and the network already holds an interstitial, no load is requested.
  LoadInterstitial();
  RestartInterstitialInterval();

  if (!subscribed_) {
    net->onRewardedVideoOpened.Add(this, &ISController::OnRewardedOpened);
    net->onRewardedVideoClicked.Add(this, &ISController::OnRewardedClicked);
    net->onRewardedVideoClosed.Add(this, &ISController::OnRewardedClosed);
    net->onRewardedVideoAvailabilityChanged.Add(this, &ISController::OnRewardedAvailabilityChanged);
    net->onRewardedVideoStarted.Add(this, &ISController::OnRewardedStarted);
    net->onRewardedVideoEnded.Add(this, &ISController::OnRewardedEnded);
    net->onRewardedVideoRewarded.Add(this, &ISController::OnRewardedRewarded);
    net->onRewardedVideoShowFailed.Add(this, &ISController::OnRewardedShowFailed);
  }
  // Set only at the end, because the separate blocks above all test it; setting it earlier would
  // skip the later subscriptions.
  subscribed_ = true;
}

void ISController::ShowBanner() {
  if (network_) network_->DisplayBanner();
}

void ISController::HideBanner() {
  if (network_) network_->HideBanner();
}

// The interval is not tested here, so a caller that wants it respected must ask
// IsReadyInterstitial first. The log line records the request, not its outcome, and is written
// even without a network.
void ISController::ShowInterstitial() {
  if (network_) network_->ShowInterstitial();
  qm::Log::Info("Show Interstitial");
}

bool ISController::IsReadyInterstitial() const {
  if (!_interstitialIntervalPassed) return false;
  return network_ && network_->IsInterstitialReady();
}

void ISController::LoadInterstitial() {
  // While the interval runs this requests a load even when one is held; the network joins or
  // answers it, so nothing piles up.
  if (!IsReadyInterstitial() && network_) network_->LoadInterstitial();
}

// The flag must be cleared before the countdown starts: with an interval of 0 or less the callback
// runs inside StartCountdown, and clearing afterwards would leave the gate shut. Restarting does
// not extend a running interval: with 5 seconds, starts at 0 and 3 open the gate at about 5, not
// 8.
void ISController::RestartInterstitialInterval() {
  _interstitialIntervalPassed = false;
  _timer.StartCountdown(this, _secondsInterval, nullptr, [this] { _interstitialIntervalPassed = true; });
}

void ISController::ShowRewarded() {
  if (network_) network_->ShowRewardedVideo();
}

bool ISController::IsReadyRewarded() const { return network_ && network_->IsRewardedVideoAvailable(); }

void ISController::OnApplicationPause(bool paused) {
  if (network_) network_->OnApplicationPause(paused);
}

// The network outlives this component, so handlers left behind would be called on a destroyed
// object.
void ISController::OnDestroy() { Unsubscribe(); }

// Must mirror the Add calls in Initialize: a listener added there needs its Remove here. A second
// call does nothing, since the flag is already cleared.
void ISController::Unsubscribe() {
  if (!subscribed_) return;
  subscribed_ = false;
  // The network belongs to this component's World, which destroys every object before its
  // subsystems, so it is still there.
  qm::AdNetwork* net = network_;
  if (!net) return;
  net->onInitializationCompleted.Remove(this, &ISController::OnInitializationCompleted);

  net->onBannerLoaded.Remove(this, &ISController::OnBannerLoaded);
  net->onBannerLoadFailed.Remove(this, &ISController::OnBannerLoadFailed);
  net->onBannerClicked.Remove(this, &ISController::OnBannerClicked);
  net->onBannerScreenPresented.Remove(this, &ISController::OnBannerScreenPresented);
  net->onBannerScreenDismissed.Remove(this, &ISController::OnBannerScreenDismissed);
  net->onBannerLeftApplication.Remove(this, &ISController::OnBannerLeftApplication);

  net->onInterstitialReady.Remove(this, &ISController::OnInterstitialReady);
  net->onInterstitialLoadFailed.Remove(this, &ISController::OnInterstitialLoadFailed);
  net->onInterstitialShowSucceeded.Remove(this, &ISController::OnInterstitialShowSucceeded);
  net->onInterstitialShowFailed.Remove(this, &ISController::OnInterstitialShowFailed);
  net->onInterstitialClicked.Remove(this, &ISController::OnInterstitialClicked);
  net->onInterstitialOpened.Remove(this, &ISController::OnInterstitialOpened);
  net->onInterstitialClosed.Remove(this, &ISController::OnInterstitialClosed);

  net->onRewardedVideoOpened.Remove(this, &ISController::OnRewardedOpened);
  net->onRewardedVideoClicked.Remove(this, &ISController::OnRewardedClicked);
  net->onRewardedVideoClosed.Remove(this, &ISController::OnRewardedClosed);
  net->onRewardedVideoAvailabilityChanged.Remove(this, &ISController::OnRewardedAvailabilityChanged);
  net->onRewardedVideoStarted.Remove(this, &ISController::OnRewardedStarted);
  net->onRewardedVideoEnded.Remove(this, &ISController::OnRewardedEnded);
  net->onRewardedVideoRewarded.Remove(this, &ISController::OnRewardedRewarded);
  net->onRewardedVideoShowFailed.Remove(this, &ISController::OnRewardedShowFailed);
}

// ---- Network events ----------------------------------------------------------------------------
void ISController::OnInitializationCompleted() {
  if (network_ && FirstValidationOfTheRun()) network_->ValidateIntegration();
  // Initialize has already asked once; this asks again now that the network has reported
  // completion. While the interval runs, the request goes out even if an interstitial is held.
  LoadInterstitial();
  qm::Log::Info("SDK initialized");
}

void ISController::OnBannerLoaded(const qm::AdInfo& info) { qm::Log::Info("Banner is loaded " + info.ToString()); }
// Only logged: the banner is requested in Initialize and a failed load is not retried here.
void ISController::OnBannerLoadFailed(const qm::AdError& error) {
  qm::Log::Warning("Banner is failed to load " + ErrorText(error));
}
void ISController::OnBannerClicked(const qm::AdInfo& info) {
  qm::Log::Info("Banner is being clicked " + info.ToString());
}
void ISController::OnBannerScreenPresented(const qm::AdInfo& info) {
  qm::Log::Info("banner screen presented " + info.ToString());
}
void ISController::OnBannerScreenDismissed(const qm::AdInfo& info) {
  qm::Log::Info("banner screen dismissed " + info.ToString());
}
void ISController::OnBannerLeftApplication(const qm::AdInfo& info) {
  qm::Log::Info("banner left app " + info.ToString());
}

void ISController::OnInterstitialReady() { qm::Log::Info("Interstitial is ready"); }
void ISController::OnInterstitialLoadFailed(const qm::AdError& error) {
  qm::Log::Warning("Interstitial is failed to load " + ErrorText(error));
  // Retried at once and without limit; the network delivers the retry's result no earlier
  // than the next frame, so this cannot spin within one.
  LoadInterstitial();
}
// Only logged; the game learns that an interstitial is up from OnInterstitialOpened.
void ISController::OnInterstitialShowSucceeded() { qm::Log::Info("Interstitial is shown"); }
void ISController::OnInterstitialShowFailed(const qm::AdError& error) {
  qm::Log::Warning("Interstitial is failed to show " + ErrorText(error));
  // The replacement is requested before subscribers are told, so their handlers run with the
  // request already made.
  LoadInterstitial();
  interstitialShowFailed_.Invoke();
}
void ISController::OnInterstitialClicked() { qm::Log::Info("Interstitial is being clicked"); }
void ISController::OnInterstitialOpened() {
  qm::Log::Info("interstitial opened");
  interstitialOpened_.Invoke();
}
void ISController::OnInterstitialClosed() {
  qm::Log::Info("Interstitial is Closed");
  // Same order as after a failed show: request first, then notify. A subscriber that restarts the
  // interval therefore does not affect this request.
  LoadInterstitial();
  interstitialClosed_.Invoke();
}

// Only logged; the game's shown event is raised by OnRewardedStarted instead.
void ISController::OnRewardedOpened() { qm::Log::Info("Rewarded opened"); }
// The placement is not read: every placement grants the same outcome.
void ISController::OnRewardedClicked(const qm::AdPlacement&) { qm::Log::Info("Rewarded clicked"); }
void ISController::OnRewardedClosed() {
  qm::Log::Info("Rewarded closed");
  rewardedClosed_.Invoke();
}
// Availability is not tracked from this event; IsReadyRewarded asks the network each time.
void ISController::OnRewardedAvailabilityChanged(bool) {}
void ISController::OnRewardedStarted() {
  qm::Log::Info("Rewarded start");
  rewardedShown_.Invoke();
}
void ISController::OnRewardedEnded() { qm::Log::Info("Rewarded is ended"); }
// Completion and closing reach the game as two separate events, in whatever order the network
// raises them, so subscribers should not assume one before the other.
void ISController::OnRewardedRewarded(const qm::AdPlacement&) {
  qm::Log::Info("Rewarded is completed");
  rewardedCompleted_.Invoke();
}
// Unlike the interstitial handlers, this requests no new load; the class never asks for a rewarded
// video to be loaded.
void ISController::OnRewardedShowFailed(const qm::AdError& error) {
  qm::Log::Warning("Rewarded is failed to show because of " + error.ToString());
  rewardedShowFailed_.Invoke();
}

}  // namespace Quillmoor::Ads
