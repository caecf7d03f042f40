#include "settings/register_types.h"

#include "platform/core/registration.h"

// Each type's registration function comes from its QM_REGISTER_COMPONENT; no header of the
// types is needed here.
namespace Quillmoor {
QM_DECLARE_COMPONENT_REGISTRATION(FPS);
QM_DECLARE_COMPONENT_REGISTRATION(FPSDisplay);
QM_DECLARE_COMPONENT_REGISTRATION(Settings);
QM_DECLARE_COMPONENT_REGISTRATION(SettingsLoader);
QM_DECLARE_COMPONENT_REGISTRATION(ParkingAidSettings);
QM_DECLARE_COMPONENT_REGISTRATION(BindingSettings);
}  // namespace Quillmoor

namespace Quillmoor {

void RegisterSettingsTypes() {
  Quillmoor::QmRegisterComponent_FPS();
  Quillmoor::QmRegisterComponent_FPSDisplay();
  Quillmoor::QmRegisterComponent_Settings();
  Quillmoor::QmRegisterComponent_SettingsLoader();
  Quillmoor::QmRegisterComponent_ParkingAidSettings();
  Quillmoor::QmRegisterComponent_BindingSettings();
}

}  // namespace Quillmoor
