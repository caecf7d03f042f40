#pragma once
// A towed trailer: its own wheel colliders and body. Coupled (isActive), its wheels get a
// token 0.5 N·m while grounded so they keep rolling with the car instead of dragging.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/validation.h"
#include "platform/physics/physics.h"

namespace Quillmoor {

class Trailer final : public qm::Behaviour {
  QM_COMPONENT(Trailer)

 public:
  void Validate(qm::ContentProblems& p) const override {
    p.RequireAll("Wheel_Colliders", Wheel_Colliders);
    p.RequireAll("Wheel_Transforms", Wheel_Transforms);
  }
  static constexpr float kRollingTorque = 0.5f;  // N·m per grounded wheel while coupled

  std::vector<qm::Ref<qm::WheelCollider>> Wheel_Colliders;
  std::vector<qm::Ref<qm::Transform>> Wheel_Transforms;  // same order as the colliders
  qm::Ref<qm::Rigidbody> rigid;
  qm::Vector3 centerOfMass;  // local, metres; set on the body of wheel 0 at start
  bool isActive = false;     // coupled to a car

  void Start() override;
  void Update() override;
  // Couples or uncouples: the trailer's indicators follow, and the joint's two bodies collide
  // with each other exactly while coupled.
  void SetActive(bool state);

  template <class V>
  void Reflect(V& v) {
    v.Field("Wheel_Colliders", Wheel_Colliders);
    v.Field("Wheel_Transforms", Wheel_Transforms);
    v.Field("rigid", rigid);
    v.Field("centerOfMass", centerOfMass);
    v.Field("isActive", isActive);
    v.Method("SetActive", &Trailer::SetActive);
  }
};

}  // namespace Quillmoor
