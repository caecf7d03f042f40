/*
 * Registers TrailerCamera through a function declared here by macro, without including the type's
 * header.
 */
#include "camera/register_extras.h"

#include "platform/core/registration.h"

namespace Quillmoor::Kit {
QM_DECLARE_COMPONENT_REGISTRATION(TrailerCamera);
}  // namespace Quillmoor::Kit

namespace Quillmoor {

void RegisterCameraExtraTypes() { Kit::QmRegisterComponent_TrailerCamera(); }

}  // namespace Quillmoor
