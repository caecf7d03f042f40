/*
 * Forwards a component's queries to its GameObject, and its enable changes and routine calls to
 * the World. Without an object, queries yield null, an empty string or false. Routine calls abort
 * without a World; the destructor skips its clean-up instead.
 */
#include "platform/core/component.h"

#include "platform/core/gameobject.h"
#include "platform/core/world.h"

namespace qm {

Component::~Component() = default;

Transform* Component::transform() const { return go_ ? go_->transform() : nullptr; }
const std::string& Component::name() const {
  // Static, so the returned reference outlives the call.
  static const std::string none;
  return go_ ? go_->name() : none;
}
const std::string& Component::tag() const {
  static const std::string none;
  return go_ ? go_->tag() : none;
}
bool Component::CompareTag(std::string_view tag) const { return go_ && go_->CompareTag(tag); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // The flag is stored first, so isActiveAndEnabled() already gives the new state during this
  // call.
  if (World* w = world(); w && go_) w->OnEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && go_ && go_->activeInHierarchy(); }

Behaviour::~Behaviour() {
  if (World* w = world()) w->StopAllRoutines(this);
}

// Routines run on the host's own World (the one it was made in).
World& Behaviour::HostWorld() const {
  // The literal is always true and only adds its text to the logged condition.
  QM_CHECK_FATAL(world() != nullptr && "a routine's host belongs to no World");
  return *world();
}
RoutineHandle Behaviour::StartRoutine(Routine routine) { return HostWorld().StartRoutine(this, {}, std::move(routine)); }
RoutineHandle Behaviour::StartRoutine(std::string name, Routine routine) {
  return HostWorld().StartRoutine(this, std::move(name), std::move(routine));
}
// Only the handle is passed on, not this host as the name overload does.
void Behaviour::StopRoutine(RoutineHandle h) { HostWorld().StopRoutine(h); }
void Behaviour::StopRoutine(std::string_view name) { HostWorld().StopRoutines(this, name); }
void Behaviour::StopAllRoutines() { HostWorld().StopAllRoutines(this); }
bool Behaviour::IsRoutineRunning(RoutineHandle h) const { return HostWorld().IsRoutineRunning(h); }
bool Behaviour::IsRoutineRunning(std::string_view name) const { return HostWorld().IsRoutineRunning(this, name); }

namespace {
// Parameters are by value so the coroutine keeps its own copies across waits. Delay 2 and repeat
// 0.5 call fn at about 2, 2.5 and 3 s, until stopped.
Routine Repeat(std::function<void()> fn, float delay, float repeat) {
  co_await Wait::Seconds(delay);
  fn();
  if (repeat <= 0.0f) co_return;
  for (;;) {
    co_await Wait::Seconds(repeat);
    fn();
  }
}
}  // namespace

RoutineHandle Behaviour::InvokeRepeating(std::string name, std::function<void()> fn, float delay, float repeat) {
  return StartRoutine(std::move(name), Repeat(std::move(fn), delay, repeat));
}

}  // namespace qm
