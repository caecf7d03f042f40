#pragma once
// The driving scene's speed readout.

#include <string>

#include "platform/core/validation.h"
#include "platform/core/world.h"
#include "platform/ui/graphic.h"
#include "vehicle/vehicle_controller.h"

// The speed readout: the car's speed in mph, rounded (halves to even), through a format with
// one placeholder ("{0} mph").
class SpeedStats final : public qm::Behaviour {
  QM_COMPONENT(SpeedStats)

 public:
  std::string _speedTemplate = "{0}";
  qm::Ref<qm::Text> _speedText;
  qm::Ref<Quillmoor::VehicleController2017> _vehicle;  // the first car, looked up until found

  void Start() override;
  void Update() override;
  void ShowSpeed();
  void Validate(qm::ContentProblems& p) const override { p.Require("_speedText", _speedText); }

  template <class V>
  void Reflect(V& v) {
    v.Field("_speedTemplate", _speedTemplate);
    v.Field("_speedText", _speedText);
  }

 private:
  void FindVehicle();
};
