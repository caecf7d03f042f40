#pragma once
// The sound-caption hub: whoever plays a cue a player must notice (the touch alarm, a hit, a
// coin, the win and loss tunes) also names it here; the caption display (when the player has
// captions on) shows the name for a few seconds. Raising it without a display costs nothing.

#include <string>

#include "platform/core/event.h"

class CaptionEvents {
 public:
  static inline qm::Event<const std::string&> OnCaption;

  static void Send(const std::string& caption) { OnCaption.Invoke(caption); }
  static void Reset() { OnCaption.Clear(); }
};
