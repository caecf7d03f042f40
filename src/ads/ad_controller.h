#pragma once
// The game's view of the ad network: what AdInitializator needs of an ad controller.
// ISController is the one implementation; tests may script their own.
//
// Each of the seven callbacks is a multicast list of parameterless handlers, empty at first;
// a subscriber adds its handler and removes exactly that handler again (same object, same
// operation). The controller raises them on the main thread, from the network's events at the
// start of a frame, never inside the call that caused them.

#include "platform/core/event.h"

namespace Quillmoor::Ads {

class IAdController {
 public:
  virtual ~IAdController() = default;

  virtual qm::Event<>& InterstitialOpened() = 0;
  virtual qm::Event<>& InterstitialShowFailed() = 0;
  virtual qm::Event<>& InterstitialClosed() = 0;
  virtual qm::Event<>& RewardedShown() = 0;
  virtual qm::Event<>& RewardedShowFailed() = 0;
  virtual qm::Event<>& RewardedCompleted() = 0;
  virtual qm::Event<>& RewardedClosed() = 0;

  virtual void Initialize() = 0;
  virtual void ShowBanner() = 0;
  virtual void HideBanner() = 0;
  virtual void ShowInterstitial() = 0;
  // False while the interstitial interval runs, else whether the network holds one.
  virtual bool IsReadyInterstitial() const = 0;
  virtual void LoadInterstitial() = 0;
  virtual void RestartInterstitialInterval() = 0;
  virtual void ShowRewarded() = 0;
  virtual bool IsReadyRewarded() const = 0;
};

}  // namespace Quillmoor::Ads
