#include "camera/register_types.h"

#include "platform/core/registration.h"

// Each type's registration function comes from its QM_REGISTER_COMPONENT; no header of the
// types is needed here.
namespace Quillmoor {
QM_DECLARE_COMPONENT_REGISTRATION(CameraMove);
QM_DECLARE_COMPONENT_REGISTRATION(SmoothFollow);
}  // namespace Quillmoor
namespace Quillmoor::Kit {
QM_DECLARE_COMPONENT_REGISTRATION(CameraManager);
QM_DECLARE_COMPONENT_REGISTRATION(CameraSwitch);
QM_DECLARE_COMPONENT_REGISTRATION(CameraMove);
QM_DECLARE_COMPONENT_REGISTRATION(DragCamera);
QM_DECLARE_COMPONENT_REGISTRATION(SmoothFollow2);
}  // namespace Quillmoor::Kit

namespace Quillmoor {

void RegisterCameraTypes() {
  Quillmoor::QmRegisterComponent_CameraMove();
  Quillmoor::Kit::QmRegisterComponent_CameraManager();
  Quillmoor::Kit::QmRegisterComponent_CameraSwitch();
  Quillmoor::Kit::QmRegisterComponent_CameraMove();
  Quillmoor::Kit::QmRegisterComponent_DragCamera();
  Quillmoor::QmRegisterComponent_SmoothFollow();
  Quillmoor::Kit::QmRegisterComponent_SmoothFollow2();
}

}  // namespace Quillmoor
