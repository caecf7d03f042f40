/*
 * Registers the components of driving and levels, among them the replay viewer and its buttons,
 * through one function that calls a registration function for each type listed. The declarations
 * are grouped by namespace, Quillmoor::Game first and then global, and the calls below must name
 * the same scope. A new type needs both a declaration and a call: without the call it compiles but
 * is not registered from here.
 */
#include "level/register_types.h"

#include "platform/core/registration.h"

// Each type's registration function comes from its QM_REGISTER_COMPONENT; no header of the
// types is needed here.
namespace Quillmoor::Game {
QM_DECLARE_COMPONENT_REGISTRATION(AutopilotRoute);
QM_DECLARE_COMPONENT_REGISTRATION(Autopilot);
QM_DECLARE_COMPONENT_REGISTRATION(DemoReport);
QM_DECLARE_COMPONENT_REGISTRATION(ReplayGhost);
QM_DECLARE_COMPONENT_REGISTRATION(ReplayViewer);
QM_DECLARE_COMPONENT_REGISTRATION(WatchReplay);
QM_DECLARE_COMPONENT_REGISTRATION(WatchBestReplay);
QM_DECLARE_COMPONENT_REGISTRATION(ShowMe);
QM_DECLARE_COMPONENT_REGISTRATION(SpawnPoint);
QM_DECLARE_COMPONENT_REGISTRATION(CollidableObject);
QM_DECLARE_COMPONENT_REGISTRATION(GameplayEvents);
QM_DECLARE_COMPONENT_REGISTRATION(DeathZoneCollision);
QM_DECLARE_COMPONENT_REGISTRATION(DeathZoneFailure);
QM_DECLARE_COMPONENT_REGISTRATION(LevelArea);
QM_DECLARE_COMPONENT_REGISTRATION(CarFlip);
QM_DECLARE_COMPONENT_REGISTRATION(ModeSetter);
QM_DECLARE_COMPONENT_REGISTRATION(LevelsSetup);
QM_DECLARE_COMPONENT_REGISTRATION(InstantiateCar);
QM_DECLARE_COMPONENT_REGISTRATION(Finish);
QM_DECLARE_COMPONENT_REGISTRATION(SpawnPoint);
}  // namespace Quillmoor::Game
// Outside the namespace again: these types are registered at global scope, so their calls take a
// leading :: instead of Quillmoor::Game.
QM_DECLARE_COMPONENT_REGISTRATION(CollisionItem);
QM_DECLARE_COMPONENT_REGISTRATION(CollisionItemCar);
QM_DECLARE_COMPONENT_REGISTRATION(SpeedStats);
QM_DECLARE_COMPONENT_REGISTRATION(ParkingManager);
QM_DECLARE_COMPONENT_REGISTRATION(ParkingTrigger);
QM_DECLARE_COMPONENT_REGISTRATION(TriggerFrontBack);
QM_DECLARE_COMPONENT_REGISTRATION(TimeDown);
QM_DECLARE_COMPONENT_REGISTRATION(Success);

namespace Quillmoor {

void RegisterLevelTypes() {
  Quillmoor::Game::QmRegisterComponent_AutopilotRoute();
  Quillmoor::Game::QmRegisterComponent_Autopilot();
  Quillmoor::Game::QmRegisterComponent_DemoReport();
  Quillmoor::Game::QmRegisterComponent_ReplayGhost();
  // Defined by the QM_REGISTER_COMPONENT lines that close replay_viewer.cpp. That source registers
  // three types, and each has its own call here, since registration goes by type and not by source
  // file.
  Quillmoor::Game::QmRegisterComponent_ReplayViewer();
  Quillmoor::Game::QmRegisterComponent_WatchReplay();
  Quillmoor::Game::QmRegisterComponent_WatchBestReplay();
  Quillmoor::Game::QmRegisterComponent_ShowMe();
  Quillmoor::Game::QmRegisterComponent_SpawnPoint();
  ::QmRegisterComponent_CollisionItem();
  ::QmRegisterComponent_CollisionItemCar();
  ::QmRegisterComponent_SpeedStats();
  // Back to Quillmoor::Game after three global types. The calls need not follow the order of the
  // declarations, which only have to stand above this function.
  Quillmoor::Game::QmRegisterComponent_CollidableObject();
  Quillmoor::Game::QmRegisterComponent_GameplayEvents();
  Quillmoor::Game::QmRegisterComponent_DeathZoneCollision();
  Quillmoor::Game::QmRegisterComponent_DeathZoneFailure();
  Quillmoor::Game::QmRegisterComponent_LevelArea();
  Quillmoor::Game::QmRegisterComponent_CarFlip();
  Quillmoor::Game::QmRegisterComponent_ModeSetter();
  Quillmoor::Game::QmRegisterComponent_LevelsSetup();
  Quillmoor::Game::QmRegisterComponent_InstantiateCar();
  ::QmRegisterComponent_ParkingManager();
  ::QmRegisterComponent_ParkingTrigger();
  ::QmRegisterComponent_TriggerFrontBack();
  ::QmRegisterComponent_TimeDown();
  ::QmRegisterComponent_Success();
  Quillmoor::Game::QmRegisterComponent_Finish();
  Quillmoor::Game::QmRegisterComponent_SpawnPoint();
}

}  // namespace Quillmoor
