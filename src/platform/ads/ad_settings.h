#pragma once
// Settings of the simulated ad network: how often loads find an advert, how long they take, how
// often shows fail, how the simulated player behaves, and the application's key and ad units.
// Read from content/config/ads.json and overridden by the command line's
// `--ads fill=0.9,latency=0.5,...`. Both parsers leave the settings untouched on error.

#include <string>
#include <string_view>
#include <vector>

namespace qm {

enum class AdUnit { Interstitial, Banner, RewardedVideo };

// "interstitial", "banner", "rewarded_video": the names used in the config file and in logs.
std::string_view AdUnitName(AdUnit unit);
bool ParseAdUnit(std::string_view name, AdUnit& out);

struct AdSettings {
  // Probability in [0, 1] that a load finds an advert; a load that finds none fails with 509.
  float fill = 0.9f;
  // Real seconds (>= 0) a load takes before it reports ready or failed.
  float latency = 0.5f;
  // Probability in [0, 1] that showing a loaded advert fails (1036).
  float show_fail = 0.0f;
  // Probability in [0, 1] that the simulated player closes a rewarded video half-way, unrewarded.
  float rewarded_close_early = 0.0f;
  // Real seconds (> 0) an interstitial or rewarded video stays on screen.
  float length = 5.0f;
  // Seed of the network's own random generator: a run with the same seed repeats exactly.
  unsigned seed = 1;
  // Whether an advert that has played to its end closes by itself (headless runs). When false it
  // stays on screen with its close button until CloseAdvert(); a rewarded video still grants its
  // reward at the end.
  bool auto_close = true;

  // The cap on interstitials, on top of the game's own scheduling (the game applies it; the
  // network only carries the figures). Real seconds of play (>= 0, 0 = no gap) that must pass
  // after an interstitial closes before the next may show.
  float interstitial_min_gap = 120.0f;
  // Whether no interstitial shows before the run's first won level.
  bool interstitial_after_first_win = true;
  // Whether interstitials may show while a level is driven or its countdown runs.
  bool interstitial_during_play = false;

  // The application key handed to the network at initialisation: 9 digits or lowercase letters.
  std::string app_key;
  // The ad units the game initialises, in the order given to the network.
  std::vector<AdUnit> ad_units{AdUnit::Interstitial, AdUnit::Banner, AdUnit::RewardedVideo};
  // Placement names and the reward of the rewarded placement.
  std::string interstitial_placement = "DefaultInterstitial";
  std::string rewarded_placement = "DefaultRewardedVideo";
  std::string reward_name = "Virtual Item";
  // The line under the title of the house advert the simulated network shows.
  std::string house_ad_text = "Park like a pro.";
  int reward_amount = 1;
};

// True when the key has the network's form: exactly 9 characters, each a digit or a lowercase
// ASCII letter.
bool IsValidAppKey(std::string_view key);

// Parses "key=value,key=value". Keys: fill, latency, show_fail, rewarded_close_early (all
// floats), length, interstitial_min_gap (floats), seed (unsigned integer), auto_close,
// interstitial_after_first_win, interstitial_during_play (0/1/true/false). An empty text
// changes nothing; a repeated key takes its last value. On an unknown key, a missing '=', an
// empty item, a value that is not a number or is out of range, returns false with a one-line
// `error` and leaves `inOut` as it was.
bool ParseAdSettings(std::string_view text, AdSettings& inOut, std::string& error);

// Reads a JSON object with the keys above plus "app_key" (string, valid form), "ad_units"
// (array of unit names, no repeats), "interstitial_placement", "rewarded_placement",
// "reward_name", "house_ad_text" (non-empty strings) and "reward_amount" (integer >= 1). Keys absent from the
// file keep their value in `inOut`. Unknown keys, wrong types, out-of-range values, a missing or
// unreadable file and malformed JSON are refused with a one-line `error` naming the file; then
// `inOut` is left as it was.
bool LoadAdSettingsFile(const std::string& path, AdSettings& inOut, std::string& error);

}  // namespace qm
