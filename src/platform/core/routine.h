#pragma once
// Timed routines: C++20 coroutines hosted by a Behaviour.
//
//   Routine Blink() {
//     for (;;) { lamp->enabled = !lamp->enabled; co_await Wait::Seconds(0.5f); }
//   }
//   StartRoutine("Blink", Blink());
//
// A routine runs at once, in the call that creates it, up to its first wait. The host's World
// then resumes it in the frame its wait is over (after Update, before LateUpdate; end-of-frame
// waits after drawing). It ends when its body returns, when it is stopped (by handle or by
// name), when its host is destroyed, or when its host's object is deactivated; disabling the
// host component does not stop it.
//
// Wait::Seconds(s)   scaled time; resumes in the first frame in which s seconds of scaled time
//                    have passed since the wait began (never in the same frame; 0 = next frame).
// Wait::Realtime(s)  the same on unscaled time (goes on while the time scale is 0).
// Wait::NextFrame()  the next frame, after Update.
// Wait::EndOfFrame() after the current frame is drawn.
// Wait::Until(pred)  checked once a frame, after Update, from the next frame on.
// Wait::For(handle)  until another routine has ended.

#include "platform/core/compat.h"
#include <cstdint>
#include <exception>
#include <functional>

namespace qm {

struct WaitState {
  enum class Kind { None, Seconds, Realtime, NextFrame, EndOfFrame, Until };
  Kind kind = Kind::None;
  double start = 0;     // time (scaled or unscaled) when the wait began
  double duration = 0;  // seconds
  std::uint64_t frame = 0;
  std::function<bool()> until;
};

class Routine {
 public:
  struct promise_type {
    WaitState wait;
    bool done = false;
    Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_never initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept {
      done = true;
      return {};
    }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = o.h_;
      o.h_ = nullptr;
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool done() const { return !h_ || h_.promise().done; }
  // Hands the coroutine over (to the World's scheduler).
  Handle Release() {
    Handle h = h_;
    h_ = nullptr;
    return h;
  }

 private:
  void Reset() {
    if (h_) h_.destroy();
    h_ = nullptr;
  }
  Handle h_{};
};

// Identifies a started routine; stays valid (reads as not running) after it ends.
struct RoutineHandle {
  std::uint32_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

namespace detail {
// Snapshot of the time values a wait records when it begins.
double WaitNowScaled();
double WaitNowUnscaled();
std::uint64_t WaitFrame();
bool RoutineRunning(RoutineHandle h);

struct WaitAwaiter {
  WaitState state;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) {
    state.frame = WaitFrame();
    if (state.kind == WaitState::Kind::Seconds) state.start = WaitNowScaled();
    if (state.kind == WaitState::Kind::Realtime) state.start = WaitNowUnscaled();
    h.promise().wait = std::move(state);
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

namespace Wait {
inline detail::WaitAwaiter Seconds(float s) {
  detail::WaitAwaiter a;
  a.state.kind = WaitState::Kind::Seconds;
  a.state.duration = s;
  return a;
}
inline detail::WaitAwaiter Realtime(float s) {
  detail::WaitAwaiter a;
  a.state.kind = WaitState::Kind::Realtime;
  a.state.duration = s;
  return a;
}
inline detail::WaitAwaiter NextFrame() {
  detail::WaitAwaiter a;
  a.state.kind = WaitState::Kind::NextFrame;
  return a;
}
inline detail::WaitAwaiter EndOfFrame() {
  detail::WaitAwaiter a;
  a.state.kind = WaitState::Kind::EndOfFrame;
  return a;
}
inline detail::WaitAwaiter Until(std::function<bool()> pred) {
  detail::WaitAwaiter a;
  a.state.kind = WaitState::Kind::Until;
  a.state.until = std::move(pred);
  return a;
}
inline detail::WaitAwaiter For(RoutineHandle other) {
  return Until([other] { return !detail::RoutineRunning(other); });
}
}  // namespace Wait

}  // namespace qm
