// The game's rules over the store, without a scene: a level result, unlocking and best times;
// the coin balance; car ownership and which car is driven.

#include <gtest/gtest.h>

#include <climits>

#include "game/car_ownership.h"
#include "game/career_progress.h"
#include "game/coin_wallet.h"
#include "game/keys.h"
#include "platform/core/log.h"

namespace Quillmoor::Core {
namespace {

// Pay by counted hits: 0 hits pay 100, 1 pays 60, 2 pay 30 and 3 pay 10. The four amounts differ,
// so a payout from the wrong tier shows up in the coin total.
const CareerProgress::Rewards kRewards{100, 60, 30, 10};

TEST(Keys, PerItemKeysAndLevelNumbers) {
  EXPECT_EQ(Keys::Star(3).text, "Star3");
  EXPECT_EQ(Keys::BoughtCar(12).text, "BoughtCar12");
  EXPECT_EQ(Keys::Minutes(0).defaultValue, 0.0f);
  EXPECT_EQ(Keys::LevelIndexOf(1), 0);
  // Level numbers start at one and indices at zero; the two conversions must undo each other.
  // RecordWin and the per-level keys take the index, so a win at index 4 writes "Star4".
  EXPECT_EQ(Keys::LevelNumberOf(Keys::LevelIndexOf(7)), 7);
  // Both ends clamp: INT_MAX - 5 plus 10 would pass the limit by 5, which is undefined for a plain
  // int addition.
  EXPECT_EQ(Keys::SaturatingAdd(INT_MAX - 5, 10), INT_MAX);
  EXPECT_EQ(Keys::SaturatingAdd(INT_MIN + 5, -10), INT_MIN);
  EXPECT_EQ(Keys::SaturatingAdd(-3, 10), 7);
}

TEST(CareerProgress, AWinPaysAndStoresStarsByTheCountedHits) {
  const struct { int hits; int coins; int stars; } cases[] = {{0, 100, 3}, {1, 60, 2}, {2, 30, 1}, {3, 10, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hits);
    // A new store for each case, so the totals below come from a single win.
    qm::MemoryStore store;
    const WinResult r = CareerProgress(store).RecordWin(4, c.hits, 1, 20, kRewards);
    EXPECT_TRUE(r.rewarded);
    EXPECT_EQ(r.reward, c.coins);
    EXPECT_EQ(store.GetInt("Coins"), c.coins);
    EXPECT_EQ(store.GetInt("LevelXP"), c.coins);
    // The -1 default tells a key that was never written from a stored 0.
    EXPECT_EQ(store.GetInt("Star4", -1), c.stars == 0 ? -1 : c.stars) << "three hits store no stars";
    EXPECT_TRUE(store.HasKey("Completed4"));
    EXPECT_EQ(store.GetInt("TotalPassed"), 1);
  }
}

TEST(CareerProgress, StarsFollowTheLatestWinButThreeHitsKeepThem) {
  qm::MemoryStore store;
  CareerProgress career(store);
  career.RecordWin(0, 0, 0, 0, kRewards);
  career.RecordWin(0, 2, 0, 0, kRewards);
  EXPECT_EQ(career.Stars(0), 1) << "a later win with more hits lowers the stars";
  // Three hits leave the star key untouched instead of writing 0, so the 1 from the win before
  // survives.
  career.RecordWin(0, 3, 0, 0, kRewards);
  EXPECT_EQ(career.Stars(0), 1);
}

TEST(CareerProgress, OnlyTheFirstWinOfTheHighestLevelUnlocksTheNext) {
  qm::MemoryStore store;
  CareerProgress career(store);
  EXPECT_TRUE(career.IsUnlocked(0));
  EXPECT_FALSE(career.IsUnlocked(1));
  career.RecordWin(0, 0, 0, 0, kRewards);
  // The repeat win raises TotalPassed to 2, while LevelNum and PassedLevels move just once.
  career.RecordWin(0, 0, 0, 0, kRewards);
  EXPECT_EQ(store.GetInt("LevelNum"), 2);
  EXPECT_EQ(store.GetInt("PassedLevels"), 1);
  EXPECT_EQ(store.GetInt("TotalPassed"), 2);
  EXPECT_TRUE(career.IsUnlocked(1));
  career.RecordWin(5, 0, 0, 0, kRewards);  // out of order: counts, unlocks nothing
  EXPECT_EQ(store.GetInt("LevelNum"), 2);
  EXPECT_EQ(career.LevelInProgressNumber(), 2) << "the gap at level 1 stops the count";
  // Indices 0, 1 and 5 are now complete. The first incomplete index is 2, which is level number 3;
  // the win at index 5 does not count past that gap.
  career.RecordWin(1, 0, 0, 0, kRewards);
  EXPECT_EQ(career.LevelInProgressNumber(), 3);
}

// Minutes are compared first and seconds only break a tie: 2:05 beats 1:30 although 5 is less than
// 30, and 0:59 loses although 59 is more. Minutes and seconds are replaced as a pair.
TEST(CareerProgress, TheBestTimeIsReplacedOnlyByALargerRemainingTime) {
  const struct { float m, s; float wantM, wantS; } cases[] = {
      {1, 10, 1, 30},  // less left: kept
      {1, 40, 1, 40},  // same minute, more seconds
      {0, 59, 1, 30},  // fewer minutes, more seconds: kept
      {2, 5, 2, 5},    // more minutes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.m << ":" << c.s);
    qm::MemoryStore store;
    CareerProgress career(store);
    career.RecordWin(2, 0, 1, 30, kRewards);
    career.RecordWin(2, 0, c.m, c.s, kRewards);
    EXPECT_EQ(career.Best(2).minutes, c.wantM);
    EXPECT_EQ(career.Best(2).seconds, c.wantS);
  }
}

// Coins and LevelXP start 50 below the limit and the win pays 100, so an unclamped sum would pass
// it by 50. The other counters start at the limit, where one more step would wrap.
TEST(CareerProgress, CountersAndTheBalanceSaturateInsteadOfWrapping) {
  qm::MemoryStore store;
  store.SetInt("Coins", INT_MAX - 50);
  store.SetInt("LevelXP", INT_MAX - 50);
  store.SetInt("TotalPassed", INT_MAX);
  store.SetInt("TotalFailed", INT_MAX);
  store.SetInt("TotalCollisions", INT_MAX);
  store.SetInt("LevelID", INT_MAX);
  CareerProgress career(store);
  career.RecordWin(0, 0, 0, 0, kRewards);
  career.RecordLoss();
  career.RecordCollision();
  career.AdvanceToNextLevel();
  for (const char* key : {"Coins", "LevelXP", "TotalPassed", "TotalFailed", "TotalCollisions", "LevelID"})
    EXPECT_EQ(store.GetInt(key), INT_MAX) << key;
}

TEST(CoinWallet, SpendsOnlyWhatItHasAndANegativeBalanceCountsAsZero) {
  qm::MemoryStore store;
  CoinWallet wallet(store);
  EXPECT_EQ(wallet.Add(-20), 0);
  EXPECT_EQ(wallet.Add(500), 500);
  EXPECT_FALSE(wallet.Spend(501));
  EXPECT_FALSE(wallet.Spend(-1));
  EXPECT_EQ(wallet.Shortfall(501), 1);
  // Spending the exact balance is allowed. That it succeeds also shows that the two refused spends
  // took nothing from the 500.
  EXPECT_TRUE(wallet.Spend(500));
  EXPECT_EQ(store.GetInt("Coins", -1), 0);

  qm::LogCapture log;
  // Chosen so that the plain subtraction overflows: 1500 - (-2147482148) is 2147483648, one more
  // than INT_MAX. Shortfall has to treat the balance as 0 before subtracting.
  store.SetInt("Coins", -2147482148);
  EXPECT_EQ(wallet.Balance(), 0);
  EXPECT_EQ(wallet.Balance(), 0);
  EXPECT_EQ(log.Count("negative"), 1) << "said once, not on every read";
  EXPECT_EQ(wallet.Shortfall(1500), 1500) << "never a negative or wrapped shortfall";
  EXPECT_FALSE(wallet.Spend(1));
  EXPECT_EQ(wallet.Add(40), 40) << "a reward starts again from 0";
}

TEST(CarOwnership, OnlyExactlyOneOwnsAndTheFirstCarAlwaysDoes) {
  qm::MemoryStore store;
  CarOwnership cars(store);
  EXPECT_TRUE(cars.IsOwned(0));
  // A stored 2 is neither missing nor 1, so a test for "not zero" would wrongly count the car as
  // owned. Grant then overwrites it with 1.
  store.SetInt("BoughtCar2", 2);
  EXPECT_FALSE(cars.IsOwned(2));
  cars.Grant(2);
  EXPECT_TRUE(cars.IsOwned(2));
  EXPECT_FALSE(cars.IsOwned(-1));
  // Car 0 counts as owned with no key in the store; this call writes the key as well.
  cars.GrantStarterCar();
  EXPECT_EQ(store.GetInt("BoughtCar0"), 1);
}

TEST(CarOwnership, ALockedChoiceIsStoredButTheLastOwnedChoiceIsDriven) {
  qm::MemoryStore store;
  CarOwnership cars(store);
  EXPECT_FALSE(cars.HasChoice());
  // The argument is the number of cars, so valid indices run from 0 to 5 here. With no choice
  // stored, the result is car 0.
  EXPECT_EQ(cars.Drivable(6), 0);
  cars.Grant(3);
  cars.Choose(3);
  cars.Choose(4);  // stepped onto, not owned
  EXPECT_EQ(store.GetInt("CarIndex"), 4);
  std::string why;
  EXPECT_EQ(cars.Drivable(6, &why), 3);
  EXPECT_NE(why.find("not owned"), std::string::npos);
  cars.Grant(4);  // bought while on show: now the last owned choice
  EXPECT_EQ(cars.Drivable(6, &why), 4);
  EXPECT_TRUE(why.empty());
  // With 4 cars the last valid index is 3. Both the current and the remembered choice are 4, so
  // the result is 0; car 3, though owned and in range, is no longer remembered.
  EXPECT_EQ(cars.Drivable(4, &why), 0) << "a choice past the list, and a last choice past it too";
  EXPECT_NE(why.find("outside the 4 cars"), std::string::npos);
}

}  // namespace
}  // namespace Quillmoor::Core
