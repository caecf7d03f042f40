#pragma once
// The component types of this module, registered by name for scene files (see
// platform/core/registration.h). Called once at start-up, before the first scene loads.

namespace Quillmoor {
void RegisterCameraTypes();
}  // namespace Quillmoor
