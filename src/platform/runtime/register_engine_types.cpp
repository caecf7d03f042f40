/*
 * Runs the registration of each engine module in one fixed order, core first and animation last,
 * keeping no state and returning nothing to the caller.
 */
#include "platform/runtime/register_engine_types.h"

#include "platform/anim/register_types.h"
#include "platform/audio/register_types.h"
#include "platform/core/register_types.h"
#include "platform/physics/register_types.h"
#include "platform/render/register_types.h"
#include "platform/ui/register_types.h"

namespace qm {

void RegisterEngineTypes() {
  RegisterCoreTypes();
  RegisterPhysicsTypes();
  RegisterRenderTypes();
  RegisterUiTypes();
  RegisterAudioTypes();
  RegisterAnimTypes();
}

}  // namespace qm
