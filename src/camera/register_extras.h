#pragma once
// The trailer's camera zone (see platform/core/registration.h).

namespace Quillmoor {
void RegisterCameraExtraTypes();
}  // namespace Quillmoor
