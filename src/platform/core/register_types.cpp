#include "platform/core/register_types.h"

#include "platform/core/registration.h"

// Each type's registration function comes from its QM_REGISTER_COMPONENT; no header of the
// types is needed here.
namespace qm {
QM_DECLARE_COMPONENT_REGISTRATION(Transform);
}  // namespace qm

namespace qm {

void RegisterCoreTypes() {
  qm::QmRegisterComponent_Transform();
}

}  // namespace qm
