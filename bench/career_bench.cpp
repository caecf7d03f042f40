// One frame of the career's last level, headless: the real driving scene with the parking
// area, every component of the level, the referee and the car driven by the autopilot on the
// real physics, with the null renderer. Budget: 0.2 ms on one core.
//
// The drive is measured from 2 s after the start to 14 s (the car is under way all that
// time); then the scene is reloaded outside the timing and the window starts again.

#include <benchmark/benchmark.h>

#include <memory>

#include "game/keys.h"
#include "headless_game_world.h"
#include "level/autopilot.h"
#include "platform/ads/ad_network_subsystem.h"
#include "platform/ads/ad_settings.h"
#include "platform/anim/tween.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/render_subsystem.h"
#include "platform/scene/content_path.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/store.h"
#include "platform/ui/ui_subsystem.h"
#include "vehicle/vehicle_controller.h"

namespace {

constexpr double kFrame = 0.02;
constexpr int kWarmFrames = 100;     // 2 s: the car is spawned and moving
constexpr int kWindowFrames = 600;   // 12 s of driving per load

void StartLevel(qm::World& world) {
  qm::SceneManager::LoadScene("City");
  world.Step(0.0);
  for (int i = 0; i < kWarmFrames; ++i) world.Step(kFrame);
}

void BM_CareerLevelFrame(benchmark::State& state) {
  qm::Log::SetLevel(qm::LogLevel::Error);
  qm::Assets::SetContentRoot(QM_CONTENT_DIR);
  qm::MemoryStore store;
  qm::Prefs::Install(&store);
  {
    qm::World world;
    Quillmoor::Bench::AddHeadlessGameSubsystems(world);

    Quillmoor::Keys::Set(Quillmoor::Keys::kCurrentScene, "Levels");
    Quillmoor::Keys::Set(Quillmoor::Keys::kLevelId, 9);
    Quillmoor::Game::Autopilot::SetEnabled(true);
    StartLevel(world);
    int frames = 0;
    for (auto _ : state) {
      world.Step(kFrame);
      if (++frames == kWindowFrames) {
        state.PauseTiming();
        StartLevel(world);
        frames = 0;
        state.ResumeTiming();
      }
    }
    const auto* car = qm::FindObjectOfType<Quillmoor::VehicleController2017>();
    state.counters["car_mph"] = car ? car->currentSpeed : -1.0;
    Quillmoor::Game::Autopilot::SetEnabled(false);
  }
  qm::Prefs::Install(nullptr);
}
BENCHMARK(BM_CareerLevelFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
