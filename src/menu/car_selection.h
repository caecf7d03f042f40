#pragma once
// The car on show in the garage, its ownership and purchase, the lock overlay over a car that
// is not owned, and the driver figure beside it.
//
// Ownership is stored per car under "BoughtCar" + index (1 = owned; car 0 always is) and the
// car on show under "CarIndex", which the driving scene reads to spawn the player's car.

#include <string>
#include <vector>

#include "game/keys.h"
#include "menu/menu_ui_events.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/render/effects.h"
#include "platform/render/renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/widgets.h"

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

// Answers to the buy buttons: a purchase succeeded (or a rewarded unlock was granted) or was
// refused. Subclasses name the price and what a completed purchase grants.
class BuyButton : public qm::Behaviour {
 public:
  virtual void RewardedBuy();

  void Awake() override;
  void OnDestroy() override;

  qm::SceneEvent _purchaseSuccessful;
  qm::SceneEvent _purchaseFailed;

 protected:
  virtual void CompletePurchase() {}
  virtual int GetPrice() = 0;

  template <class V>
  void ReflectBuyButton(V& v) {
    v.Field("_purchaseSuccessful", _purchaseSuccessful);
    v.Field("_purchaseFailed", _purchaseFailed);
  }

 private:
  void OnBuyClicked();
  void OnPurchaseConfirmed(bool confirmed);
  void Purchase();
  void OnPurchaseResult(bool success);
  qm::Ref<qm::Button> _button;
};

// Buys the car on show.
class BuyCarButton final : public BuyButton {
  QM_COMPONENT(BuyCarButton)

 public:
  void RewardedBuy() override;
  void SetCarSelection(CarSelection* s) { _carSelection = s; }
  int Price() { return GetPrice(); }

  template <class V>
  void Reflect(V& v) {
    ReflectBuyButton(v);
    v.Field("_carSelection", _carSelection);
    v.Method("RewardedBuy", &BuyCarButton::RewardedBuy);
  }

 protected:
  void CompletePurchase() override;
  int GetPrice() override;

 private:
  qm::Ref<CarSelection> _carSelection;
};

// What the lock overlay offers for the car on show: its name always; for a car that is not
// owned, the coin price with the buy button, or the rewarded-video button of the offer car
// (the one before last) or of the special car (the last).
class LockedCarOffer final : public qm::Behaviour {
  QM_COMPONENT(LockedCarOffer)

 public:
  void Refresh();
  void Awake() override;
  void Start() override { Refresh(); }  // the car shown before this listened
  void OnDestroy() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_carSelection", _carSelection);
    v.Field("_nameText", _nameText);
    v.Field("_priceText", _priceText);
    v.Field("_priceTemplate", _priceTemplate);
    v.Field("_videoText", _videoText);
    v.Field("_ownedText", _ownedText);
    v.Field("_buyButton", _buyButton);
    v.Field("_offerVideoButton", _offerVideoButton);
    v.Field("_specialVideoButton", _specialVideoButton);
  }

 private:
  void OnSwitching(const CarData&) { Refresh(); }
  qm::Ref<CarSelection> _carSelection;
  qm::Ref<qm::Text> _nameText;
  qm::Ref<qm::Text> _priceText;
  std::string _priceTemplate = "{0} coins";
  std::string _videoText = "Watch a video to unlock";
  std::string _ownedText;
  qm::Ref<qm::GameObject> _buyButton;
  qm::Ref<qm::GameObject> _offerVideoButton;
  qm::Ref<qm::GameObject> _specialVideoButton;
};

// The driver figures beside the car; the choice is stored (the walking figure of free driving
// wears it) and shown again on the next visit.
class CharacterSelection final : public qm::Behaviour {
  QM_COMPONENT(CharacterSelection)

 public:
  void IncreaseIndex();
  void DecreaseIndex();
  void ShowCharacter(int index);
  int currentIndex() const { return _currentIndex; }
  int count() const { return static_cast<int>(_characters.size()); }

  void Start() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_characterTransform", _characterTransform);
    v.Field("_charactersPrefabs", _charactersPrefabs);
    v.Field("_charactersFolder", _charactersFolder);
    v.Field("_nameText", _nameText);
    v.Method("IncreaseIndex", &CharacterSelection::IncreaseIndex);
    v.Method("DecreaseIndex", &CharacterSelection::DecreaseIndex);
  }

 private:
  qm::Ref<qm::Transform> _characterTransform;
  std::vector<qm::Ref<qm::GameObject>> _charactersPrefabs;
  // When set and the folder holds templates, they replace `_charactersPrefabs`.
  std::string _charactersFolder;
  qm::Ref<qm::Text> _nameText;  // shows the figure's name, when set
  std::vector<qm::Ref<qm::GameObject>> _characters;
  int _currentIndex = 0;
};

}  // namespace Quillmoor::Menu

// A renderer of a car and which of its materials to sample (-1 means material 0).
struct VehicleRenderer {
  qm::Ref<qm::MeshRenderer> Render;
  int MeshIndex = -1;
  template <class V>
  void Reflect(V& v) {
    v.Field("Render", Render);
    v.Field("MeshIndex", MeshIndex);
  }
};

// On each car template: records the car's default colours (body, windows, underglow) when the
// car is first shown, and the body and wheel transforms.
class CarLoad final : public qm::Behaviour {
  QM_COMPONENT(CarLoad)

 public:
  int GetIndex() const { return _index; }
  void SetIndex(int index) { _index = index; }
  void Start() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_index", _index);
    v.Field("_carFrameRenderers", _carFrameRenderers);
    v.Field("_mirrorRenderers", _mirrorRenderers);
    v.Field("_neon", _neon);
  }

 private:
  int _index = 0;
  std::vector<VehicleRenderer> _carFrameRenderers;
  std::vector<VehicleRenderer> _mirrorRenderers;
  qm::Ref<qm::Projector> _neon;
  qm::Ref<qm::Transform> _body;
  std::vector<qm::Ref<qm::Transform>> _wheels;
  qm::Vector3 _bodyDefaultLocalPosition;
};

// The lock overlay over a car that is not owned: visible and blocking the pointer while shown.
class Lock final : public qm::Behaviour {
  QM_COMPONENT(Lock)

 public:
  void Show();
  void Hide();
  void ShowSpecial();
  void HideSpecial();
  bool shown() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_specialCarActivated", _specialCarActivated);
    v.Field("_specialCarDeactivated", _specialCarDeactivated);
    v.Method("Show", &Lock::Show);
    v.Method("Hide", &Lock::Hide);
  }

 private:
  qm::SceneEvent _specialCarActivated;
  qm::SceneEvent _specialCarDeactivated;
  qm::Ref<qm::CanvasGroup> _canvasGroup;
};
