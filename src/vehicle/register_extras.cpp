#include "vehicle/register_extras.h"

#include "platform/core/registration.h"

namespace Quillmoor {
QM_DECLARE_COMPONENT_REGISTRATION(Trailer);
QM_DECLARE_COMPONENT_REGISTRATION(CharacterControl);
QM_DECLARE_COMPONENT_REGISTRATION(MobileControl);

void RegisterVehicleExtraTypes() {
  QmRegisterComponent_Trailer();
  QmRegisterComponent_CharacterControl();
  QmRegisterComponent_MobileControl();
}

}  // namespace Quillmoor
