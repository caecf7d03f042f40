/*
 * Runs the material loader registration and then one registration function per component type
 * listed. The macro lines declare those functions so the calls compile without the types' headers.
 * A new component type needs a line in both lists, and a missing call leaves that type
 * unregistered here.
 */
#include "platform/render/register_types.h"

#include "platform/core/registration.h"
#include "platform/render/material.h"

// Each type's registration function comes from its QM_REGISTER_COMPONENT; no header of the
// types is needed here.
namespace qm {
QM_DECLARE_COMPONENT_REGISTRATION(Camera);
QM_DECLARE_COMPONENT_REGISTRATION(Light);
QM_DECLARE_COMPONENT_REGISTRATION(MeshFilter);
QM_DECLARE_COMPONENT_REGISTRATION(MeshRenderer);
QM_DECLARE_COMPONENT_REGISTRATION(TrailRenderer);
QM_DECLARE_COMPONENT_REGISTRATION(ParticleSystem);
QM_DECLARE_COMPONENT_REGISTRATION(Projector);
QM_DECLARE_COMPONENT_REGISTRATION(Bloom);
QM_DECLARE_COMPONENT_REGISTRATION(SunShafts);
QM_DECLARE_COMPONENT_REGISTRATION(ColorGrading);
}  // namespace qm

namespace qm {

void RegisterRenderTypes() {
  // The RenderSubsystem constructor makes this call as well, so it can run more than once in a
  // program.
  Material::RegisterLoaders();
  qm::QmRegisterComponent_Camera();
  qm::QmRegisterComponent_Light();
  qm::QmRegisterComponent_MeshFilter();
  qm::QmRegisterComponent_MeshRenderer();
  qm::QmRegisterComponent_TrailRenderer();
  qm::QmRegisterComponent_ParticleSystem();
  qm::QmRegisterComponent_Projector();
  qm::QmRegisterComponent_Bloom();
  qm::QmRegisterComponent_SunShafts();
  qm::QmRegisterComponent_ColorGrading();
}

}  // namespace qm
