#pragma once
// A whole-second countdown on real time (Wait::Realtime: it goes on while the time scale is 0
// and while an advert pauses the game; a tick that fell due during the pause comes in the first
// frame after it), run as a routine of a host behaviour, so it ends with the host's object.
//
// StartCountdown(host, 3, tick, done): tick(2), tick(1), tick(0) one real second apart, then
// done() right after the tick with 0, in the same frame. The starting value is never ticked.
// With 0 or fewer seconds, done() runs at once, before StartCountdown returns.
// Countdowns started one after the other run side by side; the timer does not stop them.

#include <functional>

#include "platform/core/component.h"

namespace Quillmoor::Ads {

class CountdownTimer {
 public:
  CountdownTimer() = default;

  void StartCountdown(qm::Behaviour* host, int seconds, std::function<void(int)> onTick = nullptr,
                      std::function<void()> onFinished = nullptr) const;

 private:
  // One tick of real time; every countdown of this timer waits this long between ticks.
  float tickSeconds_ = 1.0f;
};

}  // namespace Quillmoor::Ads
