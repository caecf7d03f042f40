/*
 * Registers the physics component types by calling one registration function per type, in a fixed
 * sequence, when RegisterPhysicsTypes runs.
 */
#include "platform/physics/register_types.h"

#include "platform/core/registration.h"

// Each type's registration function comes from its QM_REGISTER_COMPONENT; no header of the
// types is needed here.
namespace qm {
// Each line declares the QmRegisterComponent_ function for the type named, which the calls below
// need in order to compile; a name with no matching definition fails only at link time.
QM_DECLARE_COMPONENT_REGISTRATION(Rigidbody);
QM_DECLARE_COMPONENT_REGISTRATION(BoxCollider);
QM_DECLARE_COMPONENT_REGISTRATION(SphereCollider);
QM_DECLARE_COMPONENT_REGISTRATION(CapsuleCollider);
QM_DECLARE_COMPONENT_REGISTRATION(MeshCollider);
QM_DECLARE_COMPONENT_REGISTRATION(WheelCollider);
QM_DECLARE_COMPONENT_REGISTRATION(CharacterController);
QM_DECLARE_COMPONENT_REGISTRATION(FixedJoint);
QM_DECLARE_COMPONENT_REGISTRATION(ConfigurableJoint);
}  // namespace qm

namespace qm {

// A new type needs both a declaration above and a call here: with the declaration alone the build
// still succeeds, but this function leaves the type out.
void RegisterPhysicsTypes() {
  qm::QmRegisterComponent_Rigidbody();
  qm::QmRegisterComponent_BoxCollider();
  qm::QmRegisterComponent_SphereCollider();
  qm::QmRegisterComponent_CapsuleCollider();
  qm::QmRegisterComponent_MeshCollider();
  qm::QmRegisterComponent_WheelCollider();
  qm::QmRegisterComponent_CharacterController();
  qm::QmRegisterComponent_FixedJoint();
  qm::QmRegisterComponent_ConfigurableJoint();
}

}  // namespace qm
