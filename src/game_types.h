#pragma once
// The one place component types are registered for the game: the engine's, then every game
// module's (see platform/core/registration.h for what a module adds). The game binary, the
// benchmarks, the fuzzers and every game test binary call this same function before anything
// loads a scene; a second call is harmless.

namespace Quillmoor {
void RegisterGameTypes();
}  // namespace Quillmoor
