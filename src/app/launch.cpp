/*
 * Runs the loading screen as two independent routines, one filling the bar each frame and one
 * waiting to switch scenes; MainSceneLoader hosts only the second.
 */
#include "app/launch.h"

#include "app/scene_loader.h"
#include "platform/core/registration.h"
#include "platform/ui/graphic.h"

namespace Quillmoor::Scenes {

QM_REGISTER_COMPONENT(GameInitializer);
QM_REGISTER_COMPONENT(MainSceneLoader);

void GameInitializer::BeginLoading() {
  StartRoutine("FillProgressBar", FillProgressBar());
  StartRoutine("LoadGarageAfterTime", _loader->LoadGarageAfterTime(2));
}

qm::Routine GameInitializer::FillProgressBar() {
  float elapsed = 0.0f;
  while (elapsed < kFillDuration) {
    _progressBar->SetFillAmount(qm::Mathf::Clamp(elapsed / kFillDuration, kFillStart, kFillEnd));
    elapsed += qm::Time::deltaTime();
    co_await qm::Wait::NextFrame();
  }
  // The loop's last pass is short of full, for example 0.99 at 1.98 s.
  _progressBar->SetFillAmount(kFillEnd);
}

void MainSceneLoader::Start() { StartRoutine("LoadGarageAfterTime", _loader->LoadGarageAfterTime(kDelaySeconds)); }

}  // namespace Quillmoor::Scenes
