#pragma once
// The garage's buy buttons: confirmation by the player, payment by the one answerer of purchase
// requests (the coin wallet), and the grant of what was bought from that answer.

#include "menu/car_selection.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/validation.h"
#include "platform/ui/widgets.h"

namespace Quillmoor::Menu {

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
  void Validate(qm::ContentProblems& p) const override { p.Require("_carSelection", _carSelection); }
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
}  // namespace Quillmoor::Menu
