#include "app/register_types.h"

#include "platform/core/registration.h"

// Each type's registration function comes from its QM_REGISTER_COMPONENT; no header of the
// types is needed here.
namespace Quillmoor::Scenes {
QM_DECLARE_COMPONENT_REGISTRATION(GameInitializer);
QM_DECLARE_COMPONENT_REGISTRATION(MainSceneLoader);
QM_DECLARE_COMPONENT_REGISTRATION(SceneLoader);
QM_DECLARE_COMPONENT_REGISTRATION(SceneTransition);
}  // namespace Quillmoor::Scenes
QM_DECLARE_COMPONENT_REGISTRATION(LoadSceneButton);

namespace Quillmoor {

void RegisterAppTypes() {
  Quillmoor::Scenes::QmRegisterComponent_GameInitializer();
  Quillmoor::Scenes::QmRegisterComponent_MainSceneLoader();
  Quillmoor::Scenes::QmRegisterComponent_SceneLoader();
  ::QmRegisterComponent_LoadSceneButton();
  Quillmoor::Scenes::QmRegisterComponent_SceneTransition();
}

}  // namespace Quillmoor
