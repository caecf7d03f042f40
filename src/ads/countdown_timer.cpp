#include "ads/countdown_timer.h"

#include <utility>

#include "platform/core/routine.h"

namespace Quillmoor::Ads {
namespace {

// Parameters are taken by value: the coroutine frame owns them for the countdown's life.
qm::Routine Countdown(int seconds, float tick, std::function<void(int)> onTick, std::function<void()> onFinished) {
  int remaining = seconds;
  while (remaining > 0) {
    co_await qm::Wait::Realtime(tick);
    --remaining;
    if (onTick) onTick(remaining);
  }
  if (onFinished) onFinished();
}

}  // namespace

void CountdownTimer::StartCountdown(qm::Behaviour* host, int seconds, std::function<void(int)> onTick,
                                    std::function<void()> onFinished) const {
  host->StartRoutine(Countdown(seconds, tickSeconds_, std::move(onTick), std::move(onFinished)));
}

}  // namespace Quillmoor::Ads
