/*
 * Holds the shared plumbing of the menu: viewpoint names, the clearing of the events, and the
 * single slot through which a purchase request reaches the coin wallet and its answer comes back.
 */
#include "menu/menu_ui_events.h"

#include "platform/core/check.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"

namespace Quillmoor::Menu {

QM_REGISTER_COMPONENT(MenuUIEvents);

// The text must match the animator's state names, since the camera rig plays the state by it. A
// value outside the enum falls back to "Start".
const char* MenuCameraTargetName(MenuCameraTarget target) {
  switch (target) {
    case MenuCameraTarget::Launch: return "Launch";
    case MenuCameraTarget::Start: return "Start";
    case MenuCameraTarget::Orbit: return "Orbit";
    case MenuCameraTarget::Character: return "Character";
    case MenuCameraTarget::Finish: return "Finish";
  }
  return "Start";
}

// The list is kept by hand: an event missing here would keep its subscribers across a reset.
void MenuUIEvents::Reset() {
  OnTypeOfRaceButtonClicked.Clear();
  OnCancelTypeOfRaceButtonClicked.Clear();
  OnLevelsWindowButtonClicked.Clear();
  OnCancelLevelsWindowButtonClicked.Clear();
  OnCanvasSelectionButtonClicked.Clear();
  OnCancelCanvasSelectionButtonClicked.Clear();
  OnShowCanvasSelection.Clear();
  OnHideCanvasSelection.Clear();
  OnHideMainCamera.Clear();
  OnCameraMove.Clear();
  OnCameraSettle.Clear();
  OnCameraLockedToMove.Clear();
  OnCameraUnlockedToMove.Clear();
  OnSwitchingCar.Clear();
  OnChoosingCar.Clear();
  OnEndChoosingCar.Clear();
  OnChoosingSpecialCar.Clear();
  OnEndChoosingSpecialCar.Clear();
  OnPurchaseConfirmation.Clear();
  OnConfirmButtonClicked.Clear();
  OnCancelPurchaseButtonClicked.Clear();
  OnStarChanged.Clear();
}

// The same owner may replace its handler; a null or second owner gets false and the current
// handler stays.
bool PurchaseAnswerer::Set(const void* owner, Handler handler) {
  // Two wallets would both take the price of one car.
  if (!QM_CHECK(owner && (owner_ == nullptr || owner_ == owner))) return false;
  owner_ = owner;
  handler_ = std::move(handler);
  return true;
}

void PurchaseAnswerer::Clear(const void* owner) {
  // An owner that Set turned away cannot remove the active handler.
  if (owner != owner_) return;
  owner_ = nullptr;
  handler_ = nullptr;
}

void PurchaseAnswerer::Request(int price, PurchaseAnswer answer) const {
  if (!handler_) {
    qm::Log::Warning("purchase of " + std::to_string(price) + " coins refused: no coin wallet in the scene");
    // Answered at once, so the asker is not left waiting.
    if (answer) answer(false);
    return;
  }
  // A copy: the answer may end the scene, and the wallet with it.
  const Handler handler = handler_;
  handler(price, std::move(answer));
}

}  // namespace Quillmoor::Menu
