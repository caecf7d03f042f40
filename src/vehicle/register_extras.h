#pragma once
// The trailer and the walking figure's controls (see platform/core/registration.h).

namespace Quillmoor {
void RegisterVehicleExtraTypes();
}  // namespace Quillmoor
