#pragma once
// The one table of every key the game keeps in the persistent store.
//
// Every component reads and writes stored values through these names, never through string
// literals, so a key's spelling, type and default live in exactly one place. A key that was
// never written reads as the default given here.
//
// Encodings:
//  - Per-item keys are the prefix followed at once by the item's 0-based index in decimal, no
//    separator: Keys::Star(3) is "Star3" (the fourth level). Levels use the 0-based career
//    index, cars the index in the car list, coins the index set on the coin in the scene.
//  - The six switches of the settings panel store 3 for on and 0 for off; any other value
//    reads as off (Keys::kSwitchOn). Every other flag stores 1 for set.
//
// To add a key: add one entry here (text, type, default), then use it. The garage and city
// code add theirs the same way.

#include <string>
#include <string_view>

#include "platform/store/store.h"

namespace Quillmoor::Keys {

// A fixed key with its type and default.
template <class T>
struct Key {
  std::string_view text;
  T defaultValue;
};

using IntKey = Key<int>;
using FloatKey = Key<float>;
using StringKey = Key<std::string_view>;

// Per-item key form: prefix + decimal index.
struct ItemKey {
  std::string_view prefix;
  std::string operator()(int index) const { return std::string(prefix) + std::to_string(index); }
};

// --- progress and play mode ---------------------------------------------------------------
// Play mode of the next visit to "City": a SceneId value name ("City", "Levels", "Online",
// "Night"). The reader's default is career mode.
inline constexpr StringKey kCurrentScene{"CurrentScene", "Levels"};
inline constexpr IntKey kLevelId{"LevelID", 0};              // 0-based career level to play
inline constexpr IntKey kIsFirstLaunch{"IsFirstLaunch", 0};  // returns to the menu, counted
inline constexpr IntKey kFirstOnline{"FirstOnline", 0};      // 1: one-time online switch done
inline constexpr IntKey kLevelsInProgress{"LevelsInProgress", 1};  // 1-based level in progress
// Highest unlocked level number, 1-based: level 1 is open from the start, so an absent key
// reads 1 (with 0 the first win could never raise it, nor "PassedLevels").
inline constexpr IntKey kLevelNum{"LevelNum", 1};
inline constexpr IntKey kPassedLevels{"PassedLevels", 0};    // levels passed the first time
inline constexpr IntKey kTotalPassed{"TotalPassed", 0};      // every win counted
inline constexpr IntKey kTotalFailed{"TotalFailed", 0};      // level losses
inline constexpr IntKey kTotalCollisions{"TotalCollisions", 0};  // counted obstacle hits
inline constexpr IntKey kCoins{"Coins", 0};                  // coin balance (the wallet)
inline constexpr IntKey kLevelXp{"LevelXP", 0};              // experience points
inline constexpr IntKey kAllCoinCount{"AllCoinCount", 0};    // city coins collected so far

inline constexpr ItemKey Completed{"Completed"};  // int, tested for existence: level won once
inline constexpr ItemKey Star{"Star"};            // int 0..3: stars of the latest win
inline constexpr ItemKey Minutes{"Minutes"};      // float: minutes of the best time left
inline constexpr ItemKey Seconds{"Seconds"};      // float: seconds of the best time left
inline constexpr ItemKey Num{"Num"};              // int 1: city coin collected

// --- garage -------------------------------------------------------------------------------
inline constexpr IntKey kCarIndex{"CarIndex", 0};        // selected car in the car list
// Chosen driver figure: index in the garage's figure list (Prefabs/Drivers, by file name).
inline constexpr IntKey kCharacterIndex{"CharacterIndex", 0};
inline constexpr ItemKey BoughtCar{"BoughtCar"};         // int 1: car owned
inline constexpr IntKey kCountLaunch{"countlounch", 0};  // non-zero hides the rate prompt
// Default colours per car, hue/saturation/value each 0..1 (body, window, neon underglow).
inline constexpr ItemKey DH{"DH"}, DS{"DS"}, DV{"DV"};
inline constexpr ItemKey DWindowH{"DWindowH"}, DWindowS{"DWindowS"}, DWindowV{"DWindowV"};
inline constexpr ItemKey DNH{"DNH"}, DNS{"DNS"}, DNV{"DNV"};

// --- adverts and rewards ------------------------------------------------------------------
// Whole seconds left of the daily-reward countdown at its last save; the reader's default is
// the configured countdown length, so it has none here.
inline constexpr std::string_view kLastSavedCountdown = "LastSavedCountdown";
// Local time of that save, "YYYY-MM-DD HH:MM:SS"; the reader's default is the current time.
inline constexpr std::string_view kLastSavedTime = "LastSavedTime";
// Rewarded-unlock gates store 1 under their own per-instance identifier (scene data).

// --- settings -----------------------------------------------------------------------------
inline constexpr int kSwitchOn = 3;  // the settings switches: 3 on, anything else off
inline constexpr IntKey kAmbientSound{"AmbientSound", 0};
inline constexpr IntKey kShaft{"Shaft", 0};
inline constexpr IntKey kColorGrading{"colorGrading", 0};
inline constexpr IntKey kShowFps{"ShowFPS", 0};
inline constexpr IntKey kBloom{"Bloom", 0};
inline constexpr IntKey kVSync{"vSync", 0};
inline constexpr IntKey kQuality{"Quality", 0};
inline constexpr IntKey kResolution{"Resolution", 0};
inline constexpr IntKey kAntiAliasing{"AntiAliasing", 0};      // 0..3: 0, 2, 4, 8 samples
inline constexpr IntKey kTextureSampler{"TextureSampler", 0};  // 0 full size, 1 half, ...
inline constexpr IntKey kControlType{"ControlType", 0};  // 0 wheel, 1 arrows, 3 keyboard
// The ghost of the level's best win drives beside the car (a switch: on unless set otherwise).
inline constexpr IntKey kGhost{"Ghost", kSwitchOn};

// --- typed access -------------------------------------------------------------------------
inline int Get(const IntKey& k) { return qm::Prefs::GetInt(k.text, k.defaultValue); }
inline float Get(const FloatKey& k) { return qm::Prefs::GetFloat(k.text, k.defaultValue); }
inline std::string Get(const StringKey& k) { return qm::Prefs::GetString(k.text, k.defaultValue); }
inline void Set(const IntKey& k, int v) { qm::Prefs::SetInt(k.text, v); }
inline void Set(const FloatKey& k, float v) { qm::Prefs::SetFloat(k.text, v); }
inline void Set(const StringKey& k, std::string_view v) { qm::Prefs::SetString(k.text, v); }
// Adds `by` to an int key (counters such as "TotalPassed").
inline void Add(const IntKey& k, int by = 1) { Set(k, Get(k) + by); }
inline bool Has(std::string_view key) { return qm::Prefs::HasKey(key); }
// A settings switch reads as on only when it holds exactly 3.
inline bool SwitchOn(const IntKey& k) { return Get(k) == kSwitchOn; }

}  // namespace Quillmoor::Keys
