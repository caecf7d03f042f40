#pragma once
// The component types of the game core, registered by name for scene files (see
// platform/core/registration.h). Called once at start-up, before the first scene loads.

namespace Quillmoor {
void RegisterGameCoreTypes();
}  // namespace Quillmoor
