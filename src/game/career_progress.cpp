/*
 * Turns level results into store updates and reads the career's state back from the same keys,
 * with no copy held here. RecordWin does the bulk of the work, paying through CoinWallet and
 * leaving the best time to KeepBetterTime. Unlocking and the level in progress rest on the
 * completed keys, while LevelNum decides when the first-win counters move.
 */
#include "game/career_progress.h"

#include "game/coin_wallet.h"
#include "game/keys.h"

namespace Quillmoor::Core {

int CareerProgress::CurrentLevel() const { return Keys::Get(Keys::kLevelId, store_); }
void CareerProgress::ChooseLevel(int levelIndex) { Keys::Set(Keys::kLevelId, levelIndex, store_); }
void CareerProgress::AdvanceToNextLevel() { Keys::Add(Keys::kLevelId, 1, store_); }

WinResult CareerProgress::RecordWin(int level, int hits, float minutes, float seconds, const Rewards& rewards) {
  WinResult result;
  Keys::Set(Keys::Completed(level), 1, store_);
  // The range check also guards the index into the four rewards; outside it the result stays
  // unpaid with zero stars.
  if (hits >= 0 && hits <= 3) {
    result.rewarded = true;
    result.reward = rewards[static_cast<std::size_t>(hits)];
    CoinWallet(store_).Add(result.reward);
    // Three hits still win, but the stars of an earlier win stay.
    if (hits < 3) {
      result.stars = 3 - hits;
      Keys::Set(Keys::Star(level), result.stars, store_);
    }
    KeepBetterTime(level, minutes, seconds);
    Keys::Add(Keys::kLevelXp, result.reward, store_);
  }
  Keys::Add(Keys::kTotalPassed, 1, store_);
  // "LevelNum" is the 1-based highest unlocked level: winning it opens the next one.
  if (Keys::LevelNumberOf(level) == Keys::Get(Keys::kLevelNum, store_)) {
    Keys::Add(Keys::kLevelNum, 1, store_);
    Keys::Add(Keys::kPassedLevels, 1, store_);
  }
  return result;
}

void CareerProgress::KeepBetterTime(int level, float minutes, float seconds) {
  // The stored best time is replaced only by a larger remaining time.
  const BestTime best = Best(level);
  if (best.minutes == minutes && best.seconds < seconds) Keys::Set(Keys::Seconds(level), seconds, store_);
  // Minutes outrank seconds: against a stored 1:20, a 1:35 replaces the seconds alone, while 2:05
  // replaces both although 5 is less than 20.
  if (best.minutes < minutes) {
    Keys::Set(Keys::Minutes(level), minutes, store_);
    Keys::Set(Keys::Seconds(level), seconds, store_);
  }
}

void CareerProgress::RecordLoss() { Keys::Add(Keys::kTotalFailed, 1, store_); }
void CareerProgress::RecordCollision() { Keys::Add(Keys::kTotalCollisions, 1, store_); }

// Presence is what counts, whatever value the key holds.
bool CareerProgress::IsCompleted(int level) const { return Keys::Has(Keys::Completed(level), store_); }
bool CareerProgress::IsUnlocked(int level) const { return level == 0 || IsCompleted(level - 1); }
int CareerProgress::Stars(int level) const { return Keys::Get(Keys::Star(level), store_); }

BestTime CareerProgress::Best(int level) const {
  return {Keys::Get(Keys::Minutes(level), store_), Keys::Get(Keys::Seconds(level), store_)};
}

int CareerProgress::LevelInProgressNumber() const {
  // With levels 0, 1 and 3 completed the loop stops at 2, giving number 3.
  int completed = 0;
  while (IsCompleted(completed)) ++completed;
  return Keys::LevelNumberOf(completed);
}

}  // namespace Quillmoor::Core
