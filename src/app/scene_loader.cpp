#include "app/scene_loader.h"

#include "game/scene_events.h"
#include "game/career_progress.h"
#include "game/keys.h"
#include "app/scene_id.h"
#include "app/scene_transition.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/runtime/application.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/store.h"

namespace Quillmoor::Scenes {

QM_REGISTER_COMPONENT(SceneLoader);

void SceneLoader::LoadCity() { SceneTransition::SwitchScene(SceneId::City); }

void SceneLoader::LoadGarage() {
  // Counted only when the menu is really on its way: a refused switch is no return to it.
  if (SceneTransition::SwitchScene(SceneId::Garage)) Keys::Add(Keys::Named(Keys::kIsFirstLaunch, _launchCountKey));
}

qm::Routine SceneLoader::LoadGarageAfterTime(int time) {
  co_await qm::Wait::Seconds(static_cast<float>(time));
  SceneTransition::SwitchScene(SceneId::Garage);
  // The launch scene has nowhere else to go: a menu that cannot be loaded ends the run with
  // its error instead of leaving the loading screen up for good.
  SceneTransition* t = SceneTransition::instance();
  std::shared_ptr<qm::AsyncOperation> op = t ? t->loadingSceneOperation() : nullptr;
  while (op && !op->isDone()) co_await qm::Wait::NextFrame();
  if (!op || op->failed()) {
    std::string why = !op ? "no scene transition to switch with"
                          : op->errors().empty() ? "the scene could not be loaded" : op->errors().front();
    qm::Application::EndRun(1, std::string("cannot start: the menu scene '") + SceneIdName(SceneId::Garage) +
                                   "' could not be loaded: " + why);
  }
}

void SceneLoader::ActivateTraffic() { Keys::Set(Keys::Named(Keys::kCurrentScene, _currentSceneKey), SceneIdName(SceneId::City)); }
void SceneLoader::ActivateOnline() { Keys::Set(Keys::Named(Keys::kCurrentScene, _currentSceneKey), SceneIdName(SceneId::Online)); }
void SceneLoader::ActivateNightTraffic() { Keys::Set(Keys::Named(Keys::kCurrentScene, _currentSceneKey), SceneIdName(SceneId::Night)); }

void SceneLoader::ActivateLevel(int levelNumber) {
  Core::CareerProgress().ChooseLevel(Keys::LevelIndexOf(levelNumber));
  Keys::Set(Keys::Named(Keys::kCurrentScene, _currentSceneKey), SceneIdName(SceneId::Levels));
}

void SceneLoader::FirstOnlineLoad() {
  if (!_started || _firstOnlineDone) return;
  _firstOnlineDone = true;
  ActivateOnline();
}

void SceneLoader::Start() {
  _started = true;
  _firstOnlineDone = Keys::Get(Keys::kFirstOnline) != 0;
  SceneEvents::OnLoadGarage.Add(this, &SceneLoader::LoadGarage);
  SceneEvents::OnActivateLevels.Add(this, &SceneLoader::ActivateLevel);
}

void SceneLoader::OnDestroy() {
  // A loader that never started has not read "FirstOnline"; writing its false would forget
  // a switch that already happened.
  if (_started) Keys::Set(Keys::kFirstOnline, _firstOnlineDone ? 1 : 0);
  SceneEvents::OnLoadGarage.Remove(this, &SceneLoader::LoadGarage);
  SceneEvents::OnActivateLevels.Remove(this, &SceneLoader::ActivateLevel);
}

}  // namespace Quillmoor::Scenes

QM_REGISTER_COMPONENT(LoadSceneButton);

void LoadSceneButton::Load() { Quillmoor::Scenes::SceneTransition::LoadSceneAtOnce(_sceneName); }
