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

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"
#include "platform/scene/scene_loader.h"

namespace qm {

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

  void PreUpdate() override;
  void EndFrame() override;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

class SceneManager {
 public:
  static bool LoadScene(std::string_view name);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  static ActiveScene GetActiveScene();
  // Whether content/scenes/<name>.json exists.
  static bool SceneExists(std::string_view name);
  // The current World's SceneSubsystem (added on first use); null with an error when there is
  // no World.
  static SceneSubsystem* Subsystem();
};

}  // namespace qm
