/*
 * Writes the car's speed into a text every frame, searching for a car again while none is held.
 */
#include "level/speed_stats.h"

#include <cmath>

#include "game/text_format.h"
#include "platform/core/registration.h"

QM_REGISTER_COMPONENT(SpeedStats);

// ---- SpeedStats --------------------------------------------------------------------------------

void SpeedStats::FindVehicle() { _vehicle = qm::FindObjectOfType<Quillmoor::VehicleController2017>(); }

void SpeedStats::Start() { FindVehicle(); }

void SpeedStats::Update() {
  if (!_vehicle) FindVehicle();
  ShowSpeed();
}

void SpeedStats::ShowSpeed() {
  const Quillmoor::VehicleController2017* car = _vehicle.get();
  // With no car, the text keeps what it last showed.
  if (!car || !_speedText) return;
  // The sign is dropped before rounding: -12.5 gives 12, 13.5 gives 14.
  const int mph = static_cast<int>(std::nearbyint(std::fabs(car->currentSpeed)));  // halves to even
  _speedText->text = Quillmoor::FormatComposite(_speedTemplate, mph);
}
