// The game's measure of progress that the store's good copies are kept by.

#include <gtest/gtest.h>

#include "app/stored_progress.h"
#include "platform/store/store.h"

namespace Quillmoor {
namespace {

TEST(StoredProgressTest, CountsLevelsWonAndCarsOwnedAndNothingElse) {
  qm::MemoryStore store;
  EXPECT_EQ(StoredProgress(store), (qm::Store::ProgressCounts{0, 0}));
  store.SetInt("Completed0", 1);
  store.SetInt("Completed11", 1);
  store.SetInt("BoughtCar0", 1);
  store.SetInt("BoughtCar4", 1);
  // Not progress: a car not bought, a value of the wrong type, keys that only look alike.
  store.SetInt("BoughtCar2", 0);
  store.SetString("BoughtCar3", "1");
  store.SetInt("CompletedLevels", 3);
  store.SetInt("PassedLevels", 5);
  store.SetInt("Coins", 900);
  EXPECT_EQ(StoredProgress(store), (qm::Store::ProgressCounts{2, 2}));
}

}  // namespace
}  // namespace Quillmoor
