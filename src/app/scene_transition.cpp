#include "app/scene_transition.h"

#include "ads/ad_initializator.h"
#include "game/scene_events.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/scene/scene_manager.h"

namespace Quillmoor::Scenes {

QM_REGISTER_COMPONENT(SceneTransition);

bool SceneTransition::SwitchScene(SceneId scene) {
  SceneTransition* t = _instance.get();
  if (!t) {
    // Every scene that switches carries a transition; without one the held scene could never
    // be released, so the switch is refused rather than left hanging.
    qm::Log::Error(std::string("no scene transition has started: switch to '") + SceneIdName(scene) + "' refused");
    SceneEvents::SendSceneSwitchRefused();
    return false;
  }
  // One switch at a time. Held loads activate in the order they were started, so a second
  // load would queue behind the first, which nothing would release any more: the game would
  // stay behind the closed transition. A second trigger would also replay the closing clip.
  if (t->_loadingSceneOperation && !t->_loadingSceneOperation->isDone()) return false;
  if (qm::Animator* a = t->_animator.get()) a->SetTrigger(kClosingTrigger);
  auto op = qm::SceneManager::LoadSceneAsync(SceneIdName(scene));
  if (op) op->allowSceneActivation = false;
  t->_loadingSceneOperation = std::move(op);
  t->_closingOver = false;
  return true;
}

void SceneTransition::SwitchSceneQuickly(SceneId scene) { qm::SceneManager::LoadScene(SceneIdName(scene)); }

void SceneTransition::LoadSceneAtOnce(const std::string& sceneName) { qm::SceneManager::LoadScene(sceneName); }

void SceneTransition::AllowSceneActivation() {
  SceneTransition* t = _instance.get();
  if (t && t->_loadingSceneOperation) t->_loadingSceneOperation->allowSceneActivation = true;
}

void SceneTransition::OnAnimationOver() {
  _closingOver = true;
  if (_loadingSceneOperation && _loadingSceneOperation->failed()) {
    Refused();  // no advert for a switch that does not happen
    return;
  }
  _playOpeningOnStart = true;
  if (Ads::AdInitializator* ads = _adInitializator.get()) ads->TryShowInterstitial(nullptr);
  AllowSceneActivation();
}

void SceneTransition::Start() {
  _instance = this;
  // The ads code lets a held scene through by the hub (it knows nothing of the transition).
  SceneEvents::OnAllowSceneActivation.Add(this, &SceneTransition::OnHubAllowSceneActivation);
  _adInitializator = GetComponent<Ads::AdInitializator>();
  _animator = GetComponent<qm::Animator>();
  if (_playOpeningOnStart) {
    if (qm::Animator* a = _animator.get()) a->SetTrigger(kOpeningTrigger);
    _playOpeningOnStart = false;
  }
}

void SceneTransition::Update() {
  // Without a closing animation nothing calls OnAnimationOver: handle the refusal at once.
  if (_loadingSceneOperation && _loadingSceneOperation->failed() && (_closingOver || !_animator)) Refused();
}

void SceneTransition::Refused() {
  const std::shared_ptr<qm::AsyncOperation> op = std::move(_loadingSceneOperation);
  _loadingSceneOperation.reset();
  _closingOver = false;
  _playOpeningOnStart = false;
  const std::string why = op->errors().empty() ? std::string("the scene could not be loaded") : op->errors().front();
  qm::Log::Error("switch to scene '" + op->sceneName() + "' refused: " + why + "; staying in '" +
                 qm::SceneManager::GetActiveScene().name + "'");
  if (qm::Animator* a = _animator.get()) a->SetTrigger(kOpeningTrigger);
  SceneEvents::SendSceneSwitchRefused();
}

void SceneTransition::OnDestroy() {
  SceneEvents::OnAllowSceneActivation.Remove(this, &SceneTransition::OnHubAllowSceneActivation);
}

void SceneTransition::OnHubAllowSceneActivation() { AllowSceneActivation(); }

void SceneTransition::ResetStatics() {
  _instance = nullptr;
  _playOpeningOnStart = false;
  _adInitializator = nullptr;
}

}  // namespace Quillmoor::Scenes
