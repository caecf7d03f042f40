/*
 * Keeps a towed trailer's wheel models on their physics wheels each frame and, while it is
 * coupled, gives those wheels a small drive torque. SetActive flips the isActive flag that Update
 * reads, and switches lamps, joint collision and guidance marker along with it.
 */
#include "vehicle/trailer.h"

#include "platform/core/gameobject.h"
#include "platform/core/registration.h"
#include "vehicle/vehicle_effects.h"

namespace Quillmoor {

QM_REGISTER_COMPONENT(Trailer);

void Trailer::Start() {
  if (!Wheel_Colliders.empty() && Wheel_Colliders[0])
    if (qm::Rigidbody* body = Wheel_Colliders[0]->attachedRigidbody()) body->SetCenterOfMass(centerOfMass);
  rigid = GetComponent<qm::Rigidbody>();
  if (rigid) rigid->interpolate = true;
}

void Trailer::Update() {
  for (std::size_t i = 0; i < Wheel_Colliders.size(); ++i) {
    qm::WheelCollider* wheel = Wheel_Colliders[i].get();
    if (!wheel) continue;
    // A wheel without a model still gets its torque below, so a short transform list costs only
    // the visuals.
    if (i < Wheel_Transforms.size())
      if (qm::Transform* shown = Wheel_Transforms[i].get()) {
        qm::Vector3 p;
        qm::Quaternion q;
        wheel->GetWorldPose(p, q);
        shown->SetPositionAndRotation(p, q);
      }
    // An airborne wheel gets zero, since torque with no ground to work against would spin it up.
    if (isActive) wheel->motorTorque = wheel->isGrounded() ? kRollingTorque : 0.0f;
  }
}

void Trailer::SetActive(bool state) {
  isActive = state;
  if (auto* lamps = GetComponentInChildren<FlashLight>(true)) lamps->isActive = state;
  if (auto* joint = GetComponent<qm::ConfigurableJoint>()) joint->enableCollision = state;
  // Uncoupled, the trailer is where the player must go: the cameras keep its marker in sight.
  if (qm::Transform* marker = transform()->Find("GuidanceTarget")) marker->gameObject()->SetActive(!state);
}

}  // namespace Quillmoor
