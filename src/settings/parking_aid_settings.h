#pragma once
// The parking-aid rows of the settings panel: two switches stored like the panel's others
// (3 on, 0 off) under "ParkingSensors" and "RearViewCamera". The car reads them when a
// drive starts.

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/validation.h"

namespace qm {
class Toggle;
}

namespace Quillmoor {

class ParkingAidSettings final : public qm::Behaviour {
  QM_COMPONENT(ParkingAidSettings)

 public:
  void Validate(qm::ContentProblems& p) const override {
    p.Require("sensorsToggle", sensorsToggle);
    p.Require("rearViewToggle", rearViewToggle);
  }
  qm::Ref<qm::Toggle> sensorsToggle;
  qm::Ref<qm::Toggle> rearViewToggle;

  void Set_ParkingSensors();
  void Set_RearViewCamera();
  void Start() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("sensorsToggle", sensorsToggle);
    v.Field("rearViewToggle", rearViewToggle);
    v.Method("Set_ParkingSensors", &ParkingAidSettings::Set_ParkingSensors);
    v.Method("Set_RearViewCamera", &ParkingAidSettings::Set_RearViewCamera);
  }
};

}  // namespace Quillmoor
