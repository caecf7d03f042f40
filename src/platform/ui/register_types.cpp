/*
 * Makes the interface's component types and the sprite loader known to the engine in one call. The
 * functions called are only declared here, so a type whose QM_REGISTER_COMPONENT is not linked in
 * shows up as a link error.
 */
#include "platform/ui/register_types.h"

#include "platform/core/registration.h"
#include "platform/ui/sprite.h"

// Each type's registration function comes from its QM_REGISTER_COMPONENT; no header of the
// types is needed here.
namespace qm {
QM_DECLARE_COMPONENT_REGISTRATION(Canvas);
QM_DECLARE_COMPONENT_REGISTRATION(CanvasGroup);
QM_DECLARE_COMPONENT_REGISTRATION(EventTrigger);
QM_DECLARE_COMPONENT_REGISTRATION(EventSystem);
QM_DECLARE_COMPONENT_REGISTRATION(Image);
QM_DECLARE_COMPONENT_REGISTRATION(Text);
QM_DECLARE_COMPONENT_REGISTRATION(RectTransform);
QM_DECLARE_COMPONENT_REGISTRATION(Button);
QM_DECLARE_COMPONENT_REGISTRATION(Toggle);
QM_DECLARE_COMPONENT_REGISTRATION(Slider);
QM_DECLARE_COMPONENT_REGISTRATION(Dropdown);
}  // namespace qm

namespace qm {

void RegisterUiTypes() {
  Sprite::RegisterLoader();
  // A new component type needs a line here and a declaration above. Calling by name also makes the
  // linker pull in the type's object file when it sits in a static library.
  qm::QmRegisterComponent_Canvas();
  qm::QmRegisterComponent_CanvasGroup();
  qm::QmRegisterComponent_EventTrigger();
  qm::QmRegisterComponent_EventSystem();
  qm::QmRegisterComponent_Image();
  qm::QmRegisterComponent_Text();
  qm::QmRegisterComponent_RectTransform();
  qm::QmRegisterComponent_Button();
  qm::QmRegisterComponent_Toggle();
  qm::QmRegisterComponent_Slider();
  qm::QmRegisterComponent_Dropdown();
}

}  // namespace qm
