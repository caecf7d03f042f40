#include "app/stored_progress.h"

#include <string_view>

#include "game/keys.h"

namespace Quillmoor {

namespace {
// "<prefix><digits>": the per-item key of one level or car.
bool IsItemKey(std::string_view key, std::string_view prefix) {
  if (key.size() <= prefix.size() || key.substr(0, prefix.size()) != prefix) return false;
  for (char c : key.substr(prefix.size()))
    if (c < '0' || c > '9') return false;
  return true;
}
}  // namespace

qm::Store::ProgressCounts StoredProgress(const qm::Store& store) {
  long long levels = 0, cars = 0;
  for (const qm::StoreEntry& e : store.Keys()) {
    if (IsItemKey(e.key, Keys::Completed.prefix)) ++levels;
    // Owned means stored as int 1; anything else is not a purchase.
    else if (IsItemKey(e.key, Keys::BoughtCar.prefix) && e.type == qm::StoreType::Int && e.text == "1") ++cars;
  }
  return {levels, cars};
}

}  // namespace Quillmoor
