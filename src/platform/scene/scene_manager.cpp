// Scene switching by name and the per-World template cache.

#include "platform/scene/scene_manager.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/validation.h"
#include "platform/scene/content_path.h"
#include "platform/scene/scene_loader_impl.h"

namespace qm {

namespace {

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

std::string Ms(double ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", ms);
  return buf;
}

std::string ScenePath(std::string_view name) { return "scenes/" + std::string(name) + ".json"; }

// Scene names are plain file names under content/scenes.
bool ValidSceneName(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos && IsSafeContentPath(name);
}

// Why a named scene cannot be loaded, or empty when it can be prepared.
std::string SceneProblem(std::string_view name) {
  if (!ValidSceneName(name)) return "bad scene name '" + std::string(name) + "'";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(ContentFilePath(ScenePath(name)), ec))
    return "unknown scene '" + std::string(name) + "' (no " + ScenePath(name) + " in the content folder)";
  return {};
}

// A scene file must declare the name it is loaded under.
bool CheckDeclaredName(PreparedScene& p, std::string_view name, std::vector<std::string>& errors) {
  if (p.name() == name) return true;
  errors.push_back(p.file() + ": declares scene '" + p.name() + "' but is loaded as '" + std::string(name) + "'");
  return false;
}

}  // namespace

struct SceneSubsystem::State {
  struct Pending {
    std::string name;
    PreparedScene prep;
    double prepareMs = 0;
  };
  std::optional<Pending> pending;  // a load "at once": built at the end of this frame

  struct AsyncLoad {
    std::shared_ptr<AsyncOperation> op;
    PreparedScene prep;
    double prepareMs = 0;
    bool ready = false;
    // Sliced loads build the prefab templates the scene's fields refer to while the old scene
    // still runs, one slice at a time; the build then finds them made.
    std::vector<std::pair<std::string, PreparedScene*>> templatesToMake;
    bool templatesListed = false;
  };
  std::vector<AsyncLoad> async;  // activated in the order they were started

  std::map<std::string, Ref<GameObject>, std::less<>> templates;
  std::set<std::string, std::less<>> building;

  // The scene waking in slices.
  struct Waking {
    std::string name;
    Scene* scene = nullptr;
    std::shared_ptr<AsyncOperation> op;  // null for a load at once
    std::vector<Handle> queue;           // objects to wake, in scene order
    std::size_t next = 0;
    std::deque<ActivationWork> work;     // handed over by the last Awake, runs before `next`
    double startMs = 0;                  // wall time the activation began
    double prepareMs = 0;
    bool logLoaded = false;
  };
  std::optional<Waking> waking;
  bool releaseAtEndFrame = false;  // the last slice ran in this frame: the game resumes in the next
  double sliceStartMs = 0;
};

SceneSubsystem::SceneSubsystem() : state_(std::make_unique<State>()) {}
SceneSubsystem::~SceneSubsystem() = default;

void SceneSubsystem::FinishOperation(const std::shared_ptr<AsyncOperation>& op) {
  if (!op) return;
  op->progress_ = 1.0f;
  op->done_ = true;
}

// Replaces every loaded scene (the persistent and template scenes stay) with the prepared one
// and wakes it: at once, or over the next frames when slicing.
// `logLoaded`: a load at once reports its load time here; an asynchronous one did when ready.
void SceneSubsystem::BeginActivation(const std::string& name, PreparedScene& prep, double prepareMs, bool logLoaded,
                                     std::shared_ptr<AsyncOperation> op) {
  World* w = World::CurrentOrNull();
  if (!w) return FinishOperation(op);
  State::Waking wake;
  wake.startMs = NowMs();
  state_->sliceStartMs = wake.startMs;
  for (Scene* s : w->scenes())
    if (!s->isPersistent && !s->isTemplateStore) w->UnloadScene(s);
  Scene* scene = w->CreateScene(name);
  w->SetActiveScene(scene);
  // A scene steps the same whatever ran before it: a recorded attempt re-runs from its scene's
  // start in step with the frames it was recorded in.
  w->ResetFixedPhase();
  LoadResult r;
  {
    // Built now, woken below: the batch hands its objects over instead of waking them.
    World::ActivationBatch batch(*w);
    r = prep.Build(scene);
    wake.queue = batch.Release();
  }
  if (!r) {
    // Nothing of it was kept; leave no half scene standing as the active one.
    w->UnloadScene(scene);
    LogErrors(r.errors, "scene '" + name + "' could not be built");
    return FinishOperation(op);
  }
  wake.name = name;
  wake.scene = scene;
  wake.op = std::move(op);
  wake.prepareMs = prepareMs;
  wake.logLoaded = logLoaded;
  state_->waking = std::move(wake);
  if (!ContinueActivation()) w->SetHeld(true);
}

bool SceneSubsystem::ContinueActivation() {
  World* w = World::CurrentOrNull();
  if (!w || !state_->waking) return true;
  State::Waking& k = *state_->waking;
  // Every slice wakes at least one object (or runs work to a break), however small the budget.
  bool progressed = false;
  for (;;) {
    if (!k.work.empty()) {
      progressed = true;
      if (k.work.front().Resume()) return false;  // over budget inside the work
      k.work.pop_front();
      continue;
    }
    if (k.next >= k.queue.size()) break;
    if (progressed && overBudget()) return false;
    progressed = true;
    if (sliceMs_ <= 0) {
      w->AwakenQueued(k.queue[k.next++]);
      continue;
    }
    // What this object's Awake switches on wakes next, before the rest of the scene, one
    // object at a time like it.
    std::vector<Handle> switchedOn;
    w->SetActivationSink(&switchedOn);
    try {
      w->AwakenQueued(k.queue[k.next++]);
    } catch (...) {
      w->SetActivationSink(nullptr);
      throw;
    }
    w->SetActivationSink(nullptr);
    k.queue.insert(k.queue.begin() + static_cast<std::ptrdiff_t>(k.next), switchedOn.begin(), switchedOn.end());
  }
  State::Waking done = std::move(k);
  state_->waking.reset();
  const bool sliced = w->held();
  // The game's first frame in the new scene starts on a step boundary, however many frames
  // the waking took; its Start pass (a whole scene's) may go on over the next frames too.
  if (sliced) {
    w->ResetFixedPhase();
    w->SliceNextStartPass(sliceMs_);
  }
  if (done.logLoaded)
    Log::Info("scene '" + done.name + "' loaded in " + Ms(done.prepareMs + NowMs() - done.startMs) + " ms");
  // What the designer left out: told, not refused (the scene may still be playable).
  for (const std::string& line : ValidateScene(*w, done.scene, ScenePath(done.name))) Log::Error(line);
  if (sliced)
    Log::Info("scene '" + done.name + "' activated (woken in slices over " + Ms(NowMs() - done.startMs) + " ms)");
  else Log::Info("scene '" + done.name + "' activated");
  FinishOperation(done.op);
  return true;
}

bool SceneSubsystem::activating() const { return state_->waking.has_value(); }

float SceneSubsystem::activationProgress() const {
  if (!state_->waking) return 1.0f;
  const auto& k = *state_->waking;
  return k.queue.empty() ? 1.0f : static_cast<float>(k.next) / static_cast<float>(k.queue.size());
}

bool SceneSubsystem::overBudget() const {
  return sliceMs_ > 0 && NowMs() - state_->sliceStartMs >= sliceMs_;
}

void SceneSubsystem::RunWork(ActivationWork work) {
  // Slicing or not, the work runs before the next object wakes; at once it simply runs now.
  if (state_->waking && sliceMs_ > 0) state_->waking->work.push_back(std::move(work));
  else work.Finish();
}

void SceneSubsystem::BeginFrame() {
  if (!state_->waking) return;
  state_->sliceStartMs = NowMs();
  try {
    if (ContinueActivation()) state_->releaseAtEndFrame = true;
  } catch (const std::exception& e) {
    Log::Error(std::string("scene activation: ") + e.what());
    state_->waking.reset();
    state_->releaseAtEndFrame = true;
  }
}

bool SceneSubsystem::LoadScene(std::string_view name) {
  try {
    if (std::string problem = SceneProblem(name); !problem.empty()) {
      Log::Error(problem + ": load refused");
      return false;
    }
    double t0 = NowMs();
    PreparedScene prep = SceneLoader::Prepare(ScenePath(name));
    std::vector<std::string> errors = prep.errors();
    if (prep.ok()) CheckDeclaredName(prep, name, errors);
    if (!errors.empty()) {
      LogErrors(errors, "scene '" + std::string(name) + "' refused (" + std::to_string(errors.size()) +
                            " errors); the current scene stays");
      return false;
    }
    state_->pending = State::Pending{std::string(name), std::move(prep), NowMs() - t0};
    return true;
  } catch (const std::exception& e) {
    Log::Error("scene '" + std::string(name) + "': " + e.what());
    return false;
  }
}

std::shared_ptr<AsyncOperation> SceneSubsystem::LoadSceneAsync(std::string_view name) {
  auto op = std::make_shared<AsyncOperation>();
  op->scene_ = std::string(name);
  if (std::string problem = SceneProblem(name); !problem.empty()) {
    Log::Error(problem + ": load refused");
    op->errors_.push_back(problem);
    op->failed_ = true;
    op->done_ = true;
    return op;
  }
  state_->async.push_back(State::AsyncLoad{op, SceneLoader::Begin(ScenePath(name)), 0, false, {}, false});
  state_->async.back().prep.SetStepMs(PrepareSliceMs());
  return op;
}

namespace {
// Builds the next templates of a sliced load; true while some are left.
bool MakeTemplates(SceneSubsystem& scenes, SceneSubsystem::State& state, SceneSubsystem::State::AsyncLoad& l) {
  if (!l.templatesListed) {
    l.templatesListed = true;
    for (const auto& entry : l.prep.impl().templateRefs) l.templatesToMake.emplace_back(entry.first, entry.second.get());
    std::reverse(l.templatesToMake.begin(), l.templatesToMake.end());  // taken from the back
  }
  const double t0 = NowMs();
  // The old scene still runs its own frames beside these slices: they get half the budget.
  state.sliceStartMs = t0 - scenes.sliceMs() + scenes.PrepareSliceMs();
  while (!l.templatesToMake.empty()) {
    // The template's own errors reach the build, which reports them with the scene's.
    std::vector<std::string> ignored;
    // Built from the preparation that checked the reference, as the build would.
    scenes.LoadTemplate(l.templatesToMake.back().first, &ignored, l.templatesToMake.back().second);
    l.templatesToMake.pop_back();
    if (scenes.overBudget()) break;
  }
  l.prepareMs += NowMs() - t0;
  return !l.templatesToMake.empty();
}
}  // namespace

void SceneSubsystem::PreUpdate() {
  try {
    auto& loads = state_->async;
    // One preparation stage per load and frame, so progress rises over a few frames.
    for (auto& l : loads) {
      if (l.ready) continue;
      if (l.prep.finished()) {
        if (!l.prep.ok() || MakeTemplates(*this, *state_, l)) continue;
        l.ready = true;
        l.op->progress_ = 0.9f;
        Log::Info("scene '" + l.op->scene_ + "' loaded in " + Ms(l.prepareMs) + " ms");
        continue;
      }
      double t0 = NowMs();
      l.prep.Step();
      l.prepareMs += NowMs() - t0;
      l.op->progress_ = 0.9f * l.prep.progress();
      if (!l.prep.finished()) continue;
      std::vector<std::string> errors = l.prep.errors();
      if (l.prep.ok()) CheckDeclaredName(l.prep, l.op->scene_, errors);
      if (!errors.empty()) {
        LogErrors(errors, "scene '" + l.op->scene_ + "' refused (" + std::to_string(errors.size()) +
                              " errors); the current scene stays");
        l.op->errors_ = std::move(errors);
        l.op->failed_ = true;
        l.op->done_ = true;
        continue;
      }
      if (sliceMs_ > 0) continue;  // its templates come first, from the next frame on
      l.ready = true;
      l.op->progress_ = 0.9f;
      Log::Info("scene '" + l.op->scene_ + "' loaded in " + Ms(l.prepareMs) + " ms");
    }
    loads.erase(std::remove_if(loads.begin(), loads.end(), [](const State::AsyncLoad& l) { return l.op->done_; }),
                loads.end());
    if (!state_->waking && !loads.empty() && loads.front().ready && loads.front().op->allowSceneActivation) {
      State::AsyncLoad l = std::move(loads.front());
      loads.erase(loads.begin());
      BeginActivation(l.op->scene_, l.prep, l.prepareMs, false, l.op);
    }
  } catch (const std::exception& e) {
    Log::Error(std::string("asynchronous scene load: ") + e.what());
  }
}

void SceneSubsystem::EndFrame() {
  if (state_->releaseAtEndFrame) {
    state_->releaseAtEndFrame = false;
    if (World* w = World::CurrentOrNull()) w->SetHeld(false);
  }
  if (!state_->pending || state_->waking) return;
  State::Pending p = std::move(*state_->pending);
  state_->pending.reset();
  try {
    BeginActivation(p.name, p.prep, p.prepareMs, true, nullptr);
  } catch (const std::exception& e) {
    Log::Error("scene '" + p.name + "': " + e.what());
  }
}

namespace {
std::string TemplateKey(std::string_view path) {
  std::string key(path);
  if (key.size() > 5 && key.compare(key.size() - 5, 5, ".json") == 0) key.resize(key.size() - 5);
  return key;
}
}  // namespace

GameObject* SceneSubsystem::FindTemplate(std::string_view path) const {
  auto it = state_->templates.find(TemplateKey(path));
  return it == state_->templates.end() ? nullptr : it->second.get();
}

GameObject* SceneSubsystem::LoadTemplate(std::string_view path, std::vector<std::string>* errors,
                                         PreparedScene* prepared) {
  const std::string key = TemplateKey(path);
  auto fail = [&](std::vector<std::string> errs, const std::string& summary) -> GameObject* {
    LogErrors(errs, summary);
    if (errors) *errors = std::move(errs);
    return nullptr;
  };
  if (!IsSafeContentPath(key)) return fail({"bad prefab path '" + key + "'"}, "prefab not loaded");
  if (auto it = state_->templates.find(key); it != state_->templates.end() && it->second)
    return it->second.get();
  if (state_->building.count(key)) return fail({"prefab '" + key + "' refers to itself"}, "prefab not loaded");
  World* w = World::CurrentOrNull();
  if (!w) return fail({"no World to load prefab '" + key + "' into"}, "prefab not loaded");
  state_->building.insert(key);
  const bool reuse = prepared && prepared->ok() && prepared->isPrefab();
  PreparedScene own;
  if (!reuse) own = SceneLoader::Prepare(WithJsonExtension(key), SceneLoader::Kind::Prefab);
  PreparedScene& prep = reuse ? *prepared : own;
  LoadResult r = prep.ok() ? prep.Build(w->templateStore()) : LoadResult{};
  state_->building.erase(key);
  if (!prep.ok()) return fail(prep.errors(), "prefab '" + key + "' not loaded");
  if (!r || r.roots.size() != 1) return fail(r.errors, "prefab '" + key + "' not built");
  state_->templates[key] = r.roots.front();
  return r.roots.front();
}

// ---------------------------------------------------------------------------------------------
SceneSubsystem* SceneManager::Subsystem() {
  World* w = World::CurrentOrNull();
  QM_CHECK_OR_RETURN(w != nullptr && "SceneManager used with no World alive", nullptr);
  if (auto* s = w->GetSubsystem<SceneSubsystem>()) return s;
  return w->AddSubsystem(std::make_unique<SceneSubsystem>());
}

bool SceneManager::LoadScene(std::string_view name) {
  SceneSubsystem* s = Subsystem();
  return s ? s->LoadScene(name) : false;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
  if (SceneSubsystem* s = Subsystem()) return s->LoadSceneAsync(name);
  // Still a valid operation, so callers that keep it need no null check.
  auto op = std::make_shared<AsyncOperation>();
  op->scene_ = std::string(name);
  op->errors_.push_back("there is no World");
  op->failed_ = true;
  op->done_ = true;
  return op;
}

ActiveScene SceneManager::GetActiveScene() {
  World* w = World::CurrentOrNull();
  if (!w) {
    Log::Error("SceneManager: there is no World");
    return {};
  }
  Scene* s = w->activeScene();
  return s ? ActiveScene{s->name, true} : ActiveScene{};
}

bool SceneManager::SceneExists(std::string_view name) { return SceneProblem(name).empty(); }

void SceneManager::SetSliceMs(double ms) {
  if (SceneSubsystem* s = Subsystem()) s->SetSliceMs(ms);
}

// ---------------------------------------------------------------------------------------------
namespace {
SceneSubsystem* CurrentScenes() {
  World* w = World::CurrentOrNull();
  return w ? w->GetSubsystem<SceneSubsystem>() : nullptr;
}
}  // namespace

bool ActivationWork::BreakPoint::await_ready() const noexcept { return !SceneActivation::OverBudget(); }

bool ActivationWork::Resume() {
  if (done()) return false;
  h_.resume();
  if (std::exception_ptr e = h_.promise().error) {
    h_.promise().error = nullptr;
    Reset();
    std::rethrow_exception(e);
  }
  return !h_.done();
}

void SceneActivation::Run(ActivationWork work) {
  if (SceneSubsystem* s = CurrentScenes()) s->RunWork(std::move(work));
  else work.Finish();
}

bool SceneActivation::OverBudget() {
  SceneSubsystem* s = CurrentScenes();
  return s && s->activating() && s->overBudget();
}

bool SceneActivation::InProgress() {
  SceneSubsystem* s = CurrentScenes();
  return s && s->activating();
}

float SceneActivation::Progress() {
  SceneSubsystem* s = CurrentScenes();
  return s ? s->activationProgress() : 1.0f;
}

}  // namespace qm
