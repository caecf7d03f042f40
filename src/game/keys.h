#pragma once
// The one table of every key the game keeps in the persistent store.
//
// Every key carries its type and its default, so a call site names the key and nothing else:
// `Keys::Get(Keys::kCoins)`, `Keys::Set(Keys::Star(level), 3)`. A key that was never written
// (or holds another type) reads as the default given here.
//
// Encodings:
//  - Per-item keys are the prefix followed at once by the item's 0-based index in decimal, no
//    separator: Keys::Star(3) is "Star3" (the fourth level). Levels use the 0-based career
//    index, cars the index in the car list, coins the index set on the coin in the scene.
//    Level *numbers* (1-based: "LevelNum", "LevelsInProgress", the levels window) and level
//    *indexes* (0-based: "LevelID", the per-level keys) meet only through LevelIndexOf and
//    LevelNumberOf.
//  - The six switches of the settings panel store 3 for on and 0 for off; any other value
//    reads as off (Keys::kSwitchOn). Every other flag stores 1 for set.
//
// To add a key: add one entry here (text, type, default), then use it. The rules over several
// keys (a level result, ownership, the coin balance) live in game/career.h, not at call sites.

#include <limits>
#include <type_traits>
#include <string>
#include <string_view>

#include "platform/store/store.h"

namespace Quillmoor::Keys {

// A fixed key with its type and default.
template <class T>
struct Key {
  using Value = T;
  std::string_view text;
  T defaultValue;
};

// One item's key of a per-item form ("Star3"): built by the form, owns its text.
template <class T>
struct ItemKey {
  using Value = T;
  std::string text;
  T defaultValue;
};

// A per-item key form: prefix + decimal index, one type and default for every item.
template <class T>
struct ItemForm {
  std::string_view prefix;
  T defaultValue;
  ItemKey<T> operator()(int index) const { return {std::string(prefix) + std::to_string(index), defaultValue}; }
};

using IntKey = Key<int>;
using FloatKey = Key<float>;
using StringKey = Key<std::string_view>;

// ---- level numbers and indexes -------------------------------------------------------------
// Level number 1 is the level with index 0.
constexpr int LevelIndexOf(int levelNumber) { return levelNumber - 1; }
constexpr int LevelNumberOf(int levelIndex) { return levelIndex + 1; }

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

inline constexpr ItemForm<int> Completed{"Completed", 0};  // tested for existence: level won once
inline constexpr ItemForm<int> Star{"Star", 0};            // 1..3: stars of the latest win
inline constexpr ItemForm<float> Minutes{"Minutes", 0.0f};  // minutes of the best time left
inline constexpr ItemForm<float> Seconds{"Seconds", 0.0f};  // seconds of the best time left
inline constexpr ItemForm<int> Num{"Num", 0};               // 1: city coin collected

// --- garage -------------------------------------------------------------------------------
inline constexpr IntKey kCarIndex{"CarIndex", 0};        // selected car in the car list
// Chosen driver figure: index in the garage's figure list (Prefabs/Drivers, by file name).
inline constexpr IntKey kCharacterIndex{"CharacterIndex", 0};
inline constexpr ItemForm<int> BoughtCar{"BoughtCar", 0};  // exactly 1: car owned
// The last car the player chose while it was owned: where a stored choice of a locked car
// falls back to in the driving scene.
inline constexpr IntKey kLastOwnedCar{"LastOwnedCar", 0};
inline constexpr IntKey kCountLaunch{"countlounch", 0};    // non-zero hides the rate prompt
// Default colours per car, hue/saturation/value each 0..1 (body, window, neon underglow).
inline constexpr ItemForm<float> DH{"DH", 0.0f}, DS{"DS", 0.0f}, DV{"DV", 0.0f};
inline constexpr ItemForm<float> DWindowH{"DWindowH", 0.0f}, DWindowS{"DWindowS", 0.0f},
    DWindowV{"DWindowV", 0.0f};
inline constexpr ItemForm<float> DNH{"DNH", 0.0f}, DNS{"DNS", 0.0f}, DNV{"DNV", 0.0f};

// --- adverts and rewards ------------------------------------------------------------------
// Whole seconds left of the daily-reward countdown at its last save. Its real default is the
// configured countdown length, which only the reader knows: it reads the key when Has() says
// it is there.
inline constexpr IntKey kLastSavedCountdown{"LastSavedCountdown", 0};
// Local time of that save, "YYYY-MM-DD HH:MM:SS"; read only when present (the reader's default
// is the current time).
inline constexpr StringKey kLastSavedTime{"LastSavedTime", ""};
// 1 once a daily reward has been claimed: until then a countdown that never saved (the first
// day) may be ready at once (RewardCountdown's _firstRewardReady).
inline constexpr IntKey kDailyRewardClaimed{"DailyRewardClaimed", 0};
// Rewarded-unlock gates store 1 under their own per-instance identifier (scene data): any
// non-zero value counts as watched.
inline IntKey RewardedGate(std::string_view identifier) { return {identifier, 0}; }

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
inline constexpr IntKey kRenderScale{"RenderScale", 0};  // 0 automatic, 1..4: 100, 85, 70, 50 %
inline constexpr IntKey kControlType{"ControlType", 0};  // 0 wheel, 1 arrows, 3 keyboard
// Parking aids, switches like the others (off until the player turns them on).
inline constexpr IntKey kParkingSensors{"ParkingSensors", 0};  // front and rear distance beeps
inline constexpr IntKey kRearViewCamera{"RearViewCamera", 0};  // rear-view inset while reversing
// Remapped driving buttons (app/bindings.h): the pad button's and the key's enumerator index
// of action i; absent or out of range reads as the action's default.
inline constexpr ItemForm<int> kPadBinding{"PadBinding", -1};
inline constexpr ItemForm<int> kKeyBinding{"KeyBinding", -1};
// The ghost of the level's best win drives beside the car (a switch: on unless set otherwise).
inline constexpr IntKey kGhost{"Ghost", kSwitchOn};

// A fixed key under the name a scene field gives it (components whose key text is scene data):
// same type and default, another text. The text must outlive the key.
template <class T>
Key<T> Named(const Key<T>& k, std::string_view text) { return {text, k.defaultValue}; }

// --- typed access -------------------------------------------------------------------------
// Each works on the given store, by default the current one (qm::Prefs). `K` is a Key or an
// ItemKey.
template <class K>
auto Get(const K& k, const qm::Store& store = qm::Prefs::Current()) {
  using T = typename K::Value;
  if constexpr (std::is_same_v<T, int>) return store.GetInt(k.text, k.defaultValue);
  else if constexpr (std::is_same_v<T, float>) return store.GetFloat(k.text, k.defaultValue);
  else return store.GetString(k.text, k.defaultValue);
}

template <class K, class V>
void Set(const K& k, const V& value, qm::Store& store = qm::Prefs::Current()) {
  using T = typename K::Value;
  if constexpr (std::is_same_v<T, int>) store.SetInt(k.text, value);
  else if constexpr (std::is_same_v<T, float>) store.SetFloat(k.text, value);
  else store.SetString(k.text, value);
}

template <class K>
bool Has(const K& k, const qm::Store& store = qm::Prefs::Current()) {
  return store.HasKey(k.text);
}

template <class K>
void Delete(const K& k, qm::Store& store = qm::Prefs::Current()) {
  store.DeleteKey(k.text);
}

// a + b held within [INT_MIN, INT_MAX]: stored counts and balances never wrap.
constexpr int SaturatingAdd(int a, int b) {
  const long long sum = static_cast<long long>(a) + b;
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(sum);
}

// Adds `by` to an int key (counters such as "TotalPassed"), saturating at the int limits.
template <class K>
void Add(const K& k, int by = 1, qm::Store& store = qm::Prefs::Current()) {
  Set(k, SaturatingAdd(Get(k, store), by), store);
}

// A settings switch reads as on only when it holds exactly 3.
inline bool SwitchOn(const IntKey& k) { return Get(k) == kSwitchOn; }

}  // namespace Quillmoor::Keys
