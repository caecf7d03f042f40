#pragma once
// The car on show in the garage: the list (the car catalogue), stepping through it, the choice
// stored under "CarIndex" and the rewarded unlocks of the last two cars.
//
// Ownership is stored per car under "BoughtCar" + index (1 = owned; car 0 always is): see
// game/car_ownership.h. A car that is not owned may be shown (under its lock), never driven.

#include <string>
#include <vector>

#include "game/keys.h"
#include "menu/menu_ui_events.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/validation.h"

class CarLoad;

namespace Quillmoor::Menu {

// One car of the garage's list.
struct CarData {
  qm::Ref<qm::GameObject> Prefab;  // the template spawned on the platform
  int Price = 0;                   // coins
  std::string Name;                // shown under the car
  template <class V>
  void Reflect(V& v) {
    v.Field("Prefab", Prefab);
    v.Field("Price", Price);
    v.Field("Name", Name);
  }
};

class CarSelection final : public qm::Behaviour {
  QM_COMPONENT(CarSelection)

 public:
  // The templates may come from `_carsFolder`; the platform and every stats panel listed must be set.
  void Validate(qm::ContentProblems& p) const override {
    p.Require("_carsTransform", _carsTransform);
    p.RequireAll("_carsStats", _carsStats, true);
  }
  static constexpr std::string_view CarIndexKey = Keys::kCarIndex.text;
  static constexpr std::string_view BoughtCarKey = Keys::BoughtCar.prefix;

  void SetCarIndex(int index, bool save);
  void SelectRight() { SetCarIndex(_currentIndex + 1, true); }
  void SelectLeft() { SetCarIndex(_currentIndex - 1, true); }
  void UpdateIndex();
  int GetCarIndex() const { return _currentIndex; }
  int lastIndex() const { return _lastIndex; }
  int carCount() const { return static_cast<int>(_carsData.size()); }
  const CarData* currentCar() const;
  bool IsOwned(int index) const;
  void UnlockOfferCar();
  void UnlockSpecialCar();

  // Raised once every car is spawned.
  qm::SceneEvent OnCarsLoaded;
  std::vector<qm::Ref<::CarLoad>> Cars;
  std::vector<qm::Vector3> DefaultCarBodyPositions;

  void Awake() override;
  void Update() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_carsTransform", _carsTransform);
    v.Field("_carsData", _carsData);
    v.Field("_carsFolder", _carsFolder);
    v.Field("_carsStats", _carsStats);
    v.Field("OnCarsLoaded", OnCarsLoaded);
    v.Method("SelectRight", &CarSelection::SelectRight);
    v.Method("SelectLeft", &CarSelection::SelectLeft);
    v.Method("UpdateIndex", &CarSelection::UpdateIndex);
    v.Method("UnlockOfferCar", &CarSelection::UnlockOfferCar);
    v.Method("UnlockSpecialCar", &CarSelection::UnlockSpecialCar);
  }

 private:
  void Unlock(int index);
  void ShowOnly(int index);
  void UseCatalogue();

  qm::Ref<qm::Transform> _carsTransform;
  std::vector<CarData> _carsData;
  // When set (the folder of the car templates), the car list is the car catalogue's, and
  // `_carsData` from the scene is only compared with it. Unset: `_carsData` as it stands.
  std::string _carsFolder;
  std::vector<qm::Ref<qm::GameObject>> _carsStats;
  int _currentIndex = 0;
  int _lastIndex = -1;
  bool ownershipShown_ = false;
};

}  // namespace Quillmoor::Menu
