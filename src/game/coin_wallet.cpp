#include "game/coin_wallet.h"

#include <string>

#include "game/keys.h"
#include "platform/core/log.h"

namespace Quillmoor::Core {

int CoinWallet::Balance() const {
  const int stored = Keys::Get(Keys::kCoins, store_);
  if (stored >= 0) return stored;
  // The balance is read by every coin display each frame: one warning per damaged value, not a
  // flood. Only the main thread reads the store.
  static int warnedFor = 0;
  if (stored != warnedFor) {
    warnedFor = stored;
    qm::Log::Warning("coins: the stored balance " + std::to_string(stored) + " is negative; it counts as 0");
  }
  return 0;
}

int CoinWallet::Add(int amount) {
  const int balance = Balance();
  if (amount <= 0) return balance;
  const int sum = Keys::SaturatingAdd(balance, amount);
  Keys::Set(Keys::kCoins, sum, store_);
  return sum;
}

bool CoinWallet::Spend(int price) {
  const int balance = Balance();
  if (price < 0 || balance < price) return false;
  Keys::Set(Keys::kCoins, balance - price, store_);
  return true;
}

int CoinWallet::Shortfall(int price) const {
  const int balance = Balance();
  return price > balance ? price - balance : 0;  // both non-negative: no overflow
}

}  // namespace Quillmoor::Core
