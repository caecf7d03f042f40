#include "menu/car_selection.h"

#include <filesystem>

#include "game/car_catalogue.h"
#include "game/car_ownership.h"
#include "game/text_format.h"
#include "game/keys.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/physics/physics.h"
#include "platform/scene/resources.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_effects.h"

namespace Quillmoor::Menu {

QM_REGISTER_COMPONENT(CarSelection);
QM_REGISTER_COMPONENT(BuyCarButton);
QM_REGISTER_COMPONENT(LockedCarOffer);
QM_REGISTER_COMPONENT(CharacterSelection);

namespace {
// Templates of a content folder, or none (without an error) when the folder does not exist.
std::vector<qm::GameObject*> TemplatesIn(const std::string& folder) {
  if (folder.empty()) return {};
  std::error_code ec;
  if (!std::filesystem::is_directory(std::filesystem::path(qm::Assets::ContentRoot()) / folder, ec)) return {};
  return qm::Resources::LoadAll(folder);
}
}  // namespace

// ---- CarSelection ----------------------------------------------------------------------------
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

// ---- BuyButton -------------------------------------------------------------------------------
void BuyButton::Awake() {
  _button = GetComponent<qm::Button>();
  if (qm::Button* b = _button.get()) b->onClick.AddListener(this, [this] { OnBuyClicked(); });
}

void BuyButton::OnDestroy() {
  if (qm::Button* b = _button.get()) b->onClick.RemoveListeners(this);
}


void BuyButton::RewardedBuy() { _purchaseSuccessful.Invoke(); }

void BuyButton::OnBuyClicked() {
  const int price = GetPrice();
  qm::Ref<BuyButton> self(this);
  MenuUIEvents::SendPurchaseConfirmation(price, [self](bool confirmed) {
    if (BuyButton* b = self.get()) b->OnPurchaseConfirmed(confirmed);
  });
}

void BuyButton::OnPurchaseConfirmed(bool confirmed) {
  if (confirmed) Purchase();
}

void BuyButton::Purchase() {
  const int price = GetPrice();
  qm::Ref<BuyButton> self(this);
  PurchaseEvents::RequestPurchase(price, [self](bool success) {
    if (BuyButton* b = self.get()) b->OnPurchaseResult(success);
  });
}

void BuyButton::OnPurchaseResult(bool success) {
  if (!success) {
    _purchaseFailed.Invoke();
    return;
  }
  // Granted from this answer only: the other buy buttons of the scene sold nothing.
  CompletePurchase();
  _purchaseSuccessful.Invoke();
}

// ---- BuyCarButton ----------------------------------------------------------------------------
void BuyCarButton::RewardedBuy() {
  _purchaseSuccessful.Invoke();
  CompletePurchase();
}

int BuyCarButton::GetPrice() {
  CarSelection* s = _carSelection.get();
  const CarData* car = s ? s->currentCar() : nullptr;
  return car ? car->Price : 0;
}

void BuyCarButton::CompletePurchase() {
  CarSelection* s = _carSelection.get();
  if (!s) return;
  Core::CarOwnership().Grant(s->GetCarIndex());
  MenuUIEvents::SendOnEndChoosingCar();
}

// ---- LockedCarOffer --------------------------------------------------------------------------
void LockedCarOffer::Awake() {
  MenuUIEvents::OnSwitchingCar.Add(this, &LockedCarOffer::OnSwitching);
  MenuUIEvents::OnEndChoosingCar.Add(this, &LockedCarOffer::Refresh);
  MenuUIEvents::OnChoosingCar.Add(this, &LockedCarOffer::Refresh);
}

void LockedCarOffer::OnDestroy() {
  MenuUIEvents::OnSwitchingCar.Remove(this, &LockedCarOffer::OnSwitching);
  MenuUIEvents::OnEndChoosingCar.Remove(this, &LockedCarOffer::Refresh);
  MenuUIEvents::OnChoosingCar.Remove(this, &LockedCarOffer::Refresh);
}

void LockedCarOffer::Refresh() {
  CarSelection* s = _carSelection.get();
  const CarData* car = s ? s->currentCar() : nullptr;
  if (!car) return;
  const int index = s->GetCarIndex();
  const bool owned = s->IsOwned(index);
  const bool special = index == s->lastIndex() && index > 0;
  const bool offer = index == s->lastIndex() - 1 && index > 0;
  if (qm::Text* t = _nameText.get()) t->text = car->Name;
  if (qm::Text* t = _priceText.get())
    t->text = owned ? _ownedText : (special || offer) ? _videoText : FormatComposite(_priceTemplate, car->Price);
  if (qm::GameObject* b = _buyButton.get()) b->SetActive(!owned && !special && !offer);
  if (qm::GameObject* b = _offerVideoButton.get()) b->SetActive(!owned && offer);
  if (qm::GameObject* b = _specialVideoButton.get()) b->SetActive(!owned && special);
}

// ---- CharacterSelection ----------------------------------------------------------------------
void CharacterSelection::Start() {
  std::vector<qm::GameObject*> templates = TemplatesIn(_charactersFolder);
  if (templates.empty())
    for (auto& p : _charactersPrefabs)
      if (qm::GameObject* t = p.get()) templates.push_back(t);
  qm::Transform* at = _characterTransform.get();
  for (qm::GameObject* t : templates) {
    qm::GameObject* figure = qm::Instantiate(t, at ? at->position() : qm::Vector3{},
                                             at ? at->rotation() : qm::Quaternion{}, at);
    figure->transform()->SetParent(transform(), true);
    figure->SetActive(false);
    _characters.push_back(figure);
  }
  _currentIndex = Keys::Get(Keys::kCharacterIndex);  // the last choice (out of range wraps)
  ShowCharacter(_currentIndex);
}

void CharacterSelection::IncreaseIndex() { ShowCharacter(++_currentIndex); }
void CharacterSelection::DecreaseIndex() { ShowCharacter(--_currentIndex); }

void CharacterSelection::ShowCharacter(int index) {
  const int last = static_cast<int>(_characters.size()) - 1;
  if (last < 0) return;
  if (index > last) _currentIndex = 0;
  else if (index < 0) _currentIndex = last;
  for (auto& c : _characters)
    if (qm::GameObject* g = c.get()) g->SetActive(false);
  if (_currentIndex != Keys::Get(Keys::kCharacterIndex)) Keys::Set(Keys::kCharacterIndex, _currentIndex);
  if (qm::GameObject* g = _characters[static_cast<std::size_t>(_currentIndex)].get()) {
    g->SetActive(true);
    if (qm::Text* t = _nameText.get()) {
      std::string name = g->name();
      if (const auto clone = name.find("(Clone)"); clone != std::string::npos) name.erase(clone);
      for (char& ch : name)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
      t->text = name;
    }
  }
}

}  // namespace Quillmoor::Menu

// ---- CarLoad and Lock (no namespace) ----------------------------------------------------------
QM_REGISTER_COMPONENT(CarLoad);
QM_REGISTER_COMPONENT(Lock);

namespace {
using HsvForm = Quillmoor::Keys::ItemForm<float>;
void StoreHsv(qm::Color c, const HsvForm& h, const HsvForm& s, const HsvForm& v, int index) {
  namespace Keys = Quillmoor::Keys;
  float hh = 0, ss = 0, vv = 0;
  qm::Color::RGBToHSV(c, hh, ss, vv);
  Keys::Set(h(index), hh);
  Keys::Set(s(index), ss);
  Keys::Set(v(index), vv);
}
qm::Material* MaterialOf(const VehicleRenderer& r) {
  qm::MeshRenderer* mr = r.Render.get();
  if (!mr) return nullptr;
  const std::vector<qm::Material*> mats = mr->materials();
  const std::size_t i = r.MeshIndex < 0 ? 0 : static_cast<std::size_t>(r.MeshIndex);
  return i < mats.size() ? mats[i] : nullptr;
}
}  // namespace

void CarLoad::Start() {
  namespace K = Quillmoor::Keys;
  if (!_carFrameRenderers.empty())
    if (qm::Material* m = MaterialOf(_carFrameRenderers.front())) StoreHsv(m->color(), K::DH, K::DS, K::DV, _index);
  if (!_mirrorRenderers.empty())
    if (qm::Material* m = MaterialOf(_mirrorRenderers.front()))
      StoreHsv(m->color(), K::DWindowH, K::DWindowS, K::DWindowV, _index);
  if (qm::Projector* neon = _neon.get())
    if (qm::Material* m = neon->material.get()) StoreHsv(m->color(), K::DNH, K::DNS, K::DNV, _index);
  qm::Transform* t = transform();
  if (t->childCount() > 0) {
    _body = t->GetChild(0);
    _bodyDefaultLocalPosition = t->GetChild(0)->localPosition();
  }
  if (t->childCount() > 1) {
    qm::Transform* axle = t->GetChild(1);
    for (int i = 0; i < 4 && i < axle->childCount(); ++i) _wheels.push_back(axle->GetChild(i));
  }
}

void Lock::Awake() {
  _canvasGroup = GetComponent<qm::CanvasGroup>();
  if (qm::CanvasGroup* g = _canvasGroup.get()) {
    g->alpha = 0.0f;
    g->blocksRaycasts = false;
  }
}

void Lock::OnEnable() {
  using Quillmoor::Menu::MenuUIEvents;
  MenuUIEvents::OnChoosingCar.Add(this, &Lock::Show);
  MenuUIEvents::OnEndChoosingCar.Add(this, &Lock::Hide);
  MenuUIEvents::OnChoosingSpecialCar.Add(this, &Lock::ShowSpecial);
  MenuUIEvents::OnEndChoosingSpecialCar.Add(this, &Lock::HideSpecial);
}

void Lock::OnDisable() {
  using Quillmoor::Menu::MenuUIEvents;
  MenuUIEvents::OnChoosingCar.Remove(this, &Lock::Show);
  MenuUIEvents::OnEndChoosingCar.Remove(this, &Lock::Hide);
  MenuUIEvents::OnChoosingSpecialCar.Remove(this, &Lock::ShowSpecial);
  MenuUIEvents::OnEndChoosingSpecialCar.Remove(this, &Lock::HideSpecial);
}

bool Lock::shown() const {
  const qm::CanvasGroup* g = _canvasGroup.get();
  return g && g->alpha > 0.5f && g->blocksRaycasts;
}

void Lock::Show() {
  _specialCarDeactivated.Invoke();
  if (qm::CanvasGroup* g = _canvasGroup.get()) {
    g->alpha = 1.0f;
    g->blocksRaycasts = true;
  }
}

void Lock::Hide() {
  _specialCarActivated.Invoke();
  if (qm::CanvasGroup* g = _canvasGroup.get()) {
    g->alpha = 0.0f;
    g->blocksRaycasts = false;
  }
}

void Lock::ShowSpecial() {
  Show();
  _specialCarActivated.Invoke();
}

void Lock::HideSpecial() {
  Hide();
  _specialCarDeactivated.Invoke();
}
