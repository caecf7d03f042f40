/*
 * Delivers pointer events to scene-bound entries and code listeners, and answers what lies under a
 * screen point. EventTrigger's handler overrides all go through Raise, which invokes the matching
 * entries first and then passes the event data to the matching listeners. EventSystem's pointer
 * queries find a position in Input and hand it to RaycastTop.
 */
#include "platform/ui/event_system.h"

#include <algorithm>

#include "platform/core/registration.h"
#include "platform/input/input.h"
#include "platform/ui/ui_subsystem.h"

namespace qm {

QM_REGISTER_COMPONENT(EventTrigger);
QM_REGISTER_COMPONENT(EventSystem);

void EventTrigger::AddListener(EventTriggerType type, const void* owner, Listener fn) {
  listeners_.push_back({type, owner, std::move(fn)});
}

void EventTrigger::RemoveListeners(const void* owner) {
  // Removes this owner's listeners for every event type; the owner pointer is only compared, never
  // dereferenced.
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [&](const Entry& e) { return e.owner == owner; }),
                   listeners_.end());
}

void EventTrigger::Raise(EventTriggerType type, const PointerEventData& e) {
  // Index loops: a callback may add entries or listeners (they are seen from the next event).
  const std::size_t entries = triggers.size();
  // The second bound is checked on each pass because a callback may also shrink the list.
  for (std::size_t i = 0; i < entries && i < triggers.size(); ++i)
    if (triggers[i].eventID == type) triggers[i].callback.Invoke();
  const std::size_t count = listeners_.size();
  for (std::size_t i = 0; i < count && i < listeners_.size(); ++i)
    if (listeners_[i].type == type) {
      Listener fn = listeners_[i].fn;  // the listener may remove itself
      fn(e);
    }
}

GameObject* EventSystem::RaycastTop(Vector2 screen) {
  if (UiSubsystem* ui = UiSubsystem::Current()) return ui->RaycastTop(screen);
  // No subsystem in this world: a throwaway one answers (same hit rules).
  UiSubsystem probe;
  return probe.RaycastTop(screen);
}

bool EventSystem::IsPointerOverGameObject() { return IsPointerOverGameObject(kMousePointerId); }

bool EventSystem::IsPointerOverGameObject(int pointerId) {
  if (pointerId == kMousePointerId) {
    const Vector3 m = Input::mousePosition();
    return RaycastTop({m.x, m.y}) != nullptr;
  }
  // A fingerId is not an index into the touches, so the current ones are searched for it.
  for (int i = 0; i < Input::touchCount(); ++i) {
    const Touch t = Input::GetTouch(i);
    if (t.fingerId == pointerId) return RaycastTop(t.position) != nullptr;
  }
  return false;
}

}  // namespace qm
