/*
 * Keeps the garage's lock overlay and its offer in step with the car on show, driven by the
 * MenuUIEvents that CarSelection and the buy buttons send. LockedCarOffer works out its texts and
 * buttons afresh from CarSelection on each event, while Lock only switches its CanvasGroup and
 * raises scene events. LockedCarOffer listens from Awake to OnDestroy, Lock only while enabled.
 */
#include "menu/car_lock.h"

#include "game/text_format.h"
#include "platform/core/gameobject.h"
#include "platform/core/registration.h"

namespace Quillmoor::Menu {

QM_REGISTER_COMPONENT(LockedCarOffer);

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
  // With ten cars, lastIndex is 9: car 9 is special and car 8 the offer. The index > 0 test keeps
  // car 0 out of both, even in a list of one or two cars.
  const bool special = index == s->lastIndex() && index > 0;
  const bool offer = index == s->lastIndex() - 1 && index > 0;
  if (qm::Text* t = _nameText.get()) t->text = car->Name;
  if (qm::Text* t = _priceText.get())
    t->text = owned ? _ownedText : (special || offer) ? _videoText : FormatComposite(_priceTemplate, car->Price);
  // At most one of the three buttons is active, since special and offer can't both hold; an owned
  // car gets none.
  if (qm::GameObject* b = _buyButton.get()) b->SetActive(!owned && !special && !offer);
  if (qm::GameObject* b = _offerVideoButton.get()) b->SetActive(!owned && offer);
  if (qm::GameObject* b = _specialVideoButton.get()) b->SetActive(!owned && special);
}

}  // namespace Quillmoor::Menu

// ---- Lock (no namespace) -----------------------------------------------------------------------
QM_REGISTER_COMPONENT(Lock);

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
  // Order matters: Show raises the deactivated event, so the activated one must follow to be the
  // last the scene hears.
  Show();
  _specialCarActivated.Invoke();
}

void Lock::HideSpecial() {
  // The mirror of ShowSpecial: Hide raises the activated event, and the deactivated one then has
  // the last word.
  Hide();
  _specialCarDeactivated.Invoke();
}
