/*
 * Gathers the registration calls of a group of components in one function, which reaches them
 * through functions declared here by macro, so the components' own headers are not included.
 */
#include "level/register_extras.h"

#include "platform/core/registration.h"

QM_DECLARE_COMPONENT_REGISTRATION(DestroyCoin);
QM_DECLARE_COMPONENT_REGISTRATION(CounterCityCoin);
QM_DECLARE_COMPONENT_REGISTRATION(SimpleCollectibleScript);
QM_DECLARE_COMPONENT_REGISTRATION(LvlsPoint);
QM_DECLARE_COMPONENT_REGISTRATION(TimedObjectDetroyer);
QM_DECLARE_COMPONENT_REGISTRATION(CheckpointManager);
QM_DECLARE_COMPONENT_REGISTRATION(Checkpoint);
QM_DECLARE_COMPONENT_REGISTRATION(ArrowPointer);
QM_DECLARE_COMPONENT_REGISTRATION(RotateObject);
QM_DECLARE_COMPONENT_REGISTRATION(Timer);
QM_DECLARE_COMPONENT_REGISTRATION(Statistics);
namespace Quillmoor {
// Declared inside the namespace because the function belongs to the scope its type is registered
// in; at global scope this would name a different function and the link would fail.
QM_DECLARE_COMPONENT_REGISTRATION(TrailerConnection);
QM_DECLARE_COMPONENT_REGISTRATION(HitchMount);

void RegisterLevelExtraTypes() {
  ::QmRegisterComponent_DestroyCoin();
  ::QmRegisterComponent_CounterCityCoin();
  ::QmRegisterComponent_SimpleCollectibleScript();
  ::QmRegisterComponent_LvlsPoint();
  ::QmRegisterComponent_TimedObjectDetroyer();
  ::QmRegisterComponent_CheckpointManager();
  ::QmRegisterComponent_Checkpoint();
  ::QmRegisterComponent_ArrowPointer();
  ::QmRegisterComponent_RotateObject();
  ::QmRegisterComponent_Timer();
  ::QmRegisterComponent_Statistics();
  // Unqualified, so lookup finds the functions declared in this namespace; the leading :: above
  // picks the global ones.
  QmRegisterComponent_TrailerConnection();
  QmRegisterComponent_HitchMount();
}

}  // namespace Quillmoor
