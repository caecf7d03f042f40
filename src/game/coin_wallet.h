#pragma once
// The coin balance under "Coins": what a level pays, what the garage charges.
//
// Invariants: the stored balance never goes below zero through the wallet and never wraps (an
// addition saturates at the int limit). A negative stored balance (an old wrapped value, a
// hand-edited store) reads as 0, with a warning, so no price arithmetic ever sees it.

#include "platform/store/store.h"

namespace Quillmoor::Core {

class CoinWallet {
 public:
  explicit CoinWallet(qm::Store& store = qm::Prefs::Current()) : store_(store) {}

  int Balance() const;
  // Adds a reward; a non-positive amount changes nothing. Returns the new balance.
  int Add(int amount);
  // Takes `price` when the balance covers it; a negative price or too few coins change nothing.
  bool Spend(int price);
  // Coins still missing for `price` (0 when affordable).
  int Shortfall(int price) const;

 private:
  qm::Store& store_;
};

}  // namespace Quillmoor::Core
