#include "menu/car_selection.h"

#include "game/car_catalogue.h"
#include "game/car_ownership.h"
#include "menu/car_load.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/physics/physics.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_effects.h"

namespace Quillmoor::Menu {

QM_REGISTER_COMPONENT(CarSelection);

void CarSelection::Awake() {
  Core::CarOwnership ownership;
  ownership.GrantStarterCar();

  if (!_carsFolder.empty()) UseCatalogue();
  _lastIndex = static_cast<int>(_carsData.size()) - 1;

  // A stored index outside the list (a car removed, a corrupt value) falls back to car 0. A car
  // that is not owned is shown, under its lock.
  const bool stored = ownership.HasChoice();
  _currentIndex = stored ? ownership.Chosen() : 0;
  if (!stored || _currentIndex < 0 || _currentIndex > _lastIndex) {
    if (stored) qm::Log::Warning("garage: stored CarIndex " + std::to_string(_currentIndex) + " is outside the " +
                                 std::to_string(_carsData.size()) + " cars; showing car 0");
    _currentIndex = 0;
    ownership.Choose(0);
  }

  qm::Transform* parent = _carsTransform.get();
  for (std::size_t i = 0; i < _carsData.size(); ++i) {
    qm::GameObject* prefab = _carsData[i].Prefab.get();
    if (!prefab) {
      qm::Log::Warning("garage: car " + std::to_string(i) + " has no template");
      Cars.push_back(nullptr);
      DefaultCarBodyPositions.push_back({});
      continue;
    }
    const qm::Vector3 at = parent ? parent->position() : qm::Vector3{};
    const qm::Quaternion rot = parent ? parent->rotation() : qm::Quaternion{};
    qm::GameObject* car = qm::Instantiate(prefab, at, rot, parent);
    qm::Transform* t = car->transform();
    DefaultCarBodyPositions.push_back(t->childCount() > 2 ? t->GetChild(2)->localPosition() : qm::Vector3{});
    car->SetActive(false);
    // A show car: silent, held in place on the platform, not driven.
    if (auto* audio = car->GetComponent<VehicleAudio2017>()) audio->SetEnabled(false);
    if (auto* body = car->GetComponent<qm::Rigidbody>()) body->SetKinematic(true);
    if (auto* controller = car->GetComponent<VehicleController2017>()) controller->SetEnabled(false);
    ::CarLoad* load = car->GetComponent<::CarLoad>();
    if (!load) {
      load = car->AddComponent<::CarLoad>();
      load->SetIndex(static_cast<int>(i));
    }
    Cars.push_back(load);
  }

  if (_carsData.empty()) {
    qm::Log::Warning("garage: the car list is empty");
    return;
  }
  ShowOnly(_currentIndex);
  MenuUIEvents::SendOnSwitchingCar(_carsData[static_cast<std::size_t>(_currentIndex)]);
  OnCarsLoaded.Invoke();
}

void CarSelection::Update() {
  // The car on show may be one the player stepped onto without owning it: it opens under its
  // lock, with no Play, like any switch onto it. Told once, on the first Update: by then the
  // lock and the Play button have subscribed (in their Awake, OnEnable or Start), whatever
  // their order in the scene.
  if (ownershipShown_ || _carsData.empty()) return;
  ownershipShown_ = true;
  MenuUIEvents::SendOnEndChoosingSpecialCar();
  if (IsOwned(_currentIndex)) MenuUIEvents::SendOnEndChoosingCar();
  else MenuUIEvents::SendOnChoosingCar();
}

void CarSelection::UseCatalogue() {
  const Core::CarCatalogue* catalogue = Core::CarCatalogue::Load();
  if (!catalogue) return;  // the error is logged; the scene's own entries stay
  std::vector<CarData> cars;
  for (const Core::CarEntry& entry : catalogue->cars()) {
    CarData car;
    car.Prefab = entry.Template;
    car.Price = entry.Price;
    car.Name = entry.Name;
    cars.push_back(std::move(car));
  }
  // A scene may still carry a list of its own: the catalogue wins, and a difference is told.
  for (std::size_t i = 0; i < _carsData.size(); ++i) {
    const CarData& own = _carsData[i];
    if (i >= cars.size()) {
      qm::Log::Warning("garage: the scene lists car " + std::to_string(i) + " '" + own.Name + "', the car catalogue does not");
    } else if (own.Name != cars[i].Name || own.Price != cars[i].Price) {
      qm::Log::Warning("garage: the scene's car " + std::to_string(i) + " '" + own.Name + "' (" +
                       std::to_string(own.Price) + " coins) differs from the catalogue's '" + cars[i].Name + "' (" +
                       std::to_string(cars[i].Price) + "); the catalogue's is shown");
    }
  }
  _carsData = std::move(cars);
}

void CarSelection::ShowOnly(int index) {
  for (auto& car : Cars)
    if (::CarLoad* c = car.get()) c->gameObject()->SetActive(false);
  for (auto& panel : _carsStats)
    if (qm::GameObject* p = panel.get()) p->SetActive(false);
  const auto i = static_cast<std::size_t>(index);
  if (i < _carsStats.size())
    if (qm::GameObject* p = _carsStats[i].get()) p->SetActive(true);
  if (i < Cars.size())
    if (::CarLoad* c = Cars[i].get()) c->gameObject()->SetActive(true);
}

const CarData* CarSelection::currentCar() const {
  if (_currentIndex < 0 || _currentIndex >= carCount()) return nullptr;
  return &_carsData[static_cast<std::size_t>(_currentIndex)];
}

bool CarSelection::IsOwned(int index) const { return Core::CarOwnership().IsOwned(index); }

void CarSelection::SetCarIndex(int index, bool save) {
  if (_carsData.empty()) return;
  if (index > _lastIndex) index = 0;
  else if (index < 0) index = _lastIndex;
  _currentIndex = index;
  MenuUIEvents::SendOnSwitchingCar(_carsData[static_cast<std::size_t>(index)]);
  const bool owned = IsOwned(index);
  MenuUIEvents::SendOnEndChoosingSpecialCar();
  if (owned) MenuUIEvents::SendOnEndChoosingCar();
  else MenuUIEvents::SendOnChoosingCar();
  if (save) Core::CarOwnership().Choose(index);
  ShowOnly(index);
}

void CarSelection::UpdateIndex() { SetCarIndex(Keys::Get(Keys::kCarIndex), true); }

void CarSelection::Unlock(int index) {
  if (index < 0) return;
  // The rewarded gates raise their unlock again on every start of the garage: a car that is
  // already owned stays owned, and the car on show stays the player's choice.
  const bool wasOwned = IsOwned(index);
  Core::CarOwnership().Grant(index);
  if (!wasOwned) SetCarIndex(index, true);
}

void CarSelection::UnlockOfferCar() { Unlock(_lastIndex - 1); }
void CarSelection::UnlockSpecialCar() { Unlock(_lastIndex); }

}  // namespace Quillmoor::Menu
