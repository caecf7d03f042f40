#include "platform/audio/register_types.h"

#include "platform/core/registration.h"
#include "platform/audio/audio.h"

// Each type's registration function comes from its QM_REGISTER_COMPONENT; no header of the
// types is needed here.
namespace qm {
QM_DECLARE_COMPONENT_REGISTRATION(AudioSource);
QM_DECLARE_COMPONENT_REGISTRATION(AudioListener);
}  // namespace qm

namespace qm {

void RegisterAudioTypes() {
  RegisterAudioClipLoader();
  qm::QmRegisterComponent_AudioSource();
  qm::QmRegisterComponent_AudioListener();
}

}  // namespace qm
