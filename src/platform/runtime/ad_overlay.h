#pragma once
// Draws what the simulated ad network puts on screen — the banner strip and the full-screen
// house advert with its countdown and close button — and takes the player's taps on them.
// It runs in paused frames too (an advert pauses the game), so it reads the pointer itself in
// BeginFrame, after the input subsystem, and draws in Render, after the interface.

#include "platform/core/math.h"
#include "platform/core/world.h"
#include "platform/ui/rect.h"

namespace qm {

class AdOverlaySubsystem final : public Subsystem {
 public:
  void BeginFrame() override;
  void Render() override;

  // Screen rectangles (pixels, bottom-left origin) of what is on screen this frame; empty
  // when not shown. Public for tests and scripted taps.
  Rect BannerRect() const;
  Rect CloseButtonRect() const;
  Rect AdvertRect() const;
};

}  // namespace qm
