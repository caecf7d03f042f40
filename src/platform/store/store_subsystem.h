#pragma once
// Commits the current store's writes at the end of every frame, so a frame's writes reach the
// disk together. Add it to the World after the subsystems whose EndFrame may still write (scene
// loads "at once" destroy objects whose OnDestroy can set keys).

#include "platform/core/world.h"
#include "platform/store/store.h"

namespace qm {

class StoreFlushSubsystem final : public Subsystem {
 public:
  void EndFrame() override { Prefs::Flush(); }
};

}  // namespace qm
