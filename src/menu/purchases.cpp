/*
 * Asks the player to confirm a purchase and pays for purchases from the coin balance. The dialog
 * and the wallet do not call each other: each receives a price and an answer callback through the
 * menu's events and replies through that callback. The dialog keeps the callback until the player
 * decides, while the wallet answers within the request.
 */
#include "menu/purchases.h"

#include "game/text_format.h"
#include "game/coin_wallet.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"

namespace Quillmoor::Menu {

QM_REGISTER_COMPONENT(PurchaseConfirmationDialog);
QM_REGISTER_COMPONENT(CoinWallet);

// ---- PurchaseConfirmationDialog --------------------------------------------------------------
void PurchaseConfirmationDialog::Awake() {
  MenuUIEvents::OnPurchaseConfirmation.Add(this, &PurchaseConfirmationDialog::OnConfirmation);
  if (qm::GameObject* w = _window.get()) w->SetActive(false);
}

void PurchaseConfirmationDialog::OnDestroy() {
  MenuUIEvents::OnPurchaseConfirmation.Remove(this, &PurchaseConfirmationDialog::OnConfirmation);
  answer_ = nullptr;  // the scene is going: nobody is left to answer
}

void PurchaseConfirmationDialog::OnConfirmation(int price, PurchaseAnswer answer) {
  // A new request while one is still open turns the older one down first, so its asker is not left
  // without an answer.
  if (answer_) Answer(false);
  answer_ = std::move(answer);
  if (qm::Text* t = _messageText.get()) t->text = FormatComposite(_messageTemplate, price);
  if (qm::GameObject* w = _window.get()) w->SetActive(true);
}

void PurchaseConfirmationDialog::Answer(bool yes) {
  // The callback is taken out and answer_ cleared before the call, because the callback may open
  // the next confirmation; clearing afterwards would wipe that new one.
  PurchaseAnswer answer = std::move(answer_);
  answer_ = nullptr;
  if (qm::GameObject* w = _window.get()) w->SetActive(false);
  if (answer) answer(yes);
}

void PurchaseConfirmationDialog::Confirm() {
  // Read before Answer, which clears the pending callback. A second press then raises no event.
  const bool had = pending();
  Answer(true);
  if (had) MenuUIEvents::SendConfirmButtonClicked();
}

void PurchaseConfirmationDialog::Cancel() {
  const bool had = pending();
  Answer(false);
  if (had) MenuUIEvents::SendCancelPurchaseButtonClicked();
}

// ---- CoinWallet ------------------------------------------------------------------------------
void CoinWallet::Awake() {
  qm::Ref<CoinWallet> self(this);
  // The handler holds a Ref, so a request that comes after the wallet is gone is answered with no.
  PurchaseEvents::OnPurchaseRequested.Set(this, [self](int price, PurchaseAnswer answer) {
    if (CoinWallet* w = self.get()) w->OnPurchaseRequested(price, std::move(answer));
    else if (answer) answer(false);
  });
  if (qm::GameObject* p = _messagePanel.get()) p->SetActive(false);
}

void CoinWallet::Start() { RefreshBalance(); }

// Clears only its own registration, so a second wallet that was refused does not unseat the first.
void CoinWallet::OnDestroy() { PurchaseEvents::OnPurchaseRequested.Clear(this); }

// Core:: is needed, since the bare name means this component.
int CoinWallet::Balance() const { return Core::CoinWallet().Balance(); }

void CoinWallet::RefreshBalance() {
  if (qm::Text* t = _balanceText.get()) t->text = FormatComposite(_balanceTemplate, Balance());
}

// Zero and negative amounts are ignored, so this cannot take coins away.
void CoinWallet::AddCoins(int amount) {
  if (amount <= 0) return;
  Core::CoinWallet().Add(amount);
  RefreshBalance();
}

void CoinWallet::OnPurchaseRequested(int price, PurchaseAnswer answer) {
  Core::CoinWallet wallet;
  if (price < 0) {
    qm::Log::Warning("purchase refused: negative price " + std::to_string(price));
    if (answer) answer(false);
    return;
  }
  if (!wallet.Spend(price)) {
    if (qm::Text* t = _messageText.get()) t->text = FormatComposite(_notEnoughTemplate, wallet.Shortfall(price));
    if (qm::GameObject* p = _messagePanel.get()) {
      p->SetActive(true);
      // Stops the earlier timer. With a 2 second message and refusals at 0 and 1.5 seconds, it
      // would hide the second message at 2 instead of 3.5.
      StopRoutine("HideMessage");
      StartRoutine("HideMessage", HideMessage());
    }
    if (answer) answer(false);
    return;
  }
  RefreshBalance();
  // The buyer grants the goods in this call, so listeners to the completed event find them already
  // granted.
  if (answer) answer(true);
  PurchaseEvents::SendPurchaseCompleted();
}

qm::Routine CoinWallet::HideMessage() {
  // Real time, so the message goes away even while game time stands still.
  co_await qm::Wait::Realtime(_messageSeconds);
  if (qm::GameObject* p = _messagePanel.get()) p->SetActive(false);
}

}  // namespace Quillmoor::Menu
