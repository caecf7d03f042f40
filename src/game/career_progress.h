#pragma once
// The career's rules over the store: the result of a level, unlocking, best times and the
// statistics counters. Levels are 0-based indexes here (the per-level keys and "LevelID");
// the 1-based numbers of the levels window convert through Keys::LevelIndexOf.

#include <array>

#include "platform/store/store.h"

namespace Quillmoor::Core {

// Best remaining countdown time of a level, as stored: whole minutes and seconds.
struct BestTime {
  float minutes = 0.0f;
  float seconds = 0.0f;
};

struct WinResult {
  bool rewarded = false;  // false past three counted hits: the win counts, but pays nothing
  int reward = 0;         // coins, and the same amount of experience
  int stars = 0;          // 3, 2, 1; 0 when no stars were stored (three hits or more)
};

class CareerProgress {
 public:
  // Coins (and experience) for a win with 0, 1, 2 and 3 counted hits.
  using Rewards = std::array<int, 4>;

  explicit CareerProgress(qm::Store& store = qm::Prefs::Current()) : store_(store) {}

  // The level to play next ("LevelID").
  int CurrentLevel() const;
  void ChooseLevel(int levelIndex);
  // After a won level's "continue": the next level (an index past the career is reset to
  // the first level by the driving scene's set-up).
  void AdvanceToNextLevel();

  // A win of `level` with `hits` counted obstacle hits and the countdown showing
  // minutes:seconds. Marks the level completed, stores stars and a better time, pays the
  // reward, counts the win and unlocks the next level the first time this one is won.
  WinResult RecordWin(int level, int hits, float minutes, float seconds, const Rewards& rewards);
  void RecordLoss();
  void RecordCollision();

  bool IsCompleted(int level) const;
  // Level 0 is always open; any other once the level before it is completed.
  bool IsUnlocked(int level) const;
  int Stars(int level) const;
  BestTime Best(int level) const;
  // 1-based number of the level in progress: consecutive completed levels from the first, plus
  // one (a gap stops the count even when later levels are completed).
  int LevelInProgressNumber() const;

 private:
  void KeepBetterTime(int level, float minutes, float seconds);
  qm::Store& store_;
};

}  // namespace Quillmoor::Core
