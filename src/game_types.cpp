/*
 * Calls one registration function per module, the engine's first and the game modules' after it,
 * in a fixed sequence. Nothing is discovered automatically here: a new module needs both its
 * header in the include list and its own call in the function.
 */
#include "game_types.h"

#include "ads/register_types.h"
#include "app/register_types.h"
#include "camera/register_extras.h"
#include "camera/register_types.h"
#include "city/register_types.h"
#include "game/register_types.h"
#include "level/register_extras.h"
#include "level/register_types.h"
#include "menu/register_types.h"
#include "platform/runtime/register_engine_types.h"
#include "settings/register_types.h"
#include "ui/register_types.h"
#include "vehicle/register_extras.h"
#include "vehicle/register_types.h"

namespace Quillmoor {

void RegisterGameTypes() {
  qm::RegisterEngineTypes();
  RegisterGameCoreTypes();
  RegisterAppTypes();
  RegisterAdsTypes();
  RegisterGameUiTypes();
  RegisterVehicleTypes();
  RegisterVehicleExtraTypes();
  RegisterCameraTypes();
  RegisterCameraExtraTypes();
  RegisterLevelTypes();
  RegisterLevelExtraTypes();
  RegisterMenuTypes();
  RegisterSettingsTypes();
  RegisterCityTypes();
}

}  // namespace Quillmoor
