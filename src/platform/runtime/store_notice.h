#pragma once
// Puts the store's lines for the player (saving stopped working, the save file vanished under
// the game) on screen as a banner across the top, over everything (a full-screen advert too),
// for kShowSeconds of real time each: a player who never reads the log must still learn that
// progress is not being kept. Add it after the store's flush, so that a notice posted by this
// frame's flush is shown from the next frame on.

#include <string>

#include "platform/core/world.h"
#include "platform/ui/rect.h"

namespace qm {

class StoreNoticeSubsystem final : public Subsystem {
 public:
  static constexpr double kShowSeconds = 8.0;

  void EndFrame() override;
  void Render() override;

  // The line on screen now, empty when none (tests and scripts).
  const std::string& shown() const { return text_; }
  // The banner's screen rectangle (pixels, bottom-left origin); empty when nothing is shown.
  Rect BannerRect() const;

 private:
  std::string text_;
  double until_ = 0;  // real time at which the line goes
};

}  // namespace qm
