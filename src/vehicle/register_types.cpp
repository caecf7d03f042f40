/*
 * Gathers the registration of the input, car and parking component types in one function, which
 * runs each type's own registration function in turn. A new type needs both a declaration and a
 * call.
 */
#include "vehicle/register_types.h"

#include "platform/core/registration.h"

// Each type's registration function comes from its QM_REGISTER_COMPONENT; no header of the
// types is needed here.
namespace Quillmoor::Game {
// These two are declared in Game because a registration function belongs to the namespace it is
// defined in. Declared in the outer namespace, the same name would mean a different function, and
// the qualified calls below would not find it.
QM_DECLARE_COMPONENT_REGISTRATION(CustomInputSystem);
QM_DECLARE_COMPONENT_REGISTRATION(ControlLayout);
}  // namespace Quillmoor::Game
namespace Quillmoor {
QM_DECLARE_COMPONENT_REGISTRATION(InputSystem);
QM_DECLARE_COMPONENT_REGISTRATION(ControllSelection);
QM_DECLARE_COMPONENT_REGISTRATION(SkidMarks);
QM_DECLARE_COMPONENT_REGISTRATION(SteeringWheel);
QM_DECLARE_COMPONENT_REGISTRATION(VehicleController2017);
QM_DECLARE_COMPONENT_REGISTRATION(VehicleAudio2017);
QM_DECLARE_COMPONENT_REGISTRATION(FlashLight);
QM_DECLARE_COMPONENT_REGISTRATION(VehicleHorn);
QM_DECLARE_COMPONENT_REGISTRATION(Headlights);
QM_DECLARE_COMPONENT_REGISTRATION(ParkingAids);
}  // namespace Quillmoor

namespace Quillmoor {

void RegisterVehicleTypes() {
  Quillmoor::Game::QmRegisterComponent_CustomInputSystem();
  Quillmoor::QmRegisterComponent_InputSystem();
  Quillmoor::QmRegisterComponent_ControllSelection();
  Quillmoor::QmRegisterComponent_SkidMarks();
  Quillmoor::QmRegisterComponent_SteeringWheel();
  Quillmoor::Game::QmRegisterComponent_ControlLayout();
  Quillmoor::QmRegisterComponent_VehicleController2017();
  Quillmoor::QmRegisterComponent_VehicleAudio2017();
  Quillmoor::QmRegisterComponent_FlashLight();
  Quillmoor::QmRegisterComponent_VehicleHorn();
  Quillmoor::QmRegisterComponent_Headlights();
  Quillmoor::QmRegisterComponent_ParkingAids();
}

}  // namespace Quillmoor
