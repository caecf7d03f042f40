#pragma once
// Scene switches and play-mode choices bound to the interface's buttons.

#include <string>

#include "game/keys.h"
#include "platform/core/world.h"

namespace Quillmoor::Scenes {

class SceneLoader final : public qm::Behaviour {
  QM_COMPONENT(SceneLoader)

 public:
  static constexpr std::string_view kFirstOnlineKey = Keys::kFirstOnline.text;

  void LoadCity();
  // Switches to the menu and counts the return under "IsFirstLaunch".
  void LoadGarage();
  // A routine for the caller to host: waits `time` seconds of scaled time, then switches to
  // the menu without counting a return.
  qm::Routine LoadGarageAfterTime(int time);
  void ActivateTraffic();
  void ActivateOnline();
  void ActivateNightTraffic();
  // levelNumber is 1-based; stores the 0-based index under "LevelID".
  void ActivateLevel(int levelNumber);
  // The one-time switch to online mode, once per installation, once this loader has started.
  void FirstOnlineLoad();

  void Start() override;
  void OnDestroy() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_currentSceneKey", _currentSceneKey);
    v.Field("_launchCountKey", _launchCountKey);
    v.Method("LoadCity", &SceneLoader::LoadCity);
    v.Method("LoadGarage", &SceneLoader::LoadGarage);
    v.Method("ActivateTraffic", &SceneLoader::ActivateTraffic);
    v.Method("ActivateOnline", &SceneLoader::ActivateOnline);
    v.Method("ActivateNightTraffic", &SceneLoader::ActivateNightTraffic);
    v.Method("ActivateLevel", &SceneLoader::ActivateLevel);
    v.Method("FirstOnlineLoad", &SceneLoader::FirstOnlineLoad);
  }

  bool firstOnlineDone() const { return _firstOnlineDone; }

 private:
  std::string _currentSceneKey{Keys::kCurrentScene.text};
  std::string _launchCountKey{Keys::kIsFirstLaunch.text};
  bool _firstOnlineDone = false;
  bool _started = false;
};

}  // namespace Quillmoor::Scenes

// Loads a scene by name at once, with no transition and no advert.
class LoadSceneButton final : public qm::Behaviour {
  QM_COMPONENT(LoadSceneButton)

 public:
  void Load();

  template <class V>
  void Reflect(V& v) {
    v.Field("_sceneName", _sceneName);
    v.Method("Load", &LoadSceneButton::Load);
  }

 private:
  std::string _sceneName = "Scene2";
};
