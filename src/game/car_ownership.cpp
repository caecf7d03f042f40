/*
 * Answers ownership and choice questions from the store on every call and keeps no copy of its
 * own. Grant and Choose both update the last owned car, so buying before or after choosing leaves
 * Drivable the same fallback.
 */
#include "game/car_ownership.h"

#include "game/keys.h"

namespace Quillmoor::Core {

bool CarOwnership::IsOwned(int car) const {
  if (car == 0) return true;
  return car > 0 && Keys::Get(Keys::BoughtCar(car), store_) == 1;
}

void CarOwnership::Grant(int car) {
  if (car < 0) return;
  Keys::Set(Keys::BoughtCar(car), 1, store_);
  // Chosen also reads 0 when nothing is stored, so without HasChoice granting car 0 would record a
  // choice never made.
  if (HasChoice() && Chosen() == car) Keys::Set(Keys::kLastOwnedCar, car, store_);
}

void CarOwnership::GrantStarterCar() { Keys::Set(Keys::BoughtCar(0), 1, store_); }

bool CarOwnership::HasChoice() const { return Keys::Has(Keys::kCarIndex, store_); }
int CarOwnership::Chosen() const { return Keys::Get(Keys::kCarIndex, store_); }

void CarOwnership::Choose(int car) {
  Keys::Set(Keys::kCarIndex, car, store_);
  if (IsOwned(car)) Keys::Set(Keys::kLastOwnedCar, car, store_);
}

int CarOwnership::Drivable(int carCount, std::string* reason) const {
  if (reason) reason->clear();
  const int chosen = Chosen();
  const bool inList = chosen >= 0 && chosen < carCount;
  if (inList && IsOwned(chosen)) return chosen;
  const int last = Keys::Get(Keys::kLastOwnedCar, store_);
  // The remembered index gets the same checks: with 5 cars, choice 7 and owned last car 2, the
  // result is 2.
  const int fallback = last >= 0 && last < carCount && IsOwned(last) ? last : 0;
  if (reason)
    *reason = "stored CarIndex " + std::to_string(chosen) +
              (inList ? " is a car that is not owned" : " is outside the " + std::to_string(carCount) + " cars") +
              "; driving car " + std::to_string(fallback);
  return fallback;
}

}  // namespace Quillmoor::Core
