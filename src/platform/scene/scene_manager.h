#pragma once
// Scenes by name: content/scenes/<Name>.json.
//
// LoadScene(name)       refuses at once (false, with an error) when the scene is unknown or
//                       broken; otherwise it takes effect at the end of the current frame: every
//                       object of the loaded scenes (not the persistent scene) is destroyed
//                       (OnDisable, OnDestroy), then the new scene is built and made active,
//                       and its Awake/OnEnable run in scene order.
// LoadSceneAsync(name)  prepares the scene over the next frames; progress() rises to 0.9 and
//                       stays there while allowSceneActivation is false. Once it is allowed
//                       (and ready), the scene replaces the old one at the next frame boundary
//                       (before the fixed steps), and isDone() turns true. The new scene's Awake
//                       runs only then. An unknown or broken scene gives an operation that is
//                       done and failed() at once, or as soon as the problem is found; the
//                       current scene stays.
// The log names each load and activation: "scene 'Garage' loaded in 12.3 ms",
// "scene 'Garage' activated". All calls need a current World; without one they log an error
// and do nothing.

//
// Activation in slices (SceneManager::SetSliceMs): a scene that wakes takes several frames,
// each spending about that many milliseconds, while the World is held (no game time passes,
// nothing of the game runs, a cover is drawn over the half-built scene). The order is the one
// of a scene that wakes at once: the old scene goes, the new one is built, then each object
// wakes (Awake, OnEnable) in scene order; long work an Awake hands over (ActivationWork) runs
// before the next object wakes. The game resumes in the frame after the last slice, as if the
// scene had activated at that frame's boundary. Slicing changes which frame things happen in,
// never their order, so a run's random sequence and everything built from it stay the same.

#include "platform/core/compat.h"
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"
#include "platform/scene/scene_loader.h"

namespace qm {

// Long work of an Awake, written as a coroutine with break points:
//   ActivationWork Build() { for (auto& piece : pieces) { Place(piece); co_await ActivationWork::Break(); } }
// A break suspends only when the current slice has used its time, so the same code runs straight
// through outside an activation in slices. Hand it to SceneActivation::Run.
class ActivationWork {
 public:
  struct promise_type {
    std::exception_ptr error;
    ActivationWork get_return_object() {
      return ActivationWork(coro::coroutine_handle<promise_type>::from_promise(*this));
    }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  struct BreakPoint {
    bool await_ready() const noexcept;
    void await_suspend(coro::coroutine_handle<promise_type>) const noexcept {}
    void await_resume() const noexcept {}
  };
  static BreakPoint Break() { return {}; }

  ActivationWork() = default;
  ActivationWork(ActivationWork&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  ActivationWork& operator=(ActivationWork&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = o.h_;
      o.h_ = nullptr;
    }
    return *this;
  }
  ActivationWork(const ActivationWork&) = delete;
  ActivationWork& operator=(const ActivationWork&) = delete;
  ~ActivationWork() { Reset(); }

  bool done() const { return !h_ || h_.done(); }
  // Runs to the next break that suspends; true while work is left. An exception the work
  // threw ends it and is thrown again here.
  bool Resume();
  // Runs to the end.
  void Finish() {
    while (Resume()) {
    }
  }

 private:
  explicit ActivationWork(coro::coroutine_handle<promise_type> h) : h_(h) {}
  void Reset() {
    if (h_) h_.destroy();
    h_ = nullptr;
  }
  coro::coroutine_handle<promise_type> h_{};
};

// What a scene's waking offers the components that wake in it.
struct SceneActivation {
  // During an activation in slices, `work` runs a slice at a time before the next object of
  // the scene wakes (after the rest of this object's Awake/OnEnable calls); otherwise it runs
  // to its end now.
  static void Run(ActivationWork work);
  // Whether the current slice has used its time (never outside an activation in slices).
  static bool OverBudget();
  // Whether a scene is waking in slices now, and how far (0..1, by objects woken).
  static bool InProgress();
  static float Progress();
};

class AsyncOperation {
 public:
  // Set false to hold the loaded scene back; true lets it activate at the next frame boundary.
  bool allowSceneActivation = true;

  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool failed() const { return failed_; }
  const std::string& sceneName() const { return scene_; }
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  friend class SceneSubsystem;
  friend class SceneManager;
  std::string scene_;
  float progress_ = 0.0f;
  bool done_ = false;
  bool failed_ = false;
  std::vector<std::string> errors_;
};

struct ActiveScene {
  std::string name;  // empty when the World has no active scene
  bool valid = false;
};

// The per-World part: pending loads, asynchronous operations, the template cache. Add it at
// start-up (the Application does); otherwise SceneManager adds one to the current World on
// first use, which must then not happen inside another Subsystem's hook (the World is walking
// its subsystem list there).
class SceneSubsystem final : public Subsystem {
 public:
  SceneSubsystem();
  ~SceneSubsystem() override;

  bool LoadScene(std::string_view name);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  // The prefab template for a content path, built on first use (see Resources). `prepared`:
  // that file as a scene load already prepared it (while checking a reference to it); when
  // given and ready it is built instead of reading and checking the file a second time.
  GameObject* LoadTemplate(std::string_view path, std::vector<std::string>* errors = nullptr,
                           PreparedScene* prepared = nullptr);
  // The template for a content path when it is built already, else null; builds nothing.
  GameObject* FindTemplate(std::string_view path) const;

  void BeginFrame() override;
  void PreUpdate() override;
  void EndFrame() override;

  // Milliseconds of activation work per frame; 0 (the default): a scene wakes in one frame.
  void SetSliceMs(double ms) { sliceMs_ = ms; }
  double sliceMs() const { return sliceMs_; }
  // What a frame of the old scene spends preparing the next one: half a slice, the old scene
  // drawing its own frame beside it.
  double PrepareSliceMs() const { return sliceMs_ / 2; }
  bool activating() const;
  float activationProgress() const;
  bool overBudget() const;
  void RunWork(ActivationWork work);

  struct State;

 private:
  std::unique_ptr<State> state_;
  double sliceMs_ = 0;
  // Runs the waking scene's next slice; true when it has finished.
  bool ContinueActivation();
  static void FinishOperation(const std::shared_ptr<AsyncOperation>& op);
  void BeginActivation(const std::string& name, PreparedScene& prep, double prepareMs, bool logLoaded,
                       std::shared_ptr<AsyncOperation> op);
};

class SceneManager {
 public:
  static bool LoadScene(std::string_view name);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  static ActiveScene GetActiveScene();
  // Whether content/scenes/<name>.json exists.
  static bool SceneExists(std::string_view name);
  // Milliseconds of a scene's waking per frame (see above); 0: a scene wakes in one frame.
  static void SetSliceMs(double ms);
  // The current World's SceneSubsystem (added on first use); null with an error when there is
  // no World.
  static SceneSubsystem* Subsystem();
};

}  // namespace qm
