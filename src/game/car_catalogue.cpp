/*
 * Loads the car list, refuses it as a whole if an entry breaks its rules, and turns the stored
 * choice into one of its entries. Load logs each problem and hands out a catalogue only when there
 * are none, so its users can take a car's Index and its position as the same number. The entry
 * that ResolveCarIndex returns points into the catalogue it was given.
 */
#include "game/car_catalogue.h"

#include "game/car_ownership.h"
#include "game/keys.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/scene/resources.h"

namespace Quillmoor::Core {

QM_REGISTER_COMPONENT(CarCatalogue);

namespace {
std::string UnlockName(CarUnlock kind) {
  // The null pointer serves only to pick the overload for this enum by its type. A value that has
  // no name comes back as its number, so a damaged entry can still be reported.
  for (const auto& [name, value] : QmEnumInfo(static_cast<CarUnlock*>(nullptr)).values)
    if (value == static_cast<int>(kind)) return name;
  return std::to_string(static_cast<int>(kind));
}
}  // namespace

const CarCatalogue* CarCatalogue::Load() {
  const qm::GameObject* root = qm::Resources::Load(kPath);
  const CarCatalogue* catalogue = root ? root->GetComponent<CarCatalogue>() : nullptr;
  if (!catalogue) {
    qm::Log::Error("car catalogue: " + std::string(kPath) + " has no CarCatalogue");
    return nullptr;
  }
  const std::vector<std::string> problems = catalogue->Problems();
  for (const std::string& p : problems) qm::Log::Error("car catalogue " + std::string(kPath) + ": " + p);
  return problems.empty() ? catalogue : nullptr;
}

const CarEntry* CarCatalogue::at(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return &_cars[static_cast<std::size_t>(index)];
}

std::vector<std::string> CarCatalogue::Problems() const {
  std::vector<std::string> out;
  if (_cars.empty()) out.push_back("lists no car");
  for (int i = 0; i < count(); ++i) {
    const CarEntry& car = _cars[static_cast<std::size_t>(i)];
    const std::string at = "car " + std::to_string(i) + ": ";
    if (car.Index != i) out.push_back(at + "Index is " + std::to_string(car.Index) + ", its position is " + std::to_string(i));
    if (!car.Template) out.push_back(at + "no Template");
    if (car.Name.empty()) out.push_back(at + "no Name");
    if (car.Price < 0) out.push_back(at + "negative Price");
    // The garage's rules: the first car is owned from the start, the last two are unlocked by
    // their rewarded videos (the offer car, then the special car), the others are bought.
    const CarUnlock expected = i == 0                ? CarUnlock::Starter
                               : i == count() - 1 ? CarUnlock::SpecialVideo
                               : i == count() - 2 ? CarUnlock::OfferVideo
                                                  : CarUnlock::Coins;
    // With five cars the expected order is Starter, Coins, Coins, OfferVideo, SpecialVideo. Below
    // three cars the first and the last two places overlap, so the check is left out.
    if (count() >= 3 && car.Unlock != expected)
      out.push_back(at + "Unlock is " + UnlockName(car.Unlock) + ", its place in the list makes it " +
                    UnlockName(expected));
  }
  return out;
}

CarChoice ResolveCarIndex(const CarCatalogue& catalogue, CarUse use, qm::Store& store) {
  CarChoice choice;
  const int count = catalogue.count();
  const CarOwnership cars(store);
  if (use == CarUse::Drive) {
    choice.index = cars.Drivable(count, &choice.note);
  } else {
    // For uses other than driving, the stored index is checked here for range and nothing else.
    // Outside it, index keeps its initial value and the note tells why.
    const int chosen = cars.Chosen();
    if (chosen >= 0 && chosen < count) {
      choice.index = chosen;
    } else {
      choice.note = "stored CarIndex " + std::to_string(chosen) + " is outside the " + std::to_string(count) +
                    " cars; showing car 0";
    }
  }
  // With an empty catalogue at() refuses each index, so car is null and the caller has to test it.
  choice.car = catalogue.at(choice.index);
  return choice;
}

}  // namespace Quillmoor::Core
