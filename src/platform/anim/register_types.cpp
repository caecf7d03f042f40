#include "platform/anim/register_types.h"

#include "platform/core/registration.h"
#include "platform/anim/animation_clip.h"
#include "platform/anim/animator_controller.h"

// Each type's registration function comes from its QM_REGISTER_COMPONENT; no header of the
// types is needed here.
namespace qm {
QM_DECLARE_COMPONENT_REGISTRATION(Animation);
QM_DECLARE_COMPONENT_REGISTRATION(Animator);
}  // namespace qm

namespace qm {

void RegisterAnimTypes() {
  AnimationClip::RegisterLoader();
  AnimatorController::RegisterLoader();
  qm::QmRegisterComponent_Animation();
  qm::QmRegisterComponent_Animator();
}

}  // namespace qm
