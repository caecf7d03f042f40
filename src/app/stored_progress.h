#pragma once
// The player's progress as the store keeps it, for the store's good copies: a copy is never
// replaced by a store holding less (a file emptied or swapped under the game).

#include "platform/store/store.h"

namespace Quillmoor {

// { career levels won at least once, cars owned }: neither goes down in play.
qm::Store::ProgressCounts StoredProgress(const qm::Store& store);

}  // namespace Quillmoor
