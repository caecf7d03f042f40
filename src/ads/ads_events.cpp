/*
 * Raises and clears two static events shared by the whole program; a request sent while nobody
 * subscribes is dropped, not queued.
 */
#include "ads/ads_events.h"

namespace Quillmoor::Ads {

void AdsEvents::SendShowInterstitial() {
  if (OnShowInterstitial.HasSubscribers()) OnShowInterstitial.Invoke();
}

void AdsEvents::SendShowRewarded() {
  if (OnShowRewardedButtonClicked.HasSubscribers()) OnShowRewardedButtonClicked.Invoke();
}

void AdsEvents::Reset() {
  OnShowInterstitial.Clear();
  OnShowRewardedButtonClicked.Clear();
}

}  // namespace Quillmoor::Ads
