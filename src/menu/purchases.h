#pragma once
// The two answers a priced purchase needs: the player's confirmation, and the coin wallet
// that pays. The wallet keeps the balance under "Coins" and shows it in the menu.

#include <string>

#include "menu/menu_ui_events.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/validation.h"
#include "platform/ui/graphic.h"

namespace Quillmoor::Menu {

// Answers OnPurchaseConfirmation: shows `_window` with the price, and hands the player's
// answer back when Confirm() or Cancel() is pressed. A second request while the window is open
// replaces the first, which is answered "no".
class PurchaseConfirmationDialog final : public qm::Behaviour {
  QM_COMPONENT(PurchaseConfirmationDialog)

 public:
  void Validate(qm::ContentProblems& p) const override {
    p.Require("_window", _window);
    p.Require("_messageText", _messageText);
  }
  void Confirm();
  void Cancel();
  bool pending() const { return static_cast<bool>(answer_); }

  void Awake() override;
  void OnDestroy() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_window", _window);
    v.Field("_messageText", _messageText);
    v.Field("_messageTemplate", _messageTemplate);
    v.Method("Confirm", &PurchaseConfirmationDialog::Confirm);
    v.Method("Cancel", &PurchaseConfirmationDialog::Cancel);
  }

 private:
  void OnConfirmation(int price, PurchaseAnswer answer);
  void Answer(bool yes);
  qm::Ref<qm::GameObject> _window;
  qm::Ref<qm::Text> _messageText;
  std::string _messageTemplate = "Buy this car for {0} coins?";
  PurchaseAnswer answer_;
};

// Pays for purchases with the coins under "Coins", as the one answerer of purchase requests:
// with enough coins it takes the price, answers yes (the asking button grants the car) and
// raises OnPurchaseCompleted; with too few (or a negative price) it changes nothing, shows
// `_messagePanel` for `_messageSeconds` and answers no. `_balanceText` shows the balance.
class CoinWallet final : public qm::Behaviour {
  QM_COMPONENT(CoinWallet)

 public:
  void Validate(qm::ContentProblems& p) const override {
    p.Require("_balanceText", _balanceText);
    p.Require("_messagePanel", _messagePanel);
    p.Require("_messageText", _messageText);
  }
  int Balance() const;
  void AddCoins(int amount);
  void RefreshBalance();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_balanceText", _balanceText);
    v.Field("_balanceTemplate", _balanceTemplate);
    v.Field("_messagePanel", _messagePanel);
    v.Field("_messageText", _messageText);
    v.Field("_notEnoughTemplate", _notEnoughTemplate);
    v.Field("_messageSeconds", _messageSeconds);
    v.Method("AddCoins", &CoinWallet::AddCoins);
    v.Method("RefreshBalance", &CoinWallet::RefreshBalance);
  }

 private:
  void OnPurchaseRequested(int price, PurchaseAnswer answer);
  qm::Routine HideMessage();
  qm::Ref<qm::Text> _balanceText;
  std::string _balanceTemplate = "{0}";
  qm::Ref<qm::GameObject> _messagePanel;
  qm::Ref<qm::Text> _messageText;
  std::string _notEnoughTemplate = "Not enough coins: {0} more needed";
  float _messageSeconds = 3.0f;
};

}  // namespace Quillmoor::Menu
