/*
 * Owns a game world's objects, scenes, routines and subsystems and drives them frame by frame.
 * Time, Random and the handle table are shared by the process, so making another World current
 * saves the old one's values and loads the new one's. Attached components enter the dispatch, hook
 * and pending-start lists; a full Tick then runs fixed steps, Starts, Update, routines,
 * LateUpdate, drawing and destruction. Destroyed entries leave null slots in the object, dispatch
 * and hook lists, which loops must skip, until Compact closes the gaps.
 */
#include "platform/core/world.h"

#include <chrono>

#include <algorithm>

#include "platform/core/check.h"
#include "platform/core/event.h"
#include "platform/core/log.h"
#include "platform/core/random.h"

namespace qm {

namespace {
World* g_current = nullptr;
// A local static is built on first use, so it is ready however early a World is made. The list
// lets a remembered World pointer be checked before it is used.
std::vector<World*>& LiveWorlds() {
  static std::vector<World*> w;
  return w;
}
std::size_t g_nextLocalId = 0;
// Absorbs rounding where float durations meet summed double frame times (1 microsecond).
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

std::size_t detail::NextWorldLocalId() { return g_nextLocalId++; }

// ---- Current World ----------------------------------------------------------------------------
struct World::Context {
  // SaveContext fills this struct by position, so the order here must match its brace list. A new
  // Time field needs a place here, there and in LoadContext, or its value leaks from one World
  // into another.
  double delta, unscaledDelta, time, unscaledTime, realtime, fixedTime, fixedLeftover;
  float timeScale, fixedDeltaTime, maximumDeltaTime;
  std::uint64_t frameCount;
  bool inFixedStep;
  std::uint64_t random;
};

void World::SaveContext() {
  if (!context_) context_ = std::make_unique<Context>();
  *context_ = {Time::delta_,     Time::unscaledDelta_,  Time::time_,          Time::unscaledTime_,
               Time::realtime_,  Time::fixedTime_,      Time::fixedLeftover_, Time::timeScale_,     Time::fixedDeltaTime_,
               Time::maximumDeltaTime_, Time::frameCount_, Time::inFixedStep_, Random::SaveState()};
}

void World::LoadContext() {
  // Switched before the early return, so a World with nothing saved still gets its own handle
  // table.
  detail::SetCurrentHandleTable(this);
  if (!context_) return;  // never left: the statics are its own
  const Context& c = *context_;
  Time::delta_ = c.delta;
  Time::unscaledDelta_ = c.unscaledDelta;
  Time::time_ = c.time;
  Time::unscaledTime_ = c.unscaledTime;
  Time::realtime_ = c.realtime;
  Time::fixedTime_ = c.fixedTime;
  Time::fixedLeftover_ = c.fixedLeftover;
  Time::timeScale_ = c.timeScale;
  Time::fixedDeltaTime_ = c.fixedDeltaTime;
  Time::maximumDeltaTime_ = c.maximumDeltaTime;
  Time::frameCount_ = c.frameCount;
  Time::inFixedStep_ = c.inFixedStep;
  Random::RestoreState(c.random);
}

void World::Activate(World* w) {
  // More than a shortcut: the current World's saved context may be older than the live statics,
  // and loading it would turn its time back.
  if (g_current == w) return;
  if (g_current) g_current->SaveContext();
  g_current = w;
  if (w) w->LoadContext();
  else detail::SetCurrentHandleTable(nullptr);
}

void World::MakeCurrent() { Activate(this); }

World::Scope::Scope(World& w) : previous_(g_current) { Activate(&w); }
World::Scope::~Scope() {
  if (previous_ == g_current) return;
  auto& live = LiveWorlds();
  // The earlier World may have been destroyed inside the scope, so its address is looked up among
  // the live ones before use. If it is gone, no World is current.
  Activate(std::find(live.begin(), live.end(), previous_) != live.end() ? previous_ : nullptr);
}

// ---- Construction ---------------------------------------------------------------------------
World::World(std::unique_ptr<Clock> clock) : clock_(clock ? std::move(clock) : std::make_unique<ManualClock>()) {
  previous_ = g_current;
  // The other World's values must be saved before Time::Reset overwrites the statics.
  if (g_current) g_current->SaveContext();
  g_current = this;
  LiveWorlds().push_back(this);
  detail::SetCurrentHandleTable(this);
  Time::Reset();
  // Both marks start at the clock's present reading, so the first frame measures only the time
  // since construction.
  lastNow_ = clock_->Now();
  startNow_ = lastNow_;
  persistent_ = CreateScene("DontDestroyOnLoad");
  persistent_->isPersistent = true;
  templates_ = CreateScene("Templates");
  templates_->isTemplateStore = true;
  activeScene_ = CreateScene("Untitled");
}

World::~World() {
  // Torn down as the current World: its objects' last hooks see their own World.
  Activate(this);
  tearingDown_ = true;
  // Objects first (their OnDisable/OnDestroy may still talk to subsystems), in creation order.
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    // The size is read anew each turn because destroy hooks may create objects. Only roots are
    // taken here; their trees go with them.
    GameObject* go = objects_[i].get();
    if (go && !go->transform()->parent()) DestroyObjectTree(go);
  }
  // Catches what the first pass left, such as a child that another tree's hook detached after its
  // slot had been passed.
  for (std::size_t i = 0; i < objects_.size(); ++i)
    if (objects_[i]) DestroyObjectTree(objects_[i].get());
  objects_.clear();
  // Routines are destroyed while the subsystems still stand, and the subsystems then go one by one
  // from the back of their list.
  for (auto& r : routines_)
    if (r.h) r.h.destroy();
  routines_.clear();
  while (!subsystems_.empty()) subsystems_.pop_back();
  subsystemIndex_.clear();
  EventLists::ReclaimRetired();
  auto& live = LiveWorlds();
  live.erase(std::find(live.begin(), live.end(), this));
  // Back to the World that was current before this one (or the newest one still alive).
  World* next = std::find(live.begin(), live.end(), previous_) != live.end() ? previous_
                : live.empty()                                              ? nullptr
                                                                            : live.back();
  // Worlds made while this one was current now point past it, so none keeps the address of a dead
  // World.
  for (World* w : live)
    if (w->previous_ == this) w->previous_ = previous_;
  // Nothing of this World is resolved any more; with no World left, the time stays as it was.
  g_current = nullptr;
  // g_current is already null, so Activate loads the next World without saving a context for this
  // one.
  if (next) Activate(next);
  else detail::SetCurrentHandleTable(nullptr);
  locals_.clear();
}

// Real time restarts at 0 on the new clock, which must not be null. SwapClock instead lets real
// time run on.
void World::SetClock(std::unique_ptr<Clock> clock) {
  clock_ = std::move(clock);
  lastNow_ = startNow_ = clock_->Now();
}

std::unique_ptr<Clock> World::SwapClock(std::unique_ptr<Clock> clock) {
  // With 12 s of real time passed and a new clock reading 100, startNow_ becomes 88, so real time
  // goes on from 12 and the change of clock adds no jump to the next frame.
  const double real = lastNow_ - startNow_;
  std::unique_ptr<Clock> old = std::move(clock_);
  clock_ = std::move(clock);
  lastNow_ = clock_->Now();
  startNow_ = lastNow_ - real;
  return old;
}

// Sources nest: each entry keeps the clock it displaced, and popping puts that clock back.
void World::PushFrameSource(std::function<FrameStep()> source) {
  frameSources_.push_back({std::move(source), SwapClock(std::make_unique<ManualClock>())});
}

void World::PopFrameSource() {
  if (frameSources_.empty()) return;
  // Taken out first, since pop_back destroys the entry that holds it.
  std::unique_ptr<Clock> before = std::move(frameSources_.back().before);
  frameSources_.pop_back();
  SwapClock(std::move(before));
}

World& World::Current() {
  QM_CHECK_FATAL(g_current != nullptr && "World::Current() with no World alive");
  return *g_current;
}
World* World::CurrentOrNull() { return g_current; }

// ---- Scenes ---------------------------------------------------------------------------------
Scene* World::CreateScene(std::string name) {
  auto s = std::make_unique<Scene>();
  s->id = nextSceneId_++;
  s->name = std::move(name);
  Scene* raw = s.get();
  sceneList_.push_back(std::move(s));
  return raw;
}

std::vector<Scene*> World::scenes() const {
  std::vector<Scene*> out;
  for (const auto& s : sceneList_) out.push_back(s.get());
  return out;
}

void World::UnloadScene(Scene* s) {
  // The persistent and template scenes stay for the life of the World.
  if (!s || s == persistent_ || s == templates_) return;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    GameObject* go = objects_[i].get();
    if (go && go->scene_ == s && !go->transform()->parent()) DestroyObjectTree(go);
  }
  // The next CreateObject that names no scene then makes a fresh one.
  if (activeScene_ == s) activeScene_ = nullptr;
  // The scene is freed only after its objects, which point to it and may still read it in their
  // last hooks.
  sceneList_.erase(std::remove_if(sceneList_.begin(), sceneList_.end(), [s](auto& p) { return p.get() == s; }),
                   sceneList_.end());
  Compact();
}

std::vector<GameObject*> World::RootObjects(const Scene* s) const {
  std::vector<GameObject*> out;
  for (const auto& go : objects_)
    if (go && go->scene_ == s && !go->transform()->parent()) out.push_back(go.get());
  return out;
}

// ---- Objects --------------------------------------------------------------------------------
GameObject* World::CreateObject(std::string name, Scene* scene, Transform* parent) {
  // The object and its first hooks must see this World's time and handle table, whichever World
  // the caller was in.
  Scope current(*this);
  if (!scene) {
    if (!activeScene_) activeScene_ = CreateScene("Untitled");
    scene = activeScene_;
  }
  std::unique_ptr<GameObject> owned(new GameObject(std::move(name), scene));
  GameObject* go = owned.get();
  go->worldIndex_ = objects_.size();
  objects_.push_back(std::move(owned));
  ++liveObjects_;
  ++structureVersion_;
  // Queued at creation even if still inactive, so waking at the end of the batch follows creation
  // order. Outside a batch this does nothing.
  QueueForBatch(go);
  if (parent) {
    go->transform_->Attach(parent, false, true);  // refreshes activation
  } else {
    RefreshActivation(go, true);
  }
  return go;
}

std::vector<GameObject*> World::AllObjects(bool includeTemplates) const {
  std::vector<GameObject*> out;
  for (const auto& go : objects_)
    if (go && (includeTemplates || !go->isTemplate())) out.push_back(go.get());
  return out;
}

void World::Destroy(Object* obj, float delay) {
  // The pending mark keeps an object from being queued twice. A delayed request does not set it,
  // so an earlier Destroy can still overtake the delay.
  if (!obj || obj->destroyPending_) return;
  if (delay > 0.0f) {
    // Only the handle is kept, so the object may go before its time comes. The delay counts scaled
    // time and stands still at time scale 0.
    delayedDestroy_.push_back({obj->handle(), Time::timeAsDouble() + delay});
    return;
  }
  if (auto* t = dynamic_cast<Transform*>(obj)) {
    Log::Error("a Transform cannot be destroyed on its own; destroy '" + t->name() + "' instead");
    return;
  }
  obj->destroyPending_ = true;
  destroyQueue_.push_back(obj->handle());
}

void World::DestroyImmediate(Object* obj) {
  if (!obj) return;
  Scope current(*this);
  DestroyNow(obj);
}

void World::ProcessDestroyQueue() {
  while (!destroyQueue_.empty()) {
    // The queue is swapped out because destroy hooks may add to it; the outer loop goes on until a
    // round adds nothing.
    std::vector<Handle> q;
    q.swap(destroyQueue_);
    for (Handle h : q)
      if (Object* o = Object::Resolve(h)) DestroyNow(o);
  }
}

void World::DestroyNow(Object* obj) {
  if (auto* go = dynamic_cast<GameObject*>(obj)) DestroyObjectTree(go);
  else if (auto* c = dynamic_cast<Component*>(obj)) DestroyComponentNow(c);
}

void World::DestroyObjectTree(GameObject* root) {
  std::vector<GameObject*> tree;
  std::vector<Transform*> stack{root->transform()};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    tree.push_back(t->gameObject());
    // The whole tree is marked before any hook runs, so a hook that calls Destroy on a member does
    // not queue it again.
    t->gameObject()->destroyPending_ = true;
    // Pushed in reverse so that the first child is popped first: A with children B and C is listed
    // as A, B, C.
    for (auto it = t->children().rbegin(); it != t->children().rend(); ++it) stack.push_back(*it);
  }
  // Pre-order: OnDisable for the whole tree, then OnDestroy for the whole tree.
  for (GameObject* go : tree) {
    StopRoutinesOfObject(go);
    // Walked by index with the size read anew, as hooks may add components and move the vector's
    // storage.
    for (std::size_t i = 0; i < go->components_.size(); ++i) {
      Component* c = go->components_[i].get();
      if (c->enableCalled_) CallDisable(c);
    }
  }
  for (GameObject* go : tree) {
    for (std::size_t i = 0; i < go->components_.size(); ++i) {
      Component* c = go->components_[i].get();
      c->destroyPending_ = true;
      // A component that never woke gets no OnDestroy, but the subsystems are still told of it.
      if (c->awoken_) {
        c->awoken_ = false;
        c->OnDestroy();
      }
      for (auto& s : subsystems_) s->OnDestroying(c);
    }
    StopRoutinesOfObject(go);  // routines started by OnDisable/OnDestroy
    for (auto& s : subsystems_) s->OnDestroying(go);
  }
  // Only the root is unlinked from its parent; the links inside the tree go with the tree.
  root->transform_->DetachFromParent();
  ++structureVersion_;
  // Children are freed before their parents. Each object leaves the dispatch, hook and tag lists
  // first, since those hold plain pointers to it or its components.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    GameObject* go = *it;
    for (auto& c : go->components_) Unlist(c.get());
    Untag(go);
    std::size_t idx = go->worldIndex_;
    if (idx < objects_.size() && objects_[idx].get() == go) {
      objects_[idx].reset();
      --liveObjects_;
    }
  }
  needsCompact_ = true;
}

void World::DestroyComponentNow(Component* c) {
  GameObject* go = c->go_;
  // An object keeps its Transform for its whole life, so a request to remove that one is ignored.
  if (!go || c == go->transform_) return;
  if (c->enableCalled_) CallDisable(c);
  c->destroyPending_ = true;
  if (c->awoken_) {
    c->awoken_ = false;
    c->OnDestroy();
  }
  // Comes after OnDisable and OnDestroy, so routines started by those hooks are stopped as well.
  if (auto* b = dynamic_cast<Behaviour*>(c)) StopAllRoutines(b);
  for (auto& s : subsystems_) s->OnDestroying(c);
  // Must come before the erase below, which frees the component.
  Unlist(c);
  ++structureVersion_;
  auto& comps = go->components_;
  for (auto it = comps.begin(); it != comps.end(); ++it)
    if (it->get() == c) {
      comps.erase(it);
      break;
    }
  needsCompact_ = true;
}

void World::Compact() {
  if (!needsCompact_) return;
  needsCompact_ = false;
  std::size_t n = 0;
  // Live entries slide down in order and learn their new place: slots A, null, C become A, C, and
  // C's index goes from 2 to 1.
  for (std::size_t i = 0; i < objects_.size(); ++i)
    if (objects_[i]) {
      objects_[i]->worldIndex_ = n;
      if (n != i) objects_[n] = std::move(objects_[i]);
      ++n;
    }
  objects_.resize(n);
  n = 0;
  for (std::size_t i = 0; i < dispatch_.size(); ++i)
    if (dispatch_[i]) {
      dispatch_[i]->dispatchIndex_ = static_cast<int>(n);
      dispatch_[n++] = dispatch_[i];
    }
  dispatch_.resize(n);
  // A component has a separate index in each hook list, so every list is packed and renumbered on
  // its own.
  for (int h = 0; h < kHookCount; ++h) {
    auto& list = hookLists_[h];
    std::size_t m = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i]) {
        list[i]->hookIndex_[h] = static_cast<int>(m);
        list[m++] = list[i];
      }
    list.resize(m);
  }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineSlot& r) { return !r.h; }),
                  routines_.end());
}

// ---- Tags ----------------------------------------------------------------------------------
const std::vector<GameObject*>* World::TagList(std::string_view tag) const {
  static const std::vector<GameObject*> none;
  // Null tells the caller that this tag has no list, while a tag nobody carries gives the shared
  // empty list.
  if (tag == "Untagged") return nullptr;  // most objects: searched by a scan
  for (const TagEntry& e : tags_)
    if (e.tag == tag) return &e.objects;
  return &none;
}

void World::Tagged(GameObject* go) {
  if (go->tag_ == "Untagged") return;
  auto it = std::find_if(tags_.begin(), tags_.end(), [&](const TagEntry& e) { return e.tag == go->tag_; });
  if (it == tags_.end()) it = tags_.insert(tags_.end(), TagEntry{go->tag_, {}});
  // Creation order is slot order in objects_, which compaction keeps.
  auto& list = it->objects;
  // An old object tagged late still lands in its creation place: with indices 2 and 7 listed, an
  // object with index 5 goes between them.
  list.insert(std::upper_bound(list.begin(), list.end(), go,
                               [](const GameObject* a, const GameObject* b) { return a->worldIndex_ < b->worldIndex_; }),
              go);
}

// Finds the list by the tag the object still carries, so it must run before tag_ changes.
void World::Untag(GameObject* go) {
  if (go->tag_ == "Untagged") return;
  for (TagEntry& e : tags_)
    if (e.tag == go->tag_) {
      e.objects.erase(std::remove(e.objects.begin(), e.objects.end(), go), e.objects.end());
      return;
    }
}

// ---- Lifecycle ------------------------------------------------------------------------------
void World::Unlist(Component* c) {
  // Nulling the slot instead of erasing it keeps the other components' stored indices right until
  // Compact renumbers them.
  if (c->dispatchIndex_ >= 0) {
    dispatch_[static_cast<std::size_t>(c->dispatchIndex_)] = nullptr;
    c->dispatchIndex_ = -1;
  }
  for (int h = 0; h < kHookCount; ++h)
    if (c->hookIndex_[h] >= 0) {
      hookLists_[h][static_cast<std::size_t>(c->hookIndex_[h])] = nullptr;
      c->hookIndex_[h] = -1;
    }
}

void World::RunHook(Hook hook, void (Component::*fn)()) {
  // Components attached while the pass runs wait for the next one (they have not started).
  auto& list = hookLists_[static_cast<int>(hook)];
  for (std::size_t i = 0, n = list.size(); i < n; ++i) {
    // Read by index on each turn: an attach during the pass may move the list's storage, and a
    // destroyed component leaves null here.
    Component* c = list[i];
    // Checked right before the call, so a component switched off by an earlier one in the same
    // pass is skipped.
    if (c && c->started_ && c->enabled_ && c->go_->activeInHierarchy_) (c->*fn)();
  }
}

void World::OnComponentAttached(Component* c) {
  ++structureVersion_;
  if (!dynamic_cast<Transform*>(c)) {
    c->dispatchIndex_ = static_cast<int>(dispatch_.size());
    dispatch_.push_back(c);
    const unsigned hooks = c->GetType().hooks;
    // One bit per hook: a value of 5 has bits 0 and 2 set, so the component joins lists 0 and 2
    // and is not visited for the others.
    for (int h = 0; h < kHookCount; ++h)
      if (hooks & (1u << h)) {
        c->hookIndex_[h] = static_cast<int>(hookLists_[h].size());
        hookLists_[h].push_back(c);
      }
    // Listed even while inactive; RunStarts keeps the entry until the component is ready.
    pendingStart_.push_back(c->handle());
  }
  GameObject* go = c->go_;
  if (!go->activeInHierarchy_) return;
  // Inside a batch, waking waits until the batch ends, when the objects it queued are complete.
  if (batchDepth_ > 0) {
    QueueForBatch(go);
    return;
  }
  CallAwake(c);
  // Awake may have disabled the component, deactivated its object or already caused OnEnable, so
  // all three are looked at again.
  if (c->enabled_ && go->activeInHierarchy_ && !c->enableCalled_) CallEnable(c);
}

void World::OnActiveChanged(GameObject* go) {
  Transform* p = go->transform_->parent();
  // A root has no parent to hold it back, so it counts as having an active one.
  RefreshActivation(go, p ? p->gameObject()->activeInHierarchy_ : true);
}

void World::OnEnabledChanged(Component* c) {
  GameObject* go = c->go_;
  // A component that has not woken needs nothing now: its enabled_ value is read when it wakes.
  if (!go->activeInHierarchy_ || !c->awoken_) return;
  // enableCalled_ records which hook ran last, so OnEnable and OnDisable alternate and setting the
  // same state twice calls nothing.
  if (c->enabled_ && !c->enableCalled_) CallEnable(c);
  else if (!c->enabled_ && c->enableCalled_) CallDisable(c);
}

void World::RefreshActivation(GameObject* go, bool parentActive) {
  bool now = go->activeSelf_ && parentActive && !go->isTemplate();
  // The children depend on this object only through this value, so if it stands, the subtree needs
  // no visit.
  if (now == go->activeInHierarchy_) return;
  go->activeInHierarchy_ = now;
  if (now) {
    // An open batch comes first, then a sink that collects handles for later waking; with neither,
    // the hooks run at once.
    if (batchDepth_ > 0) QueueForBatch(go);
    else if (activationSink_) activationSink_->push_back(go->handle());
    else AwakenAndEnable(go);
  } else {
    StopRoutinesOfObject(go);
    for (std::size_t i = 0; i < go->components_.size(); ++i) {
      Component* c = go->components_[i].get();
      if (c->enableCalled_) CallDisable(c);
    }
  }
  // Children follow this object's state as it is after its own hooks ran.
  std::vector<Transform*> children = go->transform_->children();
  for (Transform* child : children) {
    GameObject* cg = child->gameObject();
    // The list is a copy because hooks may change the children while it is walked. A child that
    // has moved elsewhere follows its new parent instead.
    if (child->parent() == go->transform_) RefreshActivation(cg, go->activeInHierarchy_);
  }
}

void World::AwakenAndEnable(GameObject* go) {
  // Index loop: hooks may add components to this object.
  for (std::size_t i = 0; i < go->components_.size(); ++i) {
    // An earlier component's hook may have deactivated the object; the rest then wait for its next
    // activation.
    if (!go->activeInHierarchy_) return;
    Component* c = go->components_[i].get();
    if (c == go->transform_ || c->destroyPending_) continue;
    // Awake and OnEnable run together for one component before the next one wakes, so a later
    // sibling may not be awake yet.
    if (!c->awoken_) CallAwake(c);
    if (go->activeInHierarchy_ && c->enabled_ && !c->enableCalled_ && c->awoken_) CallEnable(c);
  }
}

void World::CallAwake(Component* c) {
  // Set before the hook, so a deactivation and reactivation from inside Awake does not call Awake
  // again.
  c->awoken_ = true;
  c->Awake();
}
void World::CallEnable(Component* c) {
  c->enableCalled_ = true;
  // Without this flag RunStarts skips its scan, and a component kept back while disabled would not
  // be started.
  if (!c->started_) startScanNeeded_ = true;
  c->OnEnable();
}
void World::CallDisable(Component* c) {
  c->enableCalled_ = false;
  c->OnDisable();
}

void World::QueueForBatch(GameObject* go) {
  if (batchDepth_ == 0 || go->batchQueued_) return;
  go->batchQueued_ = true;
  batchObjects_.push_back(go->handle());
}

World::ActivationBatch::ActivationBatch(World& w) : w_(w) { ++w_.batchDepth_; }

World::ActivationBatch::~ActivationBatch() {
  // Only the end of the outermost batch wakes the objects, and not if Release has handed them out.
  if (--w_.batchDepth_ > 0 || released_) return;
  std::vector<Handle> list;
  list.swap(w_.batchObjects_);
  for (Handle h : list) w_.AwakenQueued(h);
}

std::vector<Handle> World::ActivationBatch::Release() {
  QM_CHECK_OR_RETURN(w_.batchDepth_ == 1 && !released_ && "only the outermost batch can hand its objects over", {});
  // From here on the waking is up to the caller. The objects keep batchQueued_ set until
  // AwakenQueued clears it, so they are not queued twice meanwhile.
  released_ = true;
  std::vector<Handle> list;
  list.swap(w_.batchObjects_);
  return list;
}

void World::AwakenQueued(Handle h) {
  auto* go = dynamic_cast<GameObject*>(Object::Resolve(h));
  // The object may have been destroyed since it was queued.
  if (!go) return;
  go->batchQueued_ = false;
  if (go->activeInHierarchy_ && !go->destroyPending_) AwakenAndEnable(go);
}

void World::SendApplicationPause(bool paused) {
  // Dropped before the hooks on resume and raised after them on pause, so the flag is false while
  // the hooks of a change run.
  if (!paused) applicationPaused_ = false;
  for (std::size_t i = 0; i < dispatch_.size(); ++i) {
    Component* c = dispatch_[i];
    // Being awake is enough: disabled components on an active object are told too.
    if (c && c->awoken_ && c->go_->activeInHierarchy_) c->OnApplicationPause(paused);
  }
  if (paused) applicationPaused_ = true;
}

// ---- Frame ----------------------------------------------------------------------------------
void World::Step(double dt) {
  if (ManualClock* m = manualClock()) m->Advance(dt);
  else Log::Error("World::Step needs a manual clock");
  Tick();
}

void World::RunFor(double seconds, double dt) {
  // Ten steps of 0.1 s sum to just under 1.0 in doubles; without the epsilon taken off the end, a
  // 1 s run would take an eleventh.
  double end = clock_->Now() + seconds - kTimeEpsilon;
  while (clock_->Now() < end && !quitRequested_) Step(dt);
}

void World::ResetFixedPhase() {
  fixedAccumulator_ = 0;
  Time::fixedLeftover_ = 0;
  // Fixed time catches up with frame time, so a frame's place between two steps (what
  // interpolation reads) is measured from here too.
  Time::fixedTime_ = Time::time_;
}

void World::FixedSteps() {
  // Read once, so a FixedUpdate that changes the step length affects the next frame and not this
  // loop.
  const double fixedDt = Time::fixedDeltaTime_;
  // A step of zero would never use up the accumulator, and the loop would not end.
  if (fixedDt <= 0) return;
  fixedAccumulator_ += Time::delta_;
  // A 0.05 s frame with 0.02 s steps runs two of them and carries about 0.01 s over to the next
  // frame.
  while (fixedAccumulator_ >= fixedDt - kTimeEpsilon) {
    fixedAccumulator_ -= fixedDt;
    Time::fixedTime_ += fixedDt;
    Time::inFixedStep_ = true;
    RunHook(Hook::FixedUpdate, &Component::FixedUpdate);
    for (auto& s : subsystems_) s->FixedStep(static_cast<float>(fixedDt));
    Time::inFixedStep_ = false;
  }
  // The epsilon can let a step run up to a microsecond early and leave the accumulator slightly
  // negative. Readers see 0, while the accumulator keeps the debt.
  Time::fixedLeftover_ = std::max(0.0, fixedAccumulator_);
}

bool World::RunStarts() {
  // Start, in attach order; components added while this pass runs are started in it too.
  // Those not ready (disabled, inactive) stay pending. A limit holds for one pass only (with
  // its continuations); later frames start what they meet at once.
  const double sliceMs = startSliceMs_;
  // Nothing was enabled since the last complete pass, so the entries kept back are still not
  // ready.
  if (!startScanNeeded_ || pendingStart_.empty()) {
    startSliceMs_ = 0;
    startResume_ = 0;
    return true;
  }
  const auto begin = std::chrono::steady_clock::now();
  const auto limit = std::chrono::duration<double, std::milli>(sliceMs);
  startScanNeeded_ = false;  // set again by any component enabled during this pass
  // A pass that stopped goes on where it stopped: those before it were started or kept back
  // already. Scanning them again each slice could cost more than the slice itself (a city
  // keeps tens of thousands of inactive components waiting), and the pass would then start
  // one component a frame.
  std::size_t keep = startResume_;
  std::size_t i = startResume_;
  startResume_ = 0;
  bool stopped = false;
  // Packs in place, with keep writing behind i: for A ready, B inactive, C ready, A and C start
  // and only B stays, in slot 0.
  for (; i < pendingStart_.size(); ++i) {
    auto* c = static_cast<Component*>(Object::Resolve(pendingStart_[i]));
    // Entries that no longer resolve or have already started are dropped by not being copied.
    if (!c || c->started_) continue;
    if (c->awoken_ && c->enabled_ && c->go_->activeInHierarchy_) {
      c->started_ = true;
      c->Start();
      // Tested only after a Start, so a slice that meets a ready component starts at least one,
      // however short the limit. A limit of 0 means none.
      if (sliceMs > 0 && std::chrono::steady_clock::now() - begin >= limit) {
        stopped = true;
        ++i;
        break;
      }
    } else {
      pendingStart_[keep++] = pendingStart_[i];
    }
  }
  if (stopped) {
    // The rest waits for the next slice, in its order, after those kept back.
    startResume_ = keep;
    // Closes the gap left by started entries: with keep at 2 and i at 5, entry 5 moves to slot 2,
    // where the next slice resumes.
    for (; i < pendingStart_.size(); ++i) pendingStart_[keep++] = pendingStart_[i];
    startScanNeeded_ = true;
  } else {
    startSliceMs_ = 0;
  }
  pendingStart_.resize(keep);
  return !stopped;
}

void World::Tick() {
  Scope current(*this);
  double now = clock_->Now();
  // A clock that reads earlier than last time gives a frame of length 0.
  double unscaled = std::max(0.0, now - lastNow_);
  // Moved on in held and paused frames too, so the time spent waiting does not pile up into the
  // first frame after it.
  lastNow_ = now;
  Time::realtime_ = now - startNow_;
  // A held frame, or the rest of a frame whose Start pass goes on: no game time passes.
  const bool pausedAtStart = applicationPaused_ || held_ || startsSuspended_;
  if (!pausedAtStart) {
    ++Time::frameCount_;
    Time::unscaledDelta_ = unscaled;
    Time::unscaledTime_ += unscaled;
    // The cap comes before the scale: a 1 s stall at scale 2 gives about 0.667 s of game time,
    // while the unscaled values keep the full second.
    Time::delta_ = std::min(unscaled, static_cast<double>(Time::maximumDeltaTime_)) * Time::timeScale_;
    Time::time_ += Time::delta_;
  }

  for (auto& s : subsystems_) s->BeginFrame();
  // The frame whose Start pass stopped goes on here, once nothing pauses or holds it.
  const bool continuing = startsSuspended_ && !applicationPaused_ && !held_;
  if (continuing) {
    // Read before RunStarts, which sets startSliceMs_ to 0 when the pass completes.
    const double sliceMs = startSliceMs_;
    const auto begin = std::chrono::steady_clock::now();
    startsSuspended_ = !RunStarts();
    // A last slice that took long leaves the frame's Update and drawing to the next one.
    if (!startsSuspended_ && sliceMs > 0 &&
        std::chrono::steady_clock::now() - begin > std::chrono::duration<double, std::milli>(sliceMs / 2))
      startsSuspended_ = true;
  }
  if (applicationPaused_ || held_ || startsSuspended_) {
    // Only the platform runs (also when an advert covered the screen during BeginFrame): the
    // overlay is drawn, the ad network's events arrive; nothing of the game moves.
    for (auto& s : subsystems_) s->Render();
    // Separate loops, so every subsystem has finished Render before the first one presents.
    for (auto& s : subsystems_) s->Present();
    for (auto& s : subsystems_) s->EndFrame();
    // What a Start destroyed goes at the end of its frame, which has not ended yet.
    if (!startsSuspended_) ProcessDestroyQueue();
    EventLists::ReclaimRetired();
    return;
  }
  // A resumed frame ran PreUpdate and its fixed steps before its Start pass stopped, so it goes
  // straight to Update.
  if (!continuing) {
    for (auto& s : subsystems_) s->PreUpdate();
    if (held_) {
      // A scene began to wake in slices: this frame runs no game code either.
      for (auto& s : subsystems_) s->Render();
      for (auto& s : subsystems_) s->Present();
      for (auto& s : subsystems_) s->EndFrame();
      ProcessDestroyQueue();
      EventLists::ReclaimRetired();
      return;
    }
    // Runs before the Starts, and RunHook passes over what has not started, so a new component's
    // Start comes before its first FixedUpdate.
    FixedSteps();
    if (!RunStarts()) {
      startsSuspended_ = true;
      for (auto& s : subsystems_) s->Render();
      for (auto& s : subsystems_) s->Present();
      for (auto& s : subsystems_) s->EndFrame();
      EventLists::ReclaimRetired();
      return;
    }
  }
  RunHook(Hook::Update, &Component::Update);
  ResumeRoutines(false);
  RunHook(Hook::LateUpdate, &Component::LateUpdate);
  for (auto& s : subsystems_) s->LateFrame();

  // With drawing off, the OnGUI hooks are skipped along with Render and Present.
  if (drawing_) {
    for (auto& s : subsystems_) s->Render();
    RunHook(Hook::OnGUI, &Component::OnGUI);
    for (auto& s : subsystems_) s->Present();
  }

  ResumeRoutines(true);
  if (!delayedDestroy_.empty()) {
    double t = Time::timeAsDouble();
    std::vector<Delayed> keep;
    for (const Delayed& d : delayedDestroy_) {
      // The epsilon keeps rounding from putting off a due object by a frame. A handle that no
      // longer resolves gives null, which Destroy ignores.
      if (t + kTimeEpsilon >= d.at) Destroy(Object::Resolve(d.h));
      else keep.push_back(d);
    }
    delayedDestroy_.swap(keep);
  }
  ProcessDestroyQueue();
  for (auto& s : subsystems_) s->EndFrame();
  // A second round, for what the subsystems' EndFrame queued.
  ProcessDestroyQueue();
  // Indices change here, so it waits until the frame's passes over the lists are done.
  Compact();
  EventLists::ReclaimRetired();
}

}  // namespace qm
