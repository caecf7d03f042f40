#pragma once
// The World owns every object and runs the frame.
//
// One Tick (a frame):
//  1. Subsystem::BeginFrame   platform events, input, the ad network's due events
//  2. Subsystem::PreUpdate    scene activation of a ready asynchronous load
//  3. fixed steps             0.02 s of scaled time each, accumulated: FixedUpdate on started
//                             components, then Subsystem::FixedStep (physics step, callbacks)
//  4. Start for components not yet started, Update, routines due, LateUpdate,
//     then Subsystem::LateFrame (interpolation, audio listener)
//  5. Subsystem::Render (cameras, retained interface), OnGUI on components, Subsystem::Present
//  6. end-of-frame routines, delayed and deferred destruction, Subsystem::EndFrame (scene
//     loads "at once", store flush), retired event lists freed
// There is one current World at a time (the engine's Application owns it; tests make their
// own); GameObject::Create, Find and Destroy act on it.

#include "platform/core/compat.h"
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/gameobject.h"
#include "platform/core/routine.h"
#include "platform/core/time.h"

namespace qm {

struct Scene {
  std::uint32_t id = 0;
  std::string name;
  bool isTemplateStore = false;  // prefabs: objects that never live
  bool isPersistent = false;     // survives scene loads
};

class Subsystem {
 public:
  virtual ~Subsystem() = default;
  virtual void BeginFrame() {}
  virtual void PreUpdate() {}
  // dt: the fixed step in seconds.
  virtual void FixedStep(float /*dt*/) {}
  virtual void LateFrame() {}
  virtual void Render() {}
  virtual void Present() {}
  virtual void EndFrame() {}
  // An object or component is about to be destroyed (after its OnDestroy).
  virtual void OnDestroying(Object* /*obj*/) {}
};

namespace detail {
struct WorldLocalBase {
  virtual ~WorldLocalBase() = default;
};
template <class T>
struct WorldLocal final : WorldLocalBase {
  T value;
};
std::size_t NextWorldLocalId();
template <class T>
std::size_t WorldLocalId() {
  static const std::size_t id = NextWorldLocalId();
  return id;
}
}  // namespace detail

// A World owns its objects, their handle table, its subsystems and the engine modules' tables
// (live lists of renderers, widgets, canvases, sounds; input state; the time of its frames and
// its random sequence). Several Worlds may be alive at once; one is current: World::Current()
// answers it, new objects join it, and the static engine calls (Time, Random, Input, the live
// lists) read it. A World is current while it runs a frame, makes an object or is torn down;
// code that works on another World's objects between frames makes it current with a
// World::Scope.
class World {
 public:
  // The clock defaults to a ManualClock; the World becomes the current one.
  explicit World(std::unique_ptr<Clock> clock = nullptr);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static World& Current();
  static World* CurrentOrNull();

  // Makes `w` the current World until the scope ends, then the one before again.
  class Scope {
   public:
    explicit Scope(World& w);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    World* previous_;
  };
  // Makes this World the current one (saving the time and random state of the one before).
  void MakeCurrent();

  // Per-World state of an engine module, made on first use and destroyed with the World
  // (after its objects and subsystems).
  template <class T>
  T& Local() {
    const std::size_t id = detail::WorldLocalId<T>();
    if (id >= locals_.size()) locals_.resize(id + 1);
    auto& slot = locals_[id];
    if (!slot) slot = std::make_unique<detail::WorldLocal<T>>();
    return static_cast<detail::WorldLocal<T>*>(slot.get())->value;
  }

  // One frame at the clock's current time.
  void Tick();
  // Manual clock only: advance by dt seconds, then Tick.
  void Step(double dt);
  // The next frame's fixed steps start on a step boundary: the time carried over from earlier
  // frames is dropped (a new scene starts in step with its first frame, whatever ran before).
  void ResetFixedPhase();
  // Run frames of dt until `seconds` of clock time have passed.
  void RunFor(double seconds, double dt = 0.02);
  Clock& clock() { return *clock_; }
  // Swaps the clock before the first frame (the runtime picks real or manual time).
  void SetClock(std::unique_ptr<Clock> clock);
  ManualClock* manualClock() { return dynamic_cast<ManualClock*>(clock_.get()); }

  // Game time handed to a source for a while (the viewer of a recording steps its recorded
  // frame lengths): while one is pushed, the application asks it for each frame's `seconds`
  // of game time (0: a frame in which none passes) and, in a window, the `wallSeconds` it is
  // shown for, and steps a manual clock of its own by them. Popped, the clock the run had
  // comes back, its next frame as long as real time says. The run's real time goes on across
  // both. Sources nest; popping with none pushed does nothing.
  // `draw` false: the frame runs unseen (nothing drawn, no interface pass) and the
  // application runs further such frames at once, as many as fit in a shown frame's time, so a
  // source can skip ahead at the speed of a headless run.
  struct FrameStep {
    double seconds = 0.02;
    double wallSeconds = 0.02;
    bool draw = true;
  };
  void PushFrameSource(std::function<FrameStep()> source);
  void PopFrameSource();
  const std::function<FrameStep()>* frameSource() const {
    return frameSources_.empty() ? nullptr : &frameSources_.back().source;
  }
  // Off: frames skip drawing, presenting and OnGUI (everything else runs as ever).
  void SetDrawing(bool on) { drawing_ = on; }
  bool drawing() const { return drawing_; }

  // One subsystem per type: adding a second of a type is refused (the first stays).
  template <class T>
  T* AddSubsystem(std::unique_ptr<T> s) {
    QM_CHECK_OR_RETURN(s != nullptr, nullptr);
    QM_CHECK_OR_RETURN(GetSubsystem<T>() == nullptr && "a subsystem of this type is already installed",
                       GetSubsystem<T>());
    T* raw = s.get();
    subsystems_.push_back(std::move(s));
    subsystemIndex_[std::type_index(typeid(T))] = raw;
    return raw;
  }
  template <class T>
  T* GetSubsystem() const {
    auto it = subsystemIndex_.find(std::type_index(typeid(T)));
    return it == subsystemIndex_.end() ? nullptr : static_cast<T*>(it->second);
  }

  // Scenes.
  Scene* CreateScene(std::string name);
  Scene* activeScene() const { return activeScene_; }
  void SetActiveScene(Scene* s) { activeScene_ = s; }
  Scene* persistentScene() { return persistent_; }
  Scene* templateStore() { return templates_; }
  std::vector<Scene*> scenes() const;
  // Destroys every object of the scene now (OnDisable, then OnDestroy) and forgets the scene.
  void UnloadScene(Scene* s);
  std::vector<GameObject*> RootObjects(const Scene* s) const;

  // Objects: creation, destruction, lookups.
  GameObject* CreateObject(std::string name, Scene* scene, Transform* parent = nullptr);
  void Destroy(Object* obj, float delay = 0.0f);
  // Destroys at once (tests and scene unloading); never call from inside the object's hooks.
  void DestroyImmediate(Object* obj);
  // Every live object in creation order (templates excluded unless asked for).
  std::vector<GameObject*> AllObjects(bool includeTemplates = false) const;
  std::size_t objectCount() const { return liveObjects_; }

  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (const auto& go : objects_) {
      if (!go || go->isTemplate()) continue;
      if (!includeInactive && !go->activeInHierarchy()) continue;
      if (T* t = go->GetComponent<T>()) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (const auto& go : objects_) {
      if (!go || go->isTemplate()) continue;
      if (!includeInactive && !go->activeInHierarchy()) continue;
      for (T* t : go->GetComponents<T>()) out.push_back(t);
    }
    return out;
  }

  // While a batch is open, Awake/OnEnable of new objects wait; closing the last batch runs
  // them for the batch's objects in creation order (scene loading and Instantiate use this).
  class ActivationBatch {
   public:
    explicit ActivationBatch(World& w);
    ~ActivationBatch();
    ActivationBatch(const ActivationBatch&) = delete;
    ActivationBatch& operator=(const ActivationBatch&) = delete;
    // The outermost batch only: hands its objects over, in creation order, instead of waking
    // them when it closes; the caller wakes each with AwakenQueued, in that order.
    std::vector<Handle> Release();

   private:
    World& w_;
    bool released_ = false;
  };
  // Awake/OnEnable of one object a released batch handed over (nothing for an object gone,
  // destroyed or inactive by now).
  void AwakenQueued(Handle h);
  // While a sink is set, objects that SetActive switches on outside any batch are added to it
  // (parents before children) instead of waking at once; the caller wakes them next, with
  // AwakenQueued. A scene waking in slices uses this so a mode group switched on by an Awake
  // wakes object by object too. Null: they wake at once.
  void SetActivationSink(std::vector<Handle>* sink) { activationSink_ = sink; }

  // A hold while a scene wakes over several frames (the scene module's activation in slices):
  // frames run like paused ones (Subsystem BeginFrame, Render, Present, EndFrame; no game time,
  // no fixed step, Start, Update or routine), and the rest of the frame in which the hold
  // begins skips its game part too. Subsystems draw a cover instead of the half-built scene.
  void SetHeld(bool held) { held_ = held; }
  // Held, or a scene's first Start pass spread over frames (below).
  bool held() const { return held_ || startsSuspended_; }

  // The next frame's Start pass (only that one: a scene's first, after it woke in slices) may
  // stop once it has run this many milliseconds. The game part of that frame then goes on in
  // the next frames, which run like held ones until every pending component has started: to
  // the game it is one frame, its fixed steps before every Start and its Update after them,
  // exactly as when the pass runs at once. 0: the pass runs at once.
  void SliceNextStartPass(double ms) { startSliceMs_ = ms; }
  // That pass has not run to its end yet (it may be spread over frames still).
  bool slicedStartPending() const { return startSliceMs_ > 0; }

  // Application pause (a full-screen advert, focus loss), as on a phone: OnApplicationPause
  // on every awake component of active objects, then, while paused, frames run only the
  // platform (Subsystem BeginFrame, Render, Present, EndFrame): no game time passes, no
  // component or routine runs, no scene activates. Real time goes on.
  void SendApplicationPause(bool paused);
  bool applicationPaused() const { return applicationPaused_; }

  // Routines (used by Behaviour).
  RoutineHandle StartRoutine(Behaviour* host, std::string name, Routine routine);
  void StopRoutine(RoutineHandle h);
  void StopRoutines(const Behaviour* host, std::string_view name);
  void StopAllRoutines(const Behaviour* host);
  bool IsRoutineRunning(RoutineHandle h) const;
  bool IsRoutineRunning(const Behaviour* host, std::string_view name) const;
  std::size_t routineCount() const;

  void RequestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // Grows whenever an object of this World gains or loses a component, is made or destroyed,
  // or changes parent or sibling order: a cache of the hierarchy's shape (the interface's
  // draw lists) is valid while this stands still. Activation, enabling and field values do
  // not count.
  std::uint64_t structureVersion() const { return structureVersion_; }
  void StructureChanged() { ++structureVersion_; }

  // Internal hooks used by GameObject, Component and Transform.
  void OnComponentAttached(Component* c);
  void OnActiveChanged(GameObject* go);
  void OnEnabledChanged(Component* c);

 private:
  friend class GameObject;
  struct RoutineSlot {
    Routine::Handle h;
    Behaviour* host = nullptr;
    std::string name;
    std::uint32_t id = 0;
    bool running = false;  // being resumed right now
    bool stopped = false;
  };

  void RefreshActivation(GameObject* go, bool parentActive);
  void AwakenAndEnable(GameObject* go);
  void QueueForBatch(GameObject* go);
  void CallAwake(Component* c);
  void CallEnable(Component* c);
  void CallDisable(Component* c);
  void StopRoutinesOfObject(GameObject* go);
  void ResumeRoutines(bool endOfFrame);
  bool WaitOver(const WaitState& w, bool endOfFrame) const;
  void ProcessDestroyQueue();
  void DestroyNow(Object* obj);
  void DestroyObjectTree(GameObject* go);
  void DestroyComponentNow(Component* c);
  void FixedSteps();
  void Compact();

  // Switches the current World, saving the outgoing one's context and loading the new one's.
  static void Activate(World* w);
  void SaveContext();
  void LoadContext();
  struct Context;  // the static time and random state while another World is current
  std::unique_ptr<Context> context_;
  std::vector<std::unique_ptr<detail::WorldLocalBase>> locals_;

  std::unique_ptr<Clock> clock_;
  double lastNow_ = 0;
  double startNow_ = 0;
  struct PushedSource {
    std::function<FrameStep()> source;
    std::unique_ptr<Clock> before;  // the clock it replaced
  };
  std::vector<PushedSource> frameSources_;
  bool drawing_ = true;
  // Replaces the clock keeping the run's real time and starting the next frame afresh.
  std::unique_ptr<Clock> SwapClock(std::unique_ptr<Clock> clock);
  double fixedAccumulator_ = 0;
  World* previous_ = nullptr;

  std::vector<std::unique_ptr<Subsystem>> subsystems_;
  std::unordered_map<std::type_index, Subsystem*> subsystemIndex_;

  std::vector<std::unique_ptr<Scene>> sceneList_;
  Scene* activeScene_ = nullptr;
  Scene* persistent_ = nullptr;
  Scene* templates_ = nullptr;
  std::uint32_t nextSceneId_ = 1;

  std::vector<std::unique_ptr<GameObject>> objects_;  // creation order; null = removed
  std::size_t liveObjects_ = 0;
  std::uint64_t structureVersion_ = 0;
  // Objects by tag ("Untagged" is not kept), each list in creation order, so a search by tag
  // reads only the objects that carry it.
  struct TagEntry {
    std::string tag;
    std::vector<GameObject*> objects;
  };
  std::vector<TagEntry> tags_;
  const std::vector<GameObject*>* TagList(std::string_view tag) const;
  void Tagged(GameObject* go);
  void Untag(GameObject* go);
  std::vector<Component*> dispatch_;  // non-Transform components; null = removed
  // Components whose type overrides each per-frame hook, in attach order; null = removed.
  std::vector<Component*> hookLists_[kHookCount];
  std::vector<Handle> pendingStart_;  // attached components not yet started
  // Whether a pending component may have become ready to start since the last pass. A
  // component becomes ready only through CallEnable (enabled, awake and active at once), so
  // components of inactive objects (whole mode groups, inactive levels) cost nothing per frame.
  bool startScanNeeded_ = true;
  void RunHook(Hook hook, void (Component::*fn)());
  void Unlist(Component* c);
  bool needsCompact_ = false;

  int batchDepth_ = 0;
  std::vector<Handle> batchObjects_;

  std::vector<Handle> destroyQueue_;
  struct Delayed {
    Handle h;
    double at;
  };
  std::vector<Delayed> delayedDestroy_;

  std::vector<RoutineSlot> routines_;
  std::uint32_t nextRoutineId_ = 1;
  bool quitRequested_ = false;
  bool applicationPaused_ = false;
  bool held_ = false;
  std::vector<Handle>* activationSink_ = nullptr;
  double startSliceMs_ = 0;
  std::size_t startResume_ = 0;  // where a stopped Start pass goes on in pendingStart_
  bool startsSuspended_ = false;  // this frame's Start pass goes on in the next frame
  // The Start pass: false when it stopped on the slice limit with components left.
  bool RunStarts();
  bool tearingDown_ = false;
};

template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  return World::Current().FindObjectOfType<T>(includeInactive);
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  return World::Current().FindObjectsOfType<T>(includeInactive);
}

}  // namespace qm
