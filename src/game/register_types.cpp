/*
 * Makes the CarCatalogue component known to the platform by calling its registration function.
 */
#include "game/register_types.h"

#include "platform/core/registration.h"

namespace Quillmoor::Core {
QM_DECLARE_COMPONENT_REGISTRATION(CarCatalogue);
}  // namespace Quillmoor::Core

namespace Quillmoor {

void RegisterGameCoreTypes() { Core::QmRegisterComponent_CarCatalogue(); }

}  // namespace Quillmoor
