#pragma once
// The fair-advert cap: the run's own limits on interstitials, applied on top of the scene's
// scheduling (AdInitializator) and the controller's interval. Its figures come from the ad
// settings (content/config/ads.json, overridable with --ads): a minimum gap of real seconds of
// play after an interstitial closes, none before the run's first won level, none while a level
// is driven or its countdown runs.
//
// The state lives in the World, so it lasts for the run (across scene loads) and a second World
// starts clean. The career referee reports play and wins; the scheduler asks before showing.

#include <string>

namespace qm {
struct AdSettings;
class World;
}  // namespace qm

namespace Quillmoor::Ads {

class InterstitialCap {
 public:
  // The current World's cap; a throwaway one when no World is current.
  static InterstitialCap& Current();

  // A level starts or stops being driven (its countdown, if any, runs only while driven).
  void SetPlaying(bool playing) { playing_ = playing; }
  void NoteLevelWon() { won_ = true; }
  // An interstitial was shown (opened) and when it closed, in real seconds since start.
  void NoteShown() { ++shown_; }
  void NoteClosed(double realNow);

  // Whether `settings` let an interstitial show at `realNow`; when not, `why` (if given) says
  // which rule held it back.
  bool Allows(const qm::AdSettings& settings, double realNow, std::string* why = nullptr) const;

  bool playing() const { return playing_; }
  bool won() const { return won_; }
  int shown() const { return shown_; }

 private:
  bool playing_ = false;
  bool won_ = false;
  int shown_ = 0;
  // Real time the latest interstitial closed; negative before the first.
  double lastClosed_ = -1.0;
};

}  // namespace Quillmoor::Ads
