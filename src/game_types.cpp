#include "game_types.h"

#include <string>

#include "ads/register_types.h"
#include "app/register_types.h"
#include "camera/register_extras.h"
#include "camera/register_types.h"
#include "city/register_types.h"
#include "game/register_types.h"
#include "level/register_extras.h"
#include "level/register_types.h"
#include "menu/register_types.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/runtime/register_engine_types.h"
#include "settings/register_types.h"
#include "ui/register_types.h"
#include "vehicle/register_extras.h"
#include "vehicle/register_types.h"

namespace Quillmoor {

bool RegisterGameTypes(bool checkListed) {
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
  if (!checkListed) return true;
  const auto unlisted = qm::TypeRegistry::Unlisted();
  for (const qm::TypeInfo* t : unlisted)
    qm::Log::Error("component type '" + t->name +
                   "' is linked but listed in no module's registration function (see platform/core/registration.h)");
  return unlisted.empty();
}

}  // namespace Quillmoor
