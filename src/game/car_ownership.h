#pragma once
// Which cars the player owns ("BoughtCar" + index, exactly 1 = owned) and which one they chose
// ("CarIndex"). Car indexes are positions in the car catalogue; car 0 is always owned.
//
// The garage may show (and store) a car that is not owned, to offer it; only an owned car is
// ever driven. "LastOwnedCar" remembers the last owned car the player chose, so that a stored
// choice of a locked car falls back to it rather than to the first car.

#include <string>

#include "platform/store/store.h"

namespace Quillmoor::Core {

class CarOwnership {
 public:
  explicit CarOwnership(qm::Store& store = qm::Prefs::Current()) : store_(store) {}

  bool IsOwned(int car) const;
  // Owned for good (purchases and rewarded unlocks); also remembered as the last owned choice
  // when it is the car chosen.
  void Grant(int car);
  // Writes "BoughtCar0" = 1: the first car is owned on every device, and says so in the store.
  void GrantStarterCar();

  bool HasChoice() const;
  // The stored choice; 0 when none.
  int Chosen() const;
  // Stores the choice (owned or not).
  void Choose(int car);

  // The car to drive among `carCount` cars: the chosen one when it exists and is owned, else
  // the last owned car the player chose, else car 0. `reason` (when given) says why the choice
  // was not taken, empty when it was.
  int Drivable(int carCount, std::string* reason = nullptr) const;

 private:
  qm::Store& store_;
};

}  // namespace Quillmoor::Core
