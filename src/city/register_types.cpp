/*
 * Registers the city's component types through one call, RegisterCityTypes. The declarations and
 * the calls are two halves that must agree: a type's function is declared in Gridwell, then called
 * from Quillmoor by its qualified name.
 */
#include "city/register_types.h"

#include "platform/core/registration.h"

// Each type's registration function comes from its QM_REGISTER_COMPONENT; no header of the
// types is needed here.
namespace Gridwell {
// These must stay inside Gridwell, where QM_REGISTER_COMPONENT is used for the types; declared in
// another namespace they would name different functions and the link would fail.
QM_DECLARE_COMPONENT_REGISTRATION(CityAutopilot);
QM_DECLARE_COMPONENT_REGISTRATION(CityDetail);
QM_DECLARE_COMPONENT_REGISTRATION(CityGenerator);
QM_DECLARE_COMPONENT_REGISTRATION(CitySpawnPoint);
QM_DECLARE_COMPONENT_REGISTRATION(DayNightSunLink);
QM_DECLARE_COMPONENT_REGISTRATION(DayNight);
QM_DECLARE_COMPONENT_REGISTRATION(WaterSample);
QM_DECLARE_COMPONENT_REGISTRATION(RunTimeSample);
QM_DECLARE_COMPONENT_REGISTRATION(TrafficCar);
QM_DECLARE_COMPONENT_REGISTRATION(StopVolume);
QM_DECLARE_COMPONENT_REGISTRATION(TrafficLight);
QM_DECLARE_COMPONENT_REGISTRATION(StopVolume);
QM_DECLARE_COMPONENT_REGISTRATION(TrafficLights2);
QM_DECLARE_COMPONENT_REGISTRATION(TrafficLights);
QM_DECLARE_COMPONENT_REGISTRATION(TFShiftHand);
QM_DECLARE_COMPONENT_REGISTRATION(TFShiftHand2);
QM_DECLARE_COMPONENT_REGISTRATION(TrafficMonitor);
QM_DECLARE_COMPONENT_REGISTRATION(TrafficSystem);
QM_DECLARE_COMPONENT_REGISTRATION(GridwellWaypointsContainer);
}  // namespace Gridwell

namespace Quillmoor {

// A new component needs three things: QM_REGISTER_COMPONENT in its own source file, a declaration
// above and a call here. Without the call the code still builds, but this function does not
// register the type; without the macro the call has nothing to link to.
void RegisterCityTypes() {
  Gridwell::QmRegisterComponent_CityAutopilot();
  Gridwell::QmRegisterComponent_CityDetail();
  Gridwell::QmRegisterComponent_CityGenerator();
  Gridwell::QmRegisterComponent_CitySpawnPoint();
  Gridwell::QmRegisterComponent_DayNightSunLink();
  Gridwell::QmRegisterComponent_DayNight();
  Gridwell::QmRegisterComponent_WaterSample();
  Gridwell::QmRegisterComponent_RunTimeSample();
  Gridwell::QmRegisterComponent_TrafficCar();
  Gridwell::QmRegisterComponent_StopVolume();
  Gridwell::QmRegisterComponent_TrafficLight();
  Gridwell::QmRegisterComponent_StopVolume();
  Gridwell::QmRegisterComponent_TrafficLights2();
  Gridwell::QmRegisterComponent_TrafficLights();
  Gridwell::QmRegisterComponent_TFShiftHand();
  Gridwell::QmRegisterComponent_TFShiftHand2();
  Gridwell::QmRegisterComponent_TrafficMonitor();
  Gridwell::QmRegisterComponent_TrafficSystem();
  Gridwell::QmRegisterComponent_GridwellWaypointsContainer();
}

}  // namespace Quillmoor
