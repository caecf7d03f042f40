#pragma once
// Persistent key-value store: 32-bit ints, 32-bit floats and UTF-8 strings under text keys.
//
// Main thread only. Every store keeps all its values in memory, so reads never touch the disk.
// A write is visible at once to readers of the same store; a persistent store commits all the
// writes made since the previous Flush() together, as one transaction, at the next Flush(). The
// engine flushes at the end of every frame, so a frame's writes reach the disk all or none.
//
// A typed read of an absent key, or of a key that holds another type, returns the reader's
// default (the latter also logs one warning per key). A set replaces both value and type.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace qm {

static_assert(sizeof(int) == 4 && sizeof(float) == 4, "store values are 32-bit");

// The order matches the alternatives of StoreValue.
enum class StoreType { Int = 0, Float = 1, String = 2 };

using StoreValue = std::variant<int, float, std::string>;

// "int", "float", "string".
std::string_view StoreTypeName(StoreType type);
// Inverse of StoreTypeName; false for any other text (out untouched).
bool ParseStoreType(std::string_view text, StoreType& out);
// Ints in decimal, floats as the shortest round-trip text, strings verbatim.
std::string StoreValueText(const StoreValue& value);
// The save editor's reading of a value typed by hand: an int or float must be one plain number
// that fits 32 bits (1e3, 0.5, nan and inf are floats); a string is taken verbatim. False (out
// untouched) otherwise.
bool ParseStoreValue(StoreType type, const std::string& text, StoreValue& out);

struct StoreEntry {
  std::string key;
  StoreType type;
  std::string text;  // as StoreValueText
};

namespace detail {
// Lets the maps be searched with a string_view without building a std::string.
struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept {
    return std::hash<std::string_view>{}(s);
  }
};
template <class T>
using KeyMap = std::unordered_map<std::string, T, KeyHash, std::equal_to<>>;
}  // namespace detail

class Store {
 public:
  Store() = default;
  virtual ~Store() = default;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  // Deleting an absent key does nothing.
  void DeleteKey(std::string_view key);

  // Null when absent.
  const StoreValue* Find(std::string_view key) const;
  // Every key with its type and value text, sorted by key (byte order, i.e. code point order).
  std::vector<StoreEntry> Keys() const;

  // Commits the writes made since the last successful flush as one unit. False when they could
  // not be saved: they stay pending (and readable) and the next flush tries again.
  virtual bool Flush() = 0;
  // Whether written values outlive the process.
  virtual bool IsPersistent() const = 0;
  // Whether writes can reach the medium now (a persistent store opened read-only cannot, but
  // keeps trying at each flush).
  virtual bool CanSave() const { return IsPersistent(); }
  // A calm moment (a scene switch): a persistent store keeps a copy of what it has committed,
  // to start from should its file be damaged later. False when no copy was made.
  virtual bool KeepGoodCopy() { return false; }
  // KeepGoodCopy without holding up the frame (a persistent store copies in the background).
  virtual void KeepGoodCopySoon() {}

  // The player's progress a store holds, as the game counts it: one count per kind (levels
  // won, cars owned, ...). A store holds less progress than another when any count is lower.
  // The engine knows no game keys: the game registers its measure once at start-up. A good
  // copy is never replaced by a store that holds less than it, unless the player reset their
  // progress (NoteProgressReset). The measure may be called on any thread and must read only
  // the store it is given. Without one, every sound copy is kept.
  using ProgressCounts = std::vector<long long>;
  using ProgressMeasure = std::function<ProgressCounts(const Store&)>;
  static void SetProgressMeasure(ProgressMeasure measure);
  // A copy of the registered measure (for a thread of its own); empty when none is.
  static ProgressMeasure RegisteredProgressMeasure();
  // Empty when no measure is registered.
  static ProgressCounts MeasureProgress(const Store& store);
  // Whether `a` is lower than `b` in any count (counts missing from either side are 0).
  static bool HasLessProgress(const ProgressCounts& a, const ProgressCounts& b);
  // The player chose to start over: the next good copy may hold less than the ones before.
  virtual void NoteProgressReset() {}

  // A line for the player about saving (saving stopped working, the save file vanished under
  // the game), to be shown on screen and not only logged; each kind of trouble is posted once
  // a run. TakePlayerNotice returns the oldest line not yet taken, empty when there is none.
  void PostPlayerNotice(std::string text);
  std::string TakePlayerNotice();

 protected:
  // Called after each actual change; value is null for a deletion. Setting a key to the value
  // and type it already holds is not a change.
  virtual void OnChange(const std::string& key, const StoreValue* value) = 0;
  // Fills the memory copy from the medium without reporting a change.
  void Preload(std::string key, StoreValue value);
  // Every value held (a store writing itself anew to a fresh file).
  const detail::KeyMap<StoreValue>& Values() const { return values_; }

 private:
  void Put(std::string_view key, StoreValue value);
  void WarnMismatch(std::string_view key, StoreType wanted, const StoreValue& held) const;

  detail::KeyMap<StoreValue> values_;
  std::vector<std::string> notices_;
  mutable std::unordered_set<std::string, detail::KeyHash, std::equal_to<>> warned_;
};

// Keeps everything in memory and forgets it with the process: the test and fallback store.
class MemoryStore final : public Store {
 public:
  bool Flush() override { return true; }
  bool IsPersistent() const override { return false; }

 protected:
  void OnChange(const std::string&, const StoreValue*) override {}
};

// The process-wide current store that game code talks to. Install() does not take ownership;
// the installed store must outlive its installation. With nothing installed, calls go to a
// built-in MemoryStore (a warning says once that nothing is being saved).
class Prefs {
 public:
  static void Install(Store* store);  // nullptr: back to the built-in memory store
  static Store& Current();

  static int GetInt(std::string_view key, int defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});
  static void SetInt(std::string_view key, int value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static bool Flush();
};

// The file name of the persistent store inside its data folder.
inline constexpr std::string_view kStoreFileName = "prefs.sqlite3";

// $XDG_DATA_HOME/quillmoor-parking, else $HOME/.local/share/quillmoor-parking (an empty
// variable counts as unset, a relative XDG_DATA_HOME too); "./quillmoor-parking" without HOME.
std::string DefaultDataDir();

// Opens the persistent store in dataDir (created with its parents if missing). A corrupt or
// unreadable database is logged, moved aside to "prefs.sqlite3.corrupt-<UTC time>" and replaced
// by its newest last good copy that opens ("prefs.sqlite3.good-N", see KeepGoodCopy), or by an
// empty store when there is none; the log says which. A missing or empty file with good copies
// beside it, and a link to nothing, count as damaged the same way (a link is moved aside, never
// followed into a store kept only in memory). A database that can be read but not
// written (read-only folder or file, full disk) is opened read-only: everything saved so far is
// there, the log says that progress cannot be saved, and flushes keep retrying. Only when
// nothing can be read at all (the folder cannot be created, or a new file cannot be made in it)
// is a MemoryStore returned (IsPersistent() is false), with an error logged.
std::unique_ptr<Store> OpenStore(const std::string& dataDir);

}  // namespace qm
