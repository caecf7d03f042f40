/*
 * Registers ten interface components through one call, RegisterGameUiTypes(): the macros declare a
 * function for each type, and the body runs them in the order written.
 */
#include "ui/register_types.h"

#include "platform/core/registration.h"

// Each type's registration function comes from its QM_REGISTER_COMPONENT; no header of the
// types is needed here.
namespace Quillmoor::Game {
// The macro declares QmRegisterComponent_ plus the type's name in the enclosing namespace, which
// must be the type's own or the link fails.
QM_DECLARE_COMPONENT_REGISTRATION(GameUIEvents);
QM_DECLARE_COMPONENT_REGISTRATION(PauseButton);
QM_DECLARE_COMPONENT_REGISTRATION(LeaveCancelButton);
QM_DECLARE_COMPONENT_REGISTRATION(LeaveLevelPopup);
QM_DECLARE_COMPONENT_REGISTRATION(AdBreakPopUp);
QM_DECLARE_COMPONENT_REGISTRATION(FailedLevelStatsPopUp);
QM_DECLARE_COMPONENT_REGISTRATION(FinishedLevelStatsPopUp);
QM_DECLARE_COMPONENT_REGISTRATION(LevelStatusPopUp);
QM_DECLARE_COMPONENT_REGISTRATION(NextLevelButton);
}  // namespace Quillmoor::Game
namespace Quillmoor {
QM_DECLARE_COMPONENT_REGISTRATION(ExtendedButton);
}  // namespace Quillmoor

namespace Quillmoor {

// A new type needs both a declaration above and a call here; with the declaration alone the code
// still builds, but this function leaves the type unregistered.
void RegisterGameUiTypes() {
  Quillmoor::Game::QmRegisterComponent_GameUIEvents();
  Quillmoor::Game::QmRegisterComponent_PauseButton();
  Quillmoor::Game::QmRegisterComponent_LeaveCancelButton();
  Quillmoor::Game::QmRegisterComponent_LeaveLevelPopup();
  Quillmoor::Game::QmRegisterComponent_AdBreakPopUp();
  Quillmoor::Game::QmRegisterComponent_FailedLevelStatsPopUp();
  Quillmoor::Game::QmRegisterComponent_FinishedLevelStatsPopUp();
  Quillmoor::Game::QmRegisterComponent_LevelStatusPopUp();
  Quillmoor::Game::QmRegisterComponent_NextLevelButton();
  Quillmoor::QmRegisterComponent_ExtendedButton();
}

}  // namespace Quillmoor
