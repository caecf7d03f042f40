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
  };
  std::vector<AsyncLoad> async;  // activated in the order they were started

  std::map<std::string, Ref<GameObject>, std::less<>> templates;
  std::set<std::string, std::less<>> building;
};

SceneSubsystem::SceneSubsystem() : state_(std::make_unique<State>()) {}
SceneSubsystem::~SceneSubsystem() = default;

namespace {

// Replaces every loaded scene (the persistent and template scenes stay) with the prepared one.
// `logLoaded`: a load at once reports its load time here; an asynchronous one did when ready.
void Activate(const std::string& name, PreparedScene& prep, double prepareMs, bool logLoaded) {
  World* w = World::CurrentOrNull();
  if (!w) return;
  double t0 = NowMs();
  for (Scene* s : w->scenes())
    if (!s->isPersistent && !s->isTemplateStore) w->UnloadScene(s);
  Scene* scene = w->CreateScene(name);
  w->SetActiveScene(scene);
  // A scene steps the same whatever ran before it: a recorded attempt re-runs from its scene's
  // start in step with the frames it was recorded in.
  w->ResetFixedPhase();
  LoadResult r = prep.Build(scene);
  if (!r) {
    // Nothing of it was kept; leave no half scene standing as the active one.
    w->UnloadScene(scene);
    LogErrors(r.errors, "scene '" + name + "' could not be built");
    return;
  }
  if (logLoaded) Log::Info("scene '" + name + "' loaded in " + Ms(prepareMs + NowMs() - t0) + " ms");
  // What the designer left out: told, not refused (the scene may still be playable).
  for (const std::string& line : ValidateScene(*w, scene, ScenePath(name))) Log::Error(line);
  Log::Info("scene '" + name + "' activated");
}

}  // namespace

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
  state_->async.push_back(State::AsyncLoad{op, SceneLoader::Begin(ScenePath(name)), 0, false});
  return op;
}

void SceneSubsystem::PreUpdate() {
  try {
    auto& loads = state_->async;
    // One preparation stage per load and frame, so progress rises over a few frames.
    for (auto& l : loads) {
      if (l.ready || l.prep.finished()) continue;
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
      l.ready = true;
      l.op->progress_ = 0.9f;
      Log::Info("scene '" + l.op->scene_ + "' loaded in " + Ms(l.prepareMs) + " ms");
    }
    loads.erase(std::remove_if(loads.begin(), loads.end(), [](const State::AsyncLoad& l) { return l.op->done_; }),
                loads.end());
    if (!loads.empty() && loads.front().ready && loads.front().op->allowSceneActivation) {
      State::AsyncLoad l = std::move(loads.front());
      loads.erase(loads.begin());
      Activate(l.op->scene_, l.prep, l.prepareMs, false);
      l.op->progress_ = 1.0f;
      l.op->done_ = true;
    }
  } catch (const std::exception& e) {
    Log::Error(std::string("asynchronous scene load: ") + e.what());
  }
}

void SceneSubsystem::EndFrame() {
  if (!state_->pending) return;
  State::Pending p = std::move(*state_->pending);
  state_->pending.reset();
  try {
    Activate(p.name, p.prep, p.prepareMs, true);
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

}  // namespace qm
