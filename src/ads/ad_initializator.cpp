/*
 * Turns requests for adverts into calls on the controller, and the controller's events into
 * banner, reward and scene-activation steps. Start finds the controller, initializes it and
 * attaches the handlers; OnDestroy detaches them. Requests go through Controller(), which guards
 * against a controller destroyed earlier. The interstitial handlers feed the shared
 * InterstitialCap that CapAllows later consults, while the rewarded handlers share one pending
 * flag and one stored callback.
 */
#include "ads/ad_initializator.h"

#include <utility>

#include "game/scene_events.h"
#include "ads/interstitial_cap.h"
#include "platform/ads/ad_network_subsystem.h"
#include "platform/core/time.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"

namespace Quillmoor::Ads {

QM_REGISTER_COMPONENT(AdInitializator);

void AdInitializator::Start() {
  qm::GameObject* go = gameObject();
  _adController = go->GetComponent<IAdController>();
  // IAdController is not a component type, so a cross-cast gets the component side of the same
  // object; the Ref made from it can tell later whether the raw pointer is still usable.
  adControllerComponent_ = dynamic_cast<qm::Component*>(_adController);
  // Found by its registered name: the scene-flow subsystem owns the type.
  for (const auto& c : go->components())
    if (c->GetType().name == "SceneTransition") _sceneTransition = c.get();

  if (!_adController) {
    qm::Log::Warning("AdInitializator on '" + go->name() + "': no ad controller on the same object");
    return;
  }
  _adController->Initialize();
  if (_showBanner) _adController->ShowBanner();
  else HideBanner();
  // Attaching after Initialize misses nothing, because the controller raises its events at the
  // start of a frame and not inside the call that caused them.
  Attach();
}

void AdInitializator::OnDestroy() { Detach(); }

void AdInitializator::Attach() {
  IAdController& c = *_adController;
  c.InterstitialOpened().Add(this, &AdInitializator::OnInterstitialOpening);
  c.InterstitialShowFailed().Add(this, &AdInitializator::OnInterstitialShowFailed);
  c.InterstitialClosed().Add(this, &AdInitializator::OnInterstitialClosed);
  c.RewardedShown().Add(this, &AdInitializator::OnRewardedVideoShown);
  c.RewardedShowFailed().Add(this, &AdInitializator::OnRewardedVideoShowFailed);
  c.RewardedCompleted().Add(this, &AdInitializator::OnRewardedVideoCompleted);
  c.RewardedClosed().Add(this, &AdInitializator::OnRewardedVideoClosed);
  attached_ = true;
}

IAdController* AdInitializator::Controller() const {
  // The raw pointer is not cleared when the controller is destroyed, so it is handed out only
  // while the Ref still resolves.
  return adControllerComponent_.get() ? _adController : nullptr;
}

void AdInitializator::Detach() {
  if (!attached_) return;
  attached_ = false;
  if (!Controller()) return;  // the controller went first, with its lists
  IAdController& c = *_adController;
  c.InterstitialOpened().Remove(this, &AdInitializator::OnInterstitialOpening);
  c.InterstitialShowFailed().Remove(this, &AdInitializator::OnInterstitialShowFailed);
  c.InterstitialClosed().Remove(this, &AdInitializator::OnInterstitialClosed);
  c.RewardedShown().Remove(this, &AdInitializator::OnRewardedVideoShown);
  c.RewardedShowFailed().Remove(this, &AdInitializator::OnRewardedVideoShowFailed);
  c.RewardedCompleted().Remove(this, &AdInitializator::OnRewardedVideoCompleted);
  c.RewardedClosed().Remove(this, &AdInitializator::OnRewardedVideoClosed);
}

bool AdInitializator::CapAllows() const {
  const qm::AdNetwork* net = qm::AdNetworkSubsystem::Find();
  if (!net) return true;  // nothing can show without a network: the cap has nothing to hold
  std::string why;
  // Allows must get the same clock that OnInterstitialClosed passes to NoteClosed, or the times
  // would not compare.
  if (InterstitialCap::Current().Allows(net->Settings(), qm::Time::realtimeAsDouble(), &why)) return true;
  qm::Log::Info("interstitial held back: " + why);
  return false;
}

bool AdInitializator::TryShowInterstitial(std::function<void()> callback) {
  IAdController* c = Controller();
  if (c) c->LoadInterstitial();
  // CapAllows comes last so that its log line appears only when an advert was ready, the scene
  // allowed it and the cap alone held it back.
  if (c && c->IsReadyInterstitial() && _showInterstitial && CapAllows()) {
    c->ShowInterstitial();
    if (callback) callback();
    return true;
  }
  if (callback) callback();
  SceneEvents::SendAllowSceneActivation();
  return false;
}

void AdInitializator::ForceShowInterstitial() {
  IAdController* c = Controller();
  if (!c || !c->IsReadyInterstitial() || !CapAllows()) return;
  HideBanner();
  c->ShowInterstitial();
}

void AdInitializator::ShowRewarded(std::function<void()> callback) {
  IAdController* c = Controller();
  // Returning here leaves the new callback uncalled and an earlier pending request as it was.
  if (!c || !c->IsReadyRewarded()) return;
  _rewardCallback = std::move(callback);
  _rewardPending = true;
  c->ShowRewarded();
}

void AdInitializator::ShowBanner() {
  IAdController* c = Controller();
  if (_showBanner && c) c->ShowBanner();
}

void AdInitializator::HideBanner() {
  if (IAdController* c = Controller()) c->HideBanner();
}

void AdInitializator::OnInterstitialOpening() {
  InterstitialCap::Current().NoteShown();
  HideBanner();
}

// Shared ending for a closed and a failed interstitial: either way a held scene load must be
// released, or the switch would keep waiting, and the banner comes back if the scene shows one.
void AdInitializator::InterstitialFinished() {
  InterstitialEnded.Invoke();
  SceneEvents::SendAllowSceneActivation();
  ShowBanner();
}

void AdInitializator::OnInterstitialShowFailed() { InterstitialFinished(); }
void AdInitializator::OnInterstitialClosed() {
  // Noted only on a real close; a failed show goes straight to InterstitialFinished and leaves the
  // closing time alone.
  InterstitialCap::Current().NoteClosed(qm::Time::realtimeAsDouble());
  InterstitialFinished();
}

void AdInitializator::OnRewardedVideoShown() { HideBanner(); }

void AdInitializator::OnRewardedVideoShowFailed() {
  _rewardCallback = nullptr;
  _rewardPending = false;
}

void AdInitializator::OnRewardedVideoCompleted() {
  // The flag is cleared before the callback runs, so a repeated completion event cannot grant the
  // reward twice.
  if (_rewardPending) {
    _rewardPending = false;
    // Taken out first: the callback may ask for the next video, which stores a new one.
    std::function<void()> callback = std::move(_rewardCallback);
    _rewardCallback = nullptr;
    if (callback) callback();
  }
  if (IAdController* c = Controller()) c->RestartInterstitialInterval();
}

void AdInitializator::OnRewardedVideoClosed() {
  // Drops a reward that was not completed, so closing the video early grants nothing; after a
  // completion both are normally clear already.
  _rewardPending = false;
  _rewardCallback = nullptr;
  ShowBanner();
  if (IAdController* c = Controller()) c->RestartInterstitialInterval();
}

}  // namespace Quillmoor::Ads
