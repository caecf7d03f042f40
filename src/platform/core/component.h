#pragma once
// Components and their lifecycle.
//
// The World calls a component's hooks in this contract (pinned by tests):
// - Awake: once, when the component exists on an object that is active in the hierarchy (at
//   once for AddComponent on an active object; when the object is first activated otherwise;
//   for a scene or an Instantiate, after the whole batch is built, in scene order).
// - OnEnable: right after Awake and every time the component becomes enabled and active.
// - Start: once, before the component's first Update, in the frame phase "Start" (a component
//   created during a frame's Update gets Start in the next frame). No FixedUpdate before Start.
// - FixedUpdate: every fixed step (0.02 s of scaled time), before the physics step.
// - Update, LateUpdate: once a frame, for enabled components on active objects.
// - OnDisable: when disabled or its object deactivated (at once), and before OnDestroy.
// - OnDestroy: when it (or its object) is destroyed at the end of the frame, if Awake ran.
// Inactive objects' components get no calls. Components are owned by their GameObject.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"

namespace qm {

class GameObject;
class Transform;
class Collider;    // physics module
class ContentProblems;
struct Collision;  // physics module

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  virtual const TypeInfo& GetType() const = 0;

  GameObject* gameObject() const { return go_; }
  Transform* transform() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

  // Lifecycle hooks; see the contract above.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Immediate-mode interface, once a frame after the retained interface is drawn.
  virtual void OnGUI() {}
  // The application lost (true) or regained (false) the foreground, e.g. a full-screen advert.
  virtual void OnApplicationPause(bool /*paused*/) {}
  // What the scene must give this component (see validation.h); checked when a scene
  // activates and by the level checker, never in play.
  virtual void Validate(ContentProblems& /*problems*/) const {}
  // A serialised field of this live component was written by name (an animation curve), not
  // through the component's own setters: components that keep state derived from their fields
  // take the new values here.
  virtual void OnFieldsWritten() {}
  // Physics callbacks after each fixed step; see the physics module.
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionStay(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(Collider*) {}
  virtual void OnTriggerStay(Collider*) {}
  virtual void OnTriggerExit(Collider*) {}

  bool awoken() const { return awoken_; }
  bool started() const { return started_; }

 private:
  friend class World;
  friend class GameObject;
  // Small members first, so they share Object's tail padding: a frame's hook pass walks
  // every component, and the size decides how many share a cache line.
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
  int dispatchIndex_ = -1;     // slot in the World's list of all components
  int hookIndex_[kHookCount] = {-1, -1, -1, -1};  // slots in the World's per-hook lists
  GameObject* go_ = nullptr;
};

// A component that hosts timed routines.
class Behaviour : public Component {
 public:
  ~Behaviour() override;

  // Registers a routine already running (it ran up to its first wait while being created).
  RoutineHandle StartRoutine(Routine routine);
  // The same under a name, so StopRoutine(name) can end it.
  RoutineHandle StartRoutine(std::string name, Routine routine);
  void StopRoutine(RoutineHandle h);
  // Stops every routine of this behaviour started under the name.
  void StopRoutine(std::string_view name);
  void StopAllRoutines();
  bool IsRoutineRunning(RoutineHandle h) const;
  bool IsRoutineRunning(std::string_view name) const;

  // Calls fn after `delay` seconds of scaled time, then every `repeat` seconds when repeat > 0;
  // runs on this object and stops with it (a named routine, so StopRoutine(name) cancels it).
  RoutineHandle InvokeRepeating(std::string name, std::function<void()> fn, float delay, float repeat);
  RoutineHandle Invoke(std::string name, std::function<void()> fn, float delay) {
    return InvokeRepeating(std::move(name), std::move(fn), delay, 0.0f);
  }

 private:
  World& HostWorld() const;
};

}  // namespace qm
