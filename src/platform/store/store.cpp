/*
 * Holds the values of a store in one in-memory map and reports real changes to the derived class.
 * Typed setters all go through Put, which drops a write that changes nothing and otherwise calls
 * OnChange; Preload fills the same map silently. Typed getters go through Find and fall back to
 * the caller's default. The progress measure and the store installed in Prefs are process-wide
 * state, and the static Prefs calls look up the current store each time they run.
 */
#include "platform/store/store.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/compat.h"
#include "platform/core/log.h"
#include "platform/core/text.h"

namespace qm {

std::string_view StoreTypeName(StoreType type) {
  switch (type) {
    case StoreType::Int: return "int";
    case StoreType::Float: return "float";
    case StoreType::String: return "string";
  }
  return "?";
}

bool ParseStoreType(std::string_view text, StoreType& out) {
  for (StoreType t : {StoreType::Int, StoreType::Float, StoreType::String}) {
    if (text == StoreTypeName(t)) {
      out = t;
      return true;
    }
  }
  return false;
}

std::string StoreValueText(const StoreValue& value) {
  // The variant's index is cast straight to StoreType, here and in Keys, WarnMismatch and the save
  // editor. Reordering the enum or the alternatives of StoreValue without the other would mislabel
  // values.
  switch (static_cast<StoreType>(value.index())) {
    case StoreType::Int: return Strings::FromInt(std::get<int>(value));
    case StoreType::Float: {
      // The store keeps -0 apart from 0 (a set of one over the other is a change), so its text
      // does too and reads back as what is stored.
      const float f = std::get<float>(value);
      return f == 0.0f && std::signbit(f) ? "-0" : Strings::FromFloat(f);
    }
    case StoreType::String: return std::get<std::string>(value);
  }
  return {};
}

bool ParseStoreValue(StoreType type, const std::string& text, StoreValue& out) {
  switch (type) {
    case StoreType::Int: {
      int v = 0;
      if (!Strings::ParseInt(text, v)) return false;
      // Written by index, and only after parsing succeeded, so a failed parse leaves the caller's
      // value as it was.
      out.emplace<0>(v);
      return true;
    }
    case StoreType::Float: {
      float v = 0;
      if (!Strings::ParseFloat(text, v)) return false;
      out.emplace<1>(v);
      return true;
    }
    case StoreType::String:
      out.emplace<2>(text);
      return true;
  }
  return false;
}

namespace {
// Floats compare by bits so that -0 replaces 0 and a NaN set over a NaN is no change.
bool SameValue(const StoreValue& a, const StoreValue& b) {
  // A different type is a change even when the numbers agree: int 1 and float 1 are not the same
  // value.
  if (a.index() != b.index()) return false;
  if (const float* fa = std::get_if<float>(&a)) {
    // Plain == would call 0 and -0 equal, though their bits are 0x00000000 and 0x80000000, and
    // would call a NaN different from itself, so that setting it again would count as a change
    // each time.
    return BitCast<std::uint32_t>(*fa) == BitCast<std::uint32_t>(std::get<float>(b));
  }
  return a == b;
}
}  // namespace

const StoreValue* Store::Find(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

int Store::GetInt(std::string_view key, int defaultValue) const {
  const StoreValue* v = Find(key);
  if (!v) return defaultValue;
  if (const int* i = std::get_if<int>(v)) return *i;
  // The key exists but holds another type. No conversion is tried: a float 2.0 read as an int
  // gives defaultValue, not 2.
  WarnMismatch(key, StoreType::Int, *v);
  return defaultValue;
}

float Store::GetFloat(std::string_view key, float defaultValue) const {
  const StoreValue* v = Find(key);
  if (!v) return defaultValue;
  if (const float* f = std::get_if<float>(v)) return *f;
  WarnMismatch(key, StoreType::Float, *v);
  return defaultValue;
}

std::string Store::GetString(std::string_view key, std::string_view defaultValue) const {
  const StoreValue* v = Find(key);
  if (!v) return std::string(defaultValue);
  if (const std::string* s = std::get_if<std::string>(v)) return *s;
  WarnMismatch(key, StoreType::String, *v);
  return std::string(defaultValue);
}

void Store::SetInt(std::string_view key, int value) { Put(key, StoreValue(std::in_place_index<0>, value)); }
void Store::SetFloat(std::string_view key, float value) { Put(key, StoreValue(std::in_place_index<1>, value)); }
void Store::SetString(std::string_view key, std::string_view value) {
  // The index picks the string alternative and builds the std::string in place from the view, so
  // the caller's buffer need not outlive the call.
  Put(key, StoreValue(std::in_place_index<2>, value));
}

bool Store::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Store::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  // The key is copied first because erase destroys the map's own string, and OnChange still needs
  // the name. Passing the caller's view on would not do either, since OnChange takes a
  // std::string.
  const std::string name = it->first;
  values_.erase(it);
  OnChange(name, nullptr);
}

std::vector<StoreEntry> Store::Keys() const {
  std::vector<StoreEntry> out;
  out.reserve(values_.size());
  for (const auto& [key, value] : values_) {
    out.push_back({key, static_cast<StoreType>(value.index()), StoreValueText(value)});
  }
  // The hash map has no useful order of its own, so sorting is what makes the listing the same
  // from run to run.
  std::sort(out.begin(), out.end(),
            [](const StoreEntry& a, const StoreEntry& b) { return a.key < b.key; });
  return out;
}

namespace {
Store::ProgressMeasure& Measure() {
  // Built on first use, so a measure can be registered even from another file's static
  // initialisation. Nothing here locks it: register it before other threads ask for it.
  static Store::ProgressMeasure measure;
  return measure;
}
}  // namespace

void Store::SetProgressMeasure(ProgressMeasure measure) { Measure() = std::move(measure); }
Store::ProgressMeasure Store::RegisteredProgressMeasure() { return Measure(); }

Store::ProgressCounts Store::MeasureProgress(const Store& store) {
  const ProgressMeasure& m = Measure();
  // Calling an empty std::function would throw, so a missing measure gives an empty list, which
  // compares as all zeros.
  return m ? m(store) : ProgressCounts{};
}

// This is not an ordering and must not be used to sort. With a = {3, 5} and b = {4, 1}, a is less
// because 3 < 4, and b is also less than a because 1 < 5. With a = {2} and b = {2, 1}, the missing
// count is read as 0, so a is less.
bool Store::HasLessProgress(const ProgressCounts& a, const ProgressCounts& b) {
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const long long x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
    if (x < y) return true;
  }
  return false;
}

void Store::PostPlayerNotice(std::string text) { notices_.push_back(std::move(text)); }

std::string Store::TakePlayerNotice() {
  if (notices_.empty()) return {};
  std::string text = std::move(notices_.front());
  // Notices are taken from the front, so they come out in the order they were posted.
  notices_.erase(notices_.begin());
  return text;
}

// Goes round Put on purpose: OnChange is not called, so values just read from the medium are not
// reported as new writes. A key given twice keeps the later value.
void Store::Preload(std::string key, StoreValue value) {
  values_.insert_or_assign(std::move(key), std::move(value));
}

void Store::Put(std::string_view key, StoreValue value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    it = values_.emplace(std::string(key), std::move(value)).first;
  } else {
    // Returning before OnChange is what keeps repeated sets of one value from counting as changes.
    if (SameValue(it->second, value)) return;
    it->second = std::move(value);
  }
  // The map is updated first, so OnChange sees the store in its new state. The key and value it
  // gets live inside the map: they stay valid while the entry exists, so an override that needs
  // them later must copy them.
  OnChange(it->first, &it->second);
}

void Store::WarnMismatch(std::string_view key, StoreType wanted, const StoreValue& held) const {
  // Warnings are counted per key, not per type asked for, and neither a set nor a delete clears
  // the mark. A key that warned once stays quiet for the life of this store.
  if (warned_.find(key) != warned_.end()) return;
  warned_.emplace(key);
  Log::Warning("store: key '" + std::string(key) + "' holds " +
               std::string(StoreTypeName(static_cast<StoreType>(held.index()))) + ", read as " +
               std::string(StoreTypeName(wanted)) + "; the reader's default is used");
}

// ---- Prefs -------------------------------------------------------------------------------

namespace {
Store* g_installed = nullptr;

Store& Fallback() {
  static MemoryStore fallback;
  static bool warned = false;
  if (!warned) {
    warned = true;
    Log::Warning("store: no store installed; values are kept in memory and will not be saved");
  }
  return fallback;
}
}  // namespace

void Prefs::Install(Store* store) { g_installed = store; }
// Looked up at each call, so Install takes effect from the next one. Values written to the
// fallback before that stay there and are not carried over to the installed store.
Store& Prefs::Current() { return g_installed ? *g_installed : Fallback(); }

int Prefs::GetInt(std::string_view key, int defaultValue) { return Current().GetInt(key, defaultValue); }
float Prefs::GetFloat(std::string_view key, float defaultValue) {
  return Current().GetFloat(key, defaultValue);
}
std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) {
  return Current().GetString(key, defaultValue);
}
void Prefs::SetInt(std::string_view key, int value) { Current().SetInt(key, value); }
void Prefs::SetFloat(std::string_view key, float value) { Current().SetFloat(key, value); }
void Prefs::SetString(std::string_view key, std::string_view value) { Current().SetString(key, value); }
bool Prefs::HasKey(std::string_view key) { return Current().HasKey(key); }
void Prefs::DeleteKey(std::string_view key) { Current().DeleteKey(key); }
bool Prefs::Flush() { return Current().Flush(); }

}  // namespace qm
