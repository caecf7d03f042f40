#pragma once
// A plain chase camera of the car kit: it eases towards a point fixed in the car's own frame
// (behind or in front, at a height) and turns to look at the car. No speed dependence.
// It keeps the player's guidance in the screen's free middle (guidance_framing.h).
// The car kit's classes live in Quillmoor::Kit (see orbit_camera.h for why).

#include "camera/guidance_framing.h"
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace Quillmoor::Kit {

class SmoothFollow2 final : public qm::Behaviour {
  QM_COMPONENT(SmoothFollow2)

 public:
  qm::Ref<qm::Transform> target;  // the object tagged "Player", found at start
  float distance = 3.0f;          // metres along the car's forward axis
  float height = 3.0f;            // metres along the car's up axis
  float damping = 5.0f;           // 1/s, position follow rate
  bool smoothRotation = true;
  bool followBehind = true;       // false: sit in front of the car looking back
  float rotationDamping = 10.0f;  // 1/s
  float offset = 0.0f;            // kept for scene data; not used

  void Start() override;
  void LateUpdate() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("target", target);
    v.Field("distance", distance);
    v.Field("height", height);
    v.Field("damping", damping);
    v.Field("smoothRotation", smoothRotation);
    v.Field("followBehind", followBehind);
    v.Field("rotationDamping", rotationDamping);
    v.Field("offset", offset);
  }

 private:
  qm::Quaternion aim_;    // the eased aim at the car, before framing
  bool aimed_ = false;
  GuidanceFraming framing_;
};

}  // namespace Quillmoor::Kit
