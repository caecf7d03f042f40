/*
 * Carries a garage purchase from click to grant: a click asks the player to confirm, a yes sends
 * the payment request, and its answer either completes the purchase or raises the failure event.
 * Both answers arrive through callbacks, and BuyCarButton takes the price and the car to grant
 * from whatever CarSelection shows at the moment of each call.
 */
#include "menu/buy_button.h"

#include "game/car_ownership.h"
#include "platform/core/gameobject.h"
#include "platform/core/registration.h"

namespace Quillmoor::Menu {

QM_REGISTER_COMPONENT(BuyCarButton);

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
  // The callback holds a Ref, not a bare this: if the button is gone when the answer comes, get()
  // gives null and the answer is dropped.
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
  // Grant comes before the event because LockedCarOffer refreshes on it and reads ownership again;
  // sent first, the buy button would stay up.
  Core::CarOwnership().Grant(s->GetCarIndex());
  MenuUIEvents::SendOnEndChoosingCar();
}

}  // namespace Quillmoor::Menu
