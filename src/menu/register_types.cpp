/*
 * Registers the menu's component types with the platform by calling one generated function for
 * each, in a fixed order. The macros at the top only declare those functions; the definitions come
 * from the QM_REGISTER_COMPONENT lines beside the types' own code. A new component needs both a
 * declaration in the right namespace and a call in RegisterMenuTypes.
 */
#include "menu/register_types.h"

#include "platform/core/registration.h"

// Each type's registration function comes from its QM_REGISTER_COMPONENT; no header of the
// types is needed here.
namespace Quillmoor::Menu {
// The macro declares the function in the namespace around it, which has to be the one where the
// type is registered. Declared elsewhere, the call below would name a function that has no
// definition, and the link would fail.
QM_DECLARE_COMPONENT_REGISTRATION(CarSelection);
QM_DECLARE_COMPONENT_REGISTRATION(BuyCarButton);
QM_DECLARE_COMPONENT_REGISTRATION(LockedCarOffer);
QM_DECLARE_COMPONENT_REGISTRATION(CharacterSelection);
QM_DECLARE_COMPONENT_REGISTRATION(CameraSwitcher);
QM_DECLARE_COMPONENT_REGISTRATION(CameraCinematicMovement);
QM_DECLARE_COMPONENT_REGISTRATION(CameraGameStart);
QM_DECLARE_COMPONENT_REGISTRATION(MainCamera);
QM_DECLARE_COMPONENT_REGISTRATION(FreeLookCamera);
QM_DECLARE_COMPONENT_REGISTRATION(OrbitCamera);
QM_DECLARE_COMPONENT_REGISTRATION(CameraDrag);
QM_DECLARE_COMPONENT_REGISTRATION(ObjectRotation);
QM_DECLARE_COMPONENT_REGISTRATION(MenuCameraMovement);
QM_DECLARE_COMPONENT_REGISTRATION(MenuUIEvents);
QM_DECLARE_COMPONENT_REGISTRATION(CanvasSelection);
QM_DECLARE_COMPONENT_REGISTRATION(FadeInAnimation);
QM_DECLARE_COMPONENT_REGISTRATION(PlayButton);
QM_DECLARE_COMPONENT_REGISTRATION(GameLaunchDelay);
QM_DECLARE_COMPONENT_REGISTRATION(TypeOfRaceWindow);
QM_DECLARE_COMPONENT_REGISTRATION(LevelsWindow);
QM_DECLARE_COMPONENT_REGISTRATION(LevelGUI);
QM_DECLARE_COMPONENT_REGISTRATION(OnlineMode);
QM_DECLARE_COMPONENT_REGISTRATION(PurchaseConfirmationDialog);
QM_DECLARE_COMPONENT_REGISTRATION(CoinWallet);
QM_DECLARE_COMPONENT_REGISTRATION(RatePopUp);
QM_DECLARE_COMPONENT_REGISTRATION(Star);
QM_DECLARE_COMPONENT_REGISTRATION(RateButton);
QM_DECLARE_COMPONENT_REGISTRATION(LinkButton);
}  // namespace Quillmoor::Menu
// These three are registered outside any namespace, so they are declared after Quillmoor::Menu
// closes and called with a leading "::".
QM_DECLARE_COMPONENT_REGISTRATION(CarLoad);
QM_DECLARE_COMPONENT_REGISTRATION(Lock);
QM_DECLARE_COMPONENT_REGISTRATION(OnlineRandomizer);

namespace Quillmoor {

// Naming each function here also makes the linker keep the object files that define them, should
// the menu be linked as a static library.
void RegisterMenuTypes() {
  Quillmoor::Menu::QmRegisterComponent_CarSelection();
  Quillmoor::Menu::QmRegisterComponent_BuyCarButton();
  Quillmoor::Menu::QmRegisterComponent_LockedCarOffer();
  Quillmoor::Menu::QmRegisterComponent_CharacterSelection();
  ::QmRegisterComponent_CarLoad();
  ::QmRegisterComponent_Lock();
  Quillmoor::Menu::QmRegisterComponent_CameraSwitcher();
  Quillmoor::Menu::QmRegisterComponent_CameraCinematicMovement();
  Quillmoor::Menu::QmRegisterComponent_CameraGameStart();
  Quillmoor::Menu::QmRegisterComponent_MainCamera();
  Quillmoor::Menu::QmRegisterComponent_FreeLookCamera();
  Quillmoor::Menu::QmRegisterComponent_OrbitCamera();
  Quillmoor::Menu::QmRegisterComponent_CameraDrag();
  Quillmoor::Menu::QmRegisterComponent_ObjectRotation();
  Quillmoor::Menu::QmRegisterComponent_MenuCameraMovement();
  Quillmoor::Menu::QmRegisterComponent_MenuUIEvents();
  Quillmoor::Menu::QmRegisterComponent_CanvasSelection();
  Quillmoor::Menu::QmRegisterComponent_FadeInAnimation();
  Quillmoor::Menu::QmRegisterComponent_PlayButton();
  Quillmoor::Menu::QmRegisterComponent_GameLaunchDelay();
  Quillmoor::Menu::QmRegisterComponent_TypeOfRaceWindow();
  Quillmoor::Menu::QmRegisterComponent_LevelsWindow();
  Quillmoor::Menu::QmRegisterComponent_LevelGUI();
  Quillmoor::Menu::QmRegisterComponent_OnlineMode();
  ::QmRegisterComponent_OnlineRandomizer();
  Quillmoor::Menu::QmRegisterComponent_PurchaseConfirmationDialog();
  Quillmoor::Menu::QmRegisterComponent_CoinWallet();
  // These last four are defined by the registration lines in rate.cpp.
  Quillmoor::Menu::QmRegisterComponent_RatePopUp();
  Quillmoor::Menu::QmRegisterComponent_Star();
  Quillmoor::Menu::QmRegisterComponent_RateButton();
  Quillmoor::Menu::QmRegisterComponent_LinkButton();
}

}  // namespace Quillmoor
