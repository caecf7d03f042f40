// Planning a way into the bay of each career level, for every car, in the real driving scene
// (headless): the search alone (and the survey of the ground it drives on), from the car
// standing at the level's start (in the trailer's level: the way to the trailer). Goals (wall
// clock, on a quiet machine): median under 0.5 s, worst under 3 s (see the counters of
// BM_Planner_AllLevels).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include "game/keys.h"
#include "headless_game_world.h"
#include "level/solver.h"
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

constexpr int kLevels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
constexpr int kCars = 6;  // the templates of Prefabs/Cars

void BM_Planner_AllLevels(benchmark::State& state) {
  qm::Log::SetLevel(qm::LogLevel::Error);
  qm::Assets::SetContentRoot(QM_CONTENT_DIR);
  qm::MemoryStore store;
  qm::Prefs::Install(&store);
  std::vector<double> seconds;
  // Processor seconds of each plan too: on a shared machine the wall clock mostly measures the
  // neighbours, the processor time what the planner itself costs.
  std::vector<double> cpu;
  {
    qm::World world;
    Quillmoor::Bench::AddHeadlessGameSubsystems(world);
    bool solved = true;
    for (auto _ : state) {
      for (int level : kLevels)
        for (int car = 0; car < kCars; ++car) {
          state.PauseTiming();
          Quillmoor::Keys::Set(Quillmoor::Keys::kCurrentScene, "Levels");
          Quillmoor::Keys::Set(Quillmoor::Keys::kLevelId, level - 1);
          Quillmoor::Keys::Set(Quillmoor::Keys::kCarIndex, car);
          qm::SceneManager::LoadScene("City");
          world.Step(0.0);
          for (int i = 0; i < 30; ++i) world.Step(0.02);  // the car spawned and on its springs
          qm::World::Scope current(world);
          const auto* driven = qm::FindObjectOfType<Quillmoor::VehicleController2017>();
          state.ResumeTiming();
          const std::clock_t c0 = std::clock();
          const Quillmoor::Planner::Plan plan = Quillmoor::Game::PlanToBay(*driven, 60.0);
          cpu.push_back(static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC);
          solved = solved && plan.solved;
          seconds.push_back(plan.seconds);
        }
    }
    if (!solved) state.SkipWithError("a level was not solved");
  }
  qm::Prefs::Install(nullptr);
  std::sort(seconds.begin(), seconds.end());
  if (!seconds.empty()) {
    state.counters["median_s"] = seconds[seconds.size() / 2];
    state.counters["worst_s"] = seconds.back();
    std::sort(cpu.begin(), cpu.end());
    state.counters["median_cpu_s"] = cpu[cpu.size() / 2];
    state.counters["worst_cpu_s"] = cpu.back();
  }
}
BENCHMARK(BM_Planner_AllLevels)->Unit(benchmark::kMillisecond);

}  // namespace
