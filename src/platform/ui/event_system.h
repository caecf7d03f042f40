#pragma once
// Pointer events of the interface.
//
// The pointer (mouse button 0, each touch, or a scripted pointer) is hit-tested against the
// raycast-target graphics (see ui_subsystem.h). An event goes to the first object, from the
// hit object up through its parents, that has an enabled component handling it; every such
// component on that object receives it.
//  - down: to the handler above the hit object when the pointer goes down;
//  - drag: each frame the pointer moves while held, to the drag handler found at the press;
//  - up: when the pointer goes up, to the object that took the down, wherever the pointer is;
//  - click: after the up, to the click handler found at the press, if the object under the
//    released pointer leads to that same handler;
//  - enter / exit: when the object under the pointer changes.

#include <functional>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace qm {

class GameObject;

struct PointerEventData {
  int pointerId = -1;         // -1 the mouse, fingerIds for touches, -2 scripted
  Vector2 position;           // screen pixels, bottom-left origin
  Vector2 delta;              // since the previous event of this pointer
  Vector2 pressPosition;      // where it went down
  Ref<GameObject> pointerPress;        // object that took the down (null: none)
  Ref<GameObject> pointerCurrentRaycast;  // object hit now (null: none)
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEventData& e) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEventData& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(const PointerEventData& e) = 0;
};
class IPointerEnterHandler {
 public:
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(const PointerEventData& e) = 0;
};
class IPointerExitHandler {
 public:
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(const PointerEventData& e) = 0;
};

enum class EventTriggerType : int { PointerEnter = 0, PointerExit = 1, PointerDown = 2, PointerUp = 3, PointerClick = 4, Drag = 5 };
QM_ENUM_NAMES(EventTriggerType, EventTriggerType::PointerEnter, EventTriggerType::PointerExit, EventTriggerType::PointerDown, EventTriggerType::PointerUp, EventTriggerType::PointerClick, EventTriggerType::Drag)

struct EventTriggerEntry {
  EventTriggerType eventID = EventTriggerType::PointerDown;
  SceneEvent callback;
  template <class V>
  void Reflect(V& v) {
    v.Field("eventID", eventID);
    v.Field("callback", callback);
  }
};

// Pointer events as scene-bound calls (the entries) and as listeners added from code, which
// also receive the event data (position).
class EventTrigger final : public Behaviour,
                           public IPointerDownHandler,
                           public IPointerUpHandler,
                           public IPointerClickHandler,
                           public IDragHandler,
                           public IPointerEnterHandler,
                           public IPointerExitHandler {
  QM_COMPONENT(EventTrigger)

 public:
  std::vector<EventTriggerEntry> triggers;

  using Listener = std::function<void(const PointerEventData&)>;
  void AddListener(EventTriggerType type, const void* owner, Listener fn);
  void RemoveListeners(const void* owner);
  std::size_t listenerCount() const { return listeners_.size(); }

  void OnPointerDown(const PointerEventData& e) override { Raise(EventTriggerType::PointerDown, e); }
  void OnPointerUp(const PointerEventData& e) override { Raise(EventTriggerType::PointerUp, e); }
  void OnPointerClick(const PointerEventData& e) override { Raise(EventTriggerType::PointerClick, e); }
  void OnDrag(const PointerEventData& e) override { Raise(EventTriggerType::Drag, e); }
  void OnPointerEnter(const PointerEventData& e) override { Raise(EventTriggerType::PointerEnter, e); }
  void OnPointerExit(const PointerEventData& e) override { Raise(EventTriggerType::PointerExit, e); }

  template <class V>
  void Reflect(V& v) {
    v.Field("triggers", triggers);
  }

 private:
  struct Entry {
    EventTriggerType type;
    const void* owner;
    Listener fn;
  };
  void Raise(EventTriggerType type, const PointerEventData& e);
  std::vector<Entry> listeners_;
};

// Queries about the pointer and the interface. A scene may carry an EventSystem object (it
// has no fields); the queries work without one.
class EventSystem final : public Component {
  QM_COMPONENT(EventSystem)

 public:
  // The mouse pointer is over a raycast target.
  static bool IsPointerOverGameObject();
  // The touch with this fingerId (or, for -1, the mouse pointer) is over a raycast target;
  // false for a finger that is not down.
  static bool IsPointerOverGameObject(int pointerId);
  // The topmost raycast target at a screen point, or null.
  static GameObject* RaycastTop(Vector2 screen);

  template <class V>
  void Reflect(V&) {}
};

}  // namespace qm
