#pragma once
// Every animated switch between scenes goes through the scene transition of the scene that
// started last: the closing animation plays while the next scene loads with its activation
// held; the animation's end event (OnAnimationOver) offers an interstitial and lets the held
// scene through; the new scene's transition plays the opening animation.

#include <memory>
#include <string>

#include "app/scene_id.h"
#include "platform/core/world.h"

namespace qm {
class Animator;
class AsyncOperation;
}  // namespace qm

namespace Quillmoor::Ads {
class AdInitializator;
}

namespace Quillmoor::Scenes {

class SceneTransition final : public qm::Behaviour {
  QM_COMPONENT(SceneTransition)

 public:
  static constexpr const char* kClosingTrigger = "SceneClosing";
  static constexpr const char* kOpeningTrigger = "SceneOpening";

  // Closing animation now; the scene named after `scene` loads with its activation held.
  // Ignored while the switch before it has not activated yet.
  // True when this call started the switch; false when it was refused or one is under way.
  static bool SwitchScene(SceneId scene);
  // Loads the scene at once: no animation, no advert, no held activation.
  static void SwitchSceneQuickly(SceneId scene);
  // The held load (if any) may activate; a second call is harmless.
  static void AllowSceneActivation();
  // Loads a scene by name at once (LoadSceneButton).
  static void LoadSceneAtOnce(const std::string& sceneName);

  // Bound to the animation event at the end of the closing clip.
  void OnAnimationOver();

  void Start() override;
  // Watches for a switch the engine refused (a broken or missing scene file).
  void Update() override;
  void OnDestroy() override;

  // The transition every switch goes through (null before any has started).
  static SceneTransition* instance() { return _instance.get(); }
  static bool playOpeningOnStart() { return _playOpeningOnStart; }
  const std::shared_ptr<qm::AsyncOperation>& loadingSceneOperation() const { return _loadingSceneOperation; }
  // Back to the state of a fresh start (tests).
  static void ResetStatics();

  template <class V>
  void Reflect(V& v) {
    v.Method("OnAnimationOver", &SceneTransition::OnAnimationOver);
  }

 private:
  void OnHubAllowSceneActivation();
  static inline qm::Ref<SceneTransition> _instance;
  static inline bool _playOpeningOnStart = false;
  static inline qm::Ref<Ads::AdInitializator> _adInitializator;
  // A refused switch leaves the game usable where it is: the error is logged, the transition
  // opens again and the next switch may start (and is refused again the same way).
  void Refused();

  qm::Ref<qm::Animator> _animator;
  std::shared_ptr<qm::AsyncOperation> _loadingSceneOperation;
  bool _closingOver = false;  // the closing animation of the pending switch has ended
};

}  // namespace Quillmoor::Scenes
