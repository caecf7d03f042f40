#pragma once
// The one place the game registers its component types: the engine's, then every game
// module's (see platform/core/registration.h for what a module adds). Returns false, after
// naming them in the log, when a linked component type is listed in no module's function.

namespace Quillmoor {
bool RegisterGameTypes();
}  // namespace Quillmoor
