#include "menu/menu_ui_events.h"

#include "platform/core/registration.h"

namespace Quillmoor::Menu {

QM_REGISTER_COMPONENT(MenuUIEvents);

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

}  // namespace Quillmoor::Menu
