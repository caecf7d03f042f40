// The World's routine scheduler: starting, stopping and resuming the coroutines behaviours
// host (see routine.h for the waits and their timing).

#include "platform/core/world.h"

#include <algorithm>

#include "platform/core/event.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

namespace qm {

namespace {
// Absorbs rounding where float durations meet summed double frame times (1 microsecond); the
// same margin the frame loop uses.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

// Rethrowing the current exception lets the catch clauses sort it by type. Because the handler
// returns normally, the coroutine goes on to final_suspend and nothing is thrown out of resume()
// into the scheduler loop.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("a routine ended with an exception: ") + e.what());
  } catch (...) {
    Log::Error("a routine ended with an unknown exception");
  }
  done = true;
}

namespace detail {
double WaitNowScaled() { return Time::timeAsDouble(); }
double WaitNowUnscaled() { return Time::realtimeAsDouble(); }
std::uint64_t WaitFrame() { return Time::frameCount(); }
bool RoutineRunning(RoutineHandle h) {
  World* w = World::CurrentOrNull();
  return w && w->IsRoutineRunning(h);
}
}  // namespace detail

RoutineHandle World::StartRoutine(Behaviour* host, std::string name, Routine routine) {
  // The id is used up even if no slot is made; such a handle matches no slot and reads as not
  // running.
  RoutineHandle handle{nextRoutineId_++};
  if (routine.done()) return handle;  // ran to its end inside the call that made it
  // The body has already run to its first wait by now, so a refusal only drops the rest; the
  // routine parameter still owns the frame and destroys it on return.
  if (!host || !host->go_ || !host->go_->activeInHierarchy_) {
    Log::Warning("routine '" + name + "' not started: its object '" + (host ? host->name() : std::string("?")) +
                 "' is inactive");
    return handle;
  }
  RoutineSlot slot;
  // Ownership must move to the slot here, or the parameter's destructor would destroy the frame
  // the slot is to resume.
  slot.h = routine.Release();
  slot.host = host;
  slot.name = std::move(name);
  slot.id = handle.id;
  routines_.push_back(std::move(slot));
  return handle;
}

void World::StopRoutine(RoutineHandle h) {
  for (auto& r : routines_)
    if (r.id == h.id && r.h && !r.stopped) {
      r.stopped = true;
      // A coroutine may only be destroyed while suspended. One that stops itself is just marked,
      // and ResumeRoutines destroys it once resume() returns.
      if (!r.running) {
        r.h.destroy();
        r.h = nullptr;
        // The slot stays in the vector, since callers such as StopRoutines are still iterating
        // over it.
        needsCompact_ = true;
      }
    }
}

void World::StopRoutines(const Behaviour* host, std::string_view name) {
  for (auto& r : routines_)
    if (r.host == host && r.name == name && r.h && !r.stopped) StopRoutine(RoutineHandle{r.id});
}

void World::StopAllRoutines(const Behaviour* host) {
  for (auto& r : routines_)
    if (r.host == host && r.h && !r.stopped) StopRoutine(RoutineHandle{r.id});
}

void World::StopRoutinesOfObject(GameObject* go) {
  for (auto& r : routines_)
    if (r.h && !r.stopped && r.host->go_ == go) StopRoutine(RoutineHandle{r.id});
}

bool World::IsRoutineRunning(RoutineHandle h) const {
  for (const auto& r : routines_)
    if (r.id == h.id) return r.h && !r.stopped;
  return false;
}

bool World::IsRoutineRunning(const Behaviour* host, std::string_view name) const {
  for (const auto& r : routines_)
    if (r.host == host && r.name == name && r.h && !r.stopped) return true;
  return false;
}

std::size_t World::routineCount() const {
  std::size_t n = 0;
  for (const auto& r : routines_)
    if (r.h && !r.stopped) ++n;
  return n;
}

bool World::WaitOver(const WaitState& w, bool endOfFrame) const {
  using K = WaitState::Kind;
  if (w.kind == K::EndOfFrame) return endOfFrame;
  // A wait begun in frame 7 is first tested in frame 8, whatever its kind or duration.
  if (endOfFrame || Time::frameCount() <= w.frame) return false;
  switch (w.kind) {
    // For a 0.5 s wait begun at 10.0, a clock of 10.4999995 counts as over: 0.4999995 + 0.000001
    // >= 0.5.
    case K::Seconds: return Time::timeAsDouble() - w.start + kTimeEpsilon >= w.duration;
    case K::Realtime: return Time::realtimeAsDouble() - w.start + kTimeEpsilon >= w.duration;
    case K::Until: return !w.until || w.until();
    default: return true;
  }
}

void World::ResumeRoutines(bool endOfFrame) {
  // Routines started during this pass are appended and wait for their own frame rules.
  for (std::size_t i = 0, n = routines_.size(); i < n; ++i) {
    if (!routines_[i].h || routines_[i].stopped) continue;
    if (!WaitOver(routines_[i].h.promise().wait, endOfFrame)) continue;
    // The handle is copied because the body may start routines, and a reallocation would
    // invalidate a slot reference held across resume().
    Routine::Handle h = routines_[i].h;
    routines_[i].running = true;
    h.resume();
    RoutineSlot& slot = routines_[i];  // the vector may have grown
    slot.running = false;
    // Covers both a body that ended and one stopped while running; final_suspend keeps the frame
    // alive, so it must be destroyed here.
    if (h.promise().done || slot.stopped) {
      h.destroy();
      slot.h = nullptr;
      slot.stopped = true;
      needsCompact_ = true;
    }
  }
}

}  // namespace qm
