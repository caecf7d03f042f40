#pragma once
// Coins, pick-ups, checkpoints, small displays and the tow hitch (see
// platform/core/registration.h). Called once at start-up with the other modules' lists.

namespace Quillmoor {
void RegisterLevelExtraTypes();
}  // namespace Quillmoor
