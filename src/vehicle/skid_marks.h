#pragma once
// Skid marks: one component per wheel, on the wheel collider's object, lays a trail while the
// tyre slides sideways. A skid starts above onSlip and ends at or below offSlip (hysteresis).
//
// Marks come from a fixed budget per wheel: each skid takes a fresh trail until maxMarks exist,
// then reuses the oldest one (cleared and moved to the wheel). So an hour of hand-brake turns
// holds as many objects as a minute, and the steady frame allocates nothing.

#include <cstddef>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/validation.h"
#include "platform/physics/physics.h"

namespace Quillmoor {

class SkidMarks final : public qm::Behaviour {
  QM_COMPONENT(SkidMarks)

 public:
  void Validate(qm::ContentProblems& p) const override {
    p.Require("CorrespondingCollider", CorrespondingCollider);
    p.Require("skidMarkTemplate", skidMarkTemplate);
    p.Require("skidSound", skidSound);
  }
  // Trails (and road effects) one wheel keeps at once.
  static constexpr int kDefaultMaxMarks = 8;

  qm::Ref<qm::WheelCollider> CorrespondingCollider;
  qm::Ref<qm::GameObject> skidMarkTemplate;  // trail object spawned for each skid
  float onSlip = 0.07f;
  float offSlip = 0.01f;
  qm::Ref<qm::AudioSource> skidSound;
  bool debug = false;                        // logs the slip every frame
  bool skiding = false;
  qm::Ref<qm::GameObject> skid;              // the current trail
  qm::Ref<qm::GameObject> road;              // the current road effect
  qm::Ref<qm::GameObject> roadFX;            // optional, spawned on ground tagged "Road"
  int maxMarks = kDefaultMaxMarks;           // at least 1

  // Reads the wheel's ground contact (none: slip 0) and applies the skid rule to it.
  void Update() override;
  // The skid rule for one frame's sideways slip on the given ground (null: none).
  void ApplySlip(float slip, qm::Collider* ground);

  // Trails made so far (at most maxMarks).
  std::size_t markCount() const { return marks_.items.size(); }

  template <class V>
  void Reflect(V& v) {
    v.Field("CorrespondingCollider", CorrespondingCollider);
    v.Field("skidMarkTemplate", skidMarkTemplate);
    v.Field("onSlip", onSlip);
    v.Field("offSlip", offSlip);
    v.Field("skidSound", skidSound);
    v.Field("debug", debug);
    v.Field("skiding", skiding);
    v.Field("skid", skid);
    v.Field("road", road);
    v.Field("roadFX", roadFX);
    v.Field("maxMarks", maxMarks);
  }

 private:
  // Copies of one template, made until the budget is reached, then reused oldest first.
  struct Pool {
    std::vector<qm::Ref<qm::GameObject>> items;
    std::size_t next = 0;  // the oldest, once the pool is full
    qm::GameObject* Take(const qm::GameObject* tmpl, qm::Transform* at, std::size_t budget);
  };
  Pool marks_, effects_;
};

}  // namespace Quillmoor
