#pragma once
// The launch scene's loading screen: two seconds, then the menu.

#include "platform/core/world.h"

namespace qm {
class Image;
}

namespace Quillmoor::Scenes {

class SceneLoader;

// Fills the loading bar over two seconds and switches to "Garage" after two seconds.
class GameInitializer final : public qm::Behaviour {
  QM_COMPONENT(GameInitializer)

 public:
  static constexpr float kFillDuration = 2.0f;  // seconds
  static constexpr float kFillStart = 0.0f;
  static constexpr float kFillEnd = 1.0f;

  void Start() override { BeginLoading(); }
  void BeginLoading();

  template <class V>
  void Reflect(V& v) {
    v.Field("_loader", _loader);
    v.Field("_progressBar", _progressBar);
  }

 private:
  qm::Routine FillProgressBar();
  qm::Ref<SceneLoader> _loader;
  qm::Ref<qm::Image> _progressBar;
};

// Only waits, then switches to "Garage".
class MainSceneLoader final : public qm::Behaviour {
  QM_COMPONENT(MainSceneLoader)

 public:
  static constexpr int kDelaySeconds = 2;

  void Start() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_loader", _loader);
  }

 private:
  qm::Ref<SceneLoader> _loader;
};

}  // namespace Quillmoor::Scenes
