#pragma once
// The one list of the game's cars: content data (content/Prefabs/Catalogue/Cars.json, written by
// tools/cars/make_cars.py), read by the garage and by the driving scene's spawner. A car's
// index is its position in the list; "CarIndex" and "BoughtCar" + index count in it.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/enum_names.h"
#include "platform/core/reflect.h"
#include "platform/store/store.h"

namespace Quillmoor::Core {

// How a car becomes the player's.
enum class CarUnlock : int {
  Starter = 0,       // owned from the start (the first car)
  Coins = 1,         // bought for its price through the garage's buy button
  OfferVideo = 2,    // unlocked by the offer car's rewarded video
  SpecialVideo = 3,  // unlocked by the special car's rewarded video
};
QM_ENUM_NAMES(CarUnlock, CarUnlock::Starter, CarUnlock::Coins, CarUnlock::OfferVideo, CarUnlock::SpecialVideo)

struct CarEntry {
  int Index = 0;                     // its position in the list, written out for readers
  qm::Ref<qm::GameObject> Template;  // the car template (a prefab under Prefabs/Cars)
  std::string Name;                  // shown in the garage
  int Price = 0;                     // coins; used by CarUnlock::Coins
  CarUnlock Unlock = CarUnlock::Coins;
  template <class V>
  void Reflect(V& v) {
    v.Field("Index", Index);
    v.Field("Template", Template);
    v.Field("Name", Name);
    v.Field("Price", Price);
    v.Field("Unlock", Unlock);
  }
};

// The catalogue's data, on the root of its prefab.
class CarCatalogue final : public qm::Behaviour {
  QM_COMPONENT(CarCatalogue)

 public:
  static constexpr std::string_view kPath = "Prefabs/Catalogue/Cars";

  // The content's catalogue (the template, loaded once per World); null, with an error, when
  // it is missing or broken: entries out of order, without a template or a name.
  static const CarCatalogue* Load();

  const std::vector<CarEntry>& cars() const { return _cars; }
  int count() const { return static_cast<int>(_cars.size()); }
  const CarEntry* at(int index) const;
  // What is wrong with the entries, one line each; empty when nothing is.
  std::vector<std::string> Problems() const;

  template <class V>
  void Reflect(V& v) {
    v.Field("_cars", _cars);
  }

 private:
  std::vector<CarEntry> _cars;
};

// What "CarIndex" names, for the garage (the car on show: any car of the list, owned or
// not) or for driving (only an owned car: see CarOwnership::Drivable).
enum class CarUse { Show, Drive };

struct CarChoice {
  int index = 0;
  const CarEntry* car = nullptr;  // null only for an empty catalogue
  std::string note;               // why the stored choice was not taken; empty when it was
};

CarChoice ResolveCarIndex(const CarCatalogue& catalogue, CarUse use, qm::Store& store = qm::Prefs::Current());

}  // namespace Quillmoor::Core
