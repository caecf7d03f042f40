/*
 * Keeps the interstitial limits as state of the World and tests them in a fixed order, so only the
 * first rule that fails is reported.
 */
#include "ads/interstitial_cap.h"

#include "platform/ads/ad_settings.h"
#include "platform/core/world.h"

namespace Quillmoor::Ads {

InterstitialCap& InterstitialCap::Current() {
  if (qm::World* w = qm::World::CurrentOrNull()) return w->Local<InterstitialCap>();
  static thread_local InterstitialCap none;
  // Wiped on each call, so nothing noted without a World carries over.
  none = {};
  return none;
}

void InterstitialCap::NoteClosed(double realNow) { lastClosed_ = realNow; }

bool InterstitialCap::Allows(const qm::AdSettings& s, double realNow, std::string* why) const {
  const char* reason = nullptr;
  if (s.interstitial_after_first_win && !won_) reason = "no level won yet this run";
  else if (!s.interstitial_during_play && playing_) reason = "a level is being driven";
  else if (lastClosed_ >= 0.0 && realNow - lastClosed_ < s.interstitial_min_gap)
    reason = "the previous interstitial closed too recently";
  // Left untouched when the answer is yes.
  if (reason && why) *why = reason;
  return reason == nullptr;
}

}  // namespace Quillmoor::Ads
