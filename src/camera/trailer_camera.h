#pragma once
// A zone around the trailer: while the player's car is inside, a dedicated camera shows the
// coupling, camera cycling is locked and the checkpoints to the trailer appear (the help arrow
// goes for good). Leaving the zone always returns to camera 0 and unlocks cycling.

#include "camera/camera_manager.h"
#include "platform/core/component.h"
#include "platform/core/gameobject.h"
#include "platform/core/validation.h"
#include "platform/physics/physics.h"

namespace Quillmoor::Kit {

class TrailerCamera final : public qm::Behaviour {
  QM_COMPONENT(TrailerCamera)

 public:
  // The manager is the scene's, found at start.
  void Validate(qm::ContentProblems& p) const override {
    p.Require("helpArrow", helpArrow);
    p.Require("checkPoints", checkPoints);
  }
  qm::Ref<CameraManager> manager;       // the scene's, found at start
  int cameraIndex = 1;                  // the manager's camera shown inside the zone
  qm::Ref<qm::GameObject> helpArrow;
  qm::Ref<qm::GameObject> checkPoints;  // hidden until the car first enters

  void Start() override;
  void OnTriggerEnter(qm::Collider* other) override;
  void OnTriggerExit(qm::Collider* other) override;

  template <class V>
  void Reflect(V& v) {
    v.Field("manager", manager);
    v.Field("cameraIndex", cameraIndex);
    v.Field("helpArrow", helpArrow);
    v.Field("checkPoints", checkPoints);
  }

 private:
  // The car's colliders enter and leave one by one: the zone counts them.
  int inside_ = 0;
};

}  // namespace Quillmoor::Kit
