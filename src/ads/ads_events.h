#pragma once
// AdsEvents: the static hub for advert requests raised by the interface. Subscribe with
// `AdsEvents::OnShowInterstitial.Add(this, &T::Handler)` and remove with the same pair.

#include "platform/core/event.h"

namespace Quillmoor::Ads {

class AdsEvents {
 public:
  static inline qm::Event<> OnShowInterstitial;
  static inline qm::Event<> OnShowRewardedButtonClicked;

  // Each raises its event when it has subscribers.
  static void SendShowInterstitial();
  static void SendShowRewarded();

  // Drops every subscriber (tests).
  static void Reset();
};

}  // namespace Quillmoor::Ads
