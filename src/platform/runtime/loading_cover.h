#pragma once
// The loading cover: while the World is held (a scene waking in slices), the half-built scene
// is not drawn; this draws the transition's dark
// fill over the whole screen with a loading bar that follows the waking and a light that
// keeps running along it, so the screen never looks frozen. Headless it only counts.

#include <cstdint>

#include "platform/core/world.h"

namespace qm {

class LoadingCoverSubsystem final : public Subsystem {
 public:
  void Render() override;
  // Frames the cover was drawn in (tests, and runs that report what the player saw).
  std::uint64_t framesCovered() const { return framesCovered_; }

 private:
  std::uint64_t framesCovered_ = 0;
};

}  // namespace qm
