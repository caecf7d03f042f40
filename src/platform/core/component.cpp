#include "platform/core/component.h"

#include "platform/core/gameobject.h"
#include "platform/core/world.h"

namespace qm {

Component::~Component() = default;

Transform* Component::transform() const { return go_ ? go_->transform() : nullptr; }
const std::string& Component::name() const {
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
  if (World* w = World::CurrentOrNull(); w && go_) w->OnEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && go_ && go_->activeInHierarchy(); }

Behaviour::~Behaviour() {
  if (World* w = World::CurrentOrNull()) w->StopAllRoutines(this);
}

RoutineHandle Behaviour::StartRoutine(Routine routine) { return World::Current().StartRoutine(this, {}, std::move(routine)); }
RoutineHandle Behaviour::StartRoutine(std::string name, Routine routine) {
  return World::Current().StartRoutine(this, std::move(name), std::move(routine));
}
void Behaviour::StopRoutine(RoutineHandle h) { World::Current().StopRoutine(h); }
void Behaviour::StopRoutine(std::string_view name) { World::Current().StopRoutines(this, name); }
void Behaviour::StopAllRoutines() { World::Current().StopAllRoutines(this); }
bool Behaviour::IsRoutineRunning(RoutineHandle h) const { return World::Current().IsRoutineRunning(h); }
bool Behaviour::IsRoutineRunning(std::string_view name) const { return World::Current().IsRoutineRunning(this, name); }

namespace {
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
