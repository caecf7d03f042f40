/*
 * Registers six component types in one call by running the function that each declaration brings
 * in. A type added here needs both its declaration and its call, since a declaration alone
 * registers nothing.
 */
#include "vehicle/register_extras.h"

#include "platform/core/registration.h"

namespace Quillmoor {
QM_DECLARE_COMPONENT_REGISTRATION(Trailer);
QM_DECLARE_COMPONENT_REGISTRATION(CharacterControl);
QM_DECLARE_COMPONENT_REGISTRATION(MobileControl);
QM_DECLARE_COMPONENT_REGISTRATION(WalkingSwitch);
QM_DECLARE_COMPONENT_REGISTRATION(WalkCycle);
QM_DECLARE_COMPONENT_REGISTRATION(WalkingCamera);

void RegisterVehicleExtraTypes() {
  QmRegisterComponent_Trailer();
  QmRegisterComponent_CharacterControl();
  QmRegisterComponent_MobileControl();
  QmRegisterComponent_WalkingSwitch();
  QmRegisterComponent_WalkCycle();
  QmRegisterComponent_WalkingCamera();
}

}  // namespace Quillmoor
