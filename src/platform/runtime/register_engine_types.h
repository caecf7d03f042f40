#pragma once
// Registers the component types and asset loaders of every engine module (core, physics,
// render, ui, audio, anim). Called once at start-up, before the game's own modules register
// (see platform/core/registration.h); a second call is harmless.

namespace qm {
void RegisterEngineTypes();
}  // namespace qm
