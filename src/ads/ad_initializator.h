#pragma once
// AdInitializator: the scene's advert rules on top of the ad controller on the same object.
// It starts the controller, shows or hides the banner for the scene, decides whether a scene
// switch or an ad break shows an interstitial, keeps the banner off while a full-screen advert
// is up, hands a completed rewarded video to whoever asked for it, and restarts the
// interstitial interval after every rewarded video.
//
// Scene contract: the same object carries ISController (found as IAdController) and the scene
// transition (component type "SceneTransition"). Held scene loads are released through the
// scene event hub (SceneEvents::SendAllowSceneActivation), which the transition listens to.

#include <functional>

#include "ads/ad_controller.h"
#include "platform/core/component.h"
#include "platform/core/event.h"

namespace Quillmoor::Ads {

class AdInitializator final : public qm::Behaviour {
  QM_COMPONENT(AdInitializator)

 public:
  template <class V>
  void Reflect(V& v) {
    v.Field("_showBanner", _showBanner);
    v.Field("_showInterstitial", _showInterstitial);
    v.Method("ForceShowInterstitial", &AdInitializator::ForceShowInterstitial);
    v.Method("ShowBanner", &AdInitializator::ShowBanner);
    v.Method("OnInterstitialOpening", &AdInitializator::OnInterstitialOpening);
    v.Method("OnInterstitialShowFailed", &AdInitializator::OnInterstitialShowFailed);
    v.Method("OnInterstitialClosed", &AdInitializator::OnInterstitialClosed);
    v.Method("OnRewardedVideoShown", &AdInitializator::OnRewardedVideoShown);
    v.Method("OnRewardedVideoShowFailed", &AdInitializator::OnRewardedVideoShowFailed);
    v.Method("OnRewardedVideoCompleted", &AdInitializator::OnRewardedVideoCompleted);
    v.Method("OnRewardedVideoClosed", &AdInitializator::OnRewardedVideoClosed);
  }

  // Raised when an interstitial closes or fails to show.
  qm::Event<> InterstitialEnded;

  // Asks for a load, then shows an interstitial when this scene allows them, the interval has
  // passed and one is ready. `callback` runs at once in both cases (not when the advert
  // closes). Without an advert the held scene activation is let through at once; with one,
  // the activation follows when the advert closes or fails to show.
  bool TryShowInterstitial(std::function<void()> callback = nullptr);
  // Both also obey the run's cap (interstitial_cap.h).
  // Shows a ready interstitial whatever `_showInterstitial` says, never within the interval.
  void ForceShowInterstitial();
  // `callback` runs once when the video is watched to its end; a video closed early, failed or
  // never available (nothing is shown then) grants nothing. A second request before the first
  // video ends replaces the callback.
  void ShowRewarded(std::function<void()> callback);
  // Shows the banner when this scene shows one.
  void ShowBanner();

  void OnInterstitialOpening();
  void OnInterstitialShowFailed();
  void OnInterstitialClosed();
  void OnRewardedVideoShown();
  void OnRewardedVideoShowFailed();
  void OnRewardedVideoCompleted();
  void OnRewardedVideoClosed();

  void SetShowBanner(bool on) { _showBanner = on; }
  void SetShowInterstitial(bool on) { _showInterstitial = on; }
  bool rewardPending() const { return _rewardPending; }
  // The controller on this object; null before Start and once it has been destroyed.
  IAdController* Controller() const;

  void Start() override;
  void OnDestroy() override;

 private:
  void Attach();
  void Detach();
  void InterstitialFinished();
  void HideBanner();
  // The run's cap (interstitial_cap.h) over the current network's settings; logs what held
  // an advert back.
  bool CapAllows() const;

  bool _showBanner = true;
  bool _showInterstitial = false;
  IAdController* _adController = nullptr;
  // The controller as a component, to know it is still there when this one goes away.
  qm::Ref<qm::Component> adControllerComponent_;
  qm::Ref<qm::Component> _sceneTransition;
  bool _rewardPending = false;
  std::function<void()> _rewardCallback;
  bool attached_ = false;
};

}  // namespace Quillmoor::Ads
