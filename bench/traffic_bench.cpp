// Frame cost of free driving with city traffic: the traffic bench city (a 10 x 10 grid of
// junctions with lights, straights and buildings, from tools/traffic_content.py) with a
// self-driving player and 100 or 500 traffic cars placed by the traffic system's own rules
// (at least 80 m from the player and out of sight), every component running: physics, lights,
// traffic, the cars' controllers, the null renderer, audio and interface. One World frame with
// exactly one fixed step per iteration.

#include <benchmark/benchmark.h>

#include <memory>

#include "city/traffic_car.h"
#include "city/traffic_system.h"
#include "platform/audio/audio.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/material.h"
#include "platform/render/render_subsystem.h"
#include "platform/scene/scene_loader.h"
#include "platform/ui/ui_subsystem.h"

namespace {

constexpr double kStep = 0.02;

void TrafficFrame(benchmark::State& state, int cars, float around) {
  qm::Assets::SetContentRoot(QM_CONTENT_DIR);
  qm::RegisterAudioClipLoader();
  qm::Material::RegisterLoaders();
  qm::Log::SetLevel(qm::LogLevel::Error);
  qm::Random::InitState(7);
  qm::World world;
  world.AddSubsystem(std::make_unique<qm::InputSubsystem>());
  world.AddSubsystem(qm::RenderSubsystem::CreateNull());
  world.AddSubsystem(std::make_unique<qm::AudioSubsystem>());
  world.AddSubsystem(std::make_unique<qm::UiSubsystem>());
  world.AddSubsystem(std::make_unique<qm::PhysicsSubsystem>());
  if (!qm::SceneLoader::Load("scenes/TrafficBench.json", world.activeScene())) {
    state.SkipWithError("scenes/TrafficBench.json did not load");
    return;
  }
  auto* ts = world.FindObjectOfType<Gridwell::TrafficSystem>();
  if (!ts) {
    state.SkipWithError("no TrafficSystem in the bench city");
    return;
  }
  // Before its Start: the budget of this run, and the radius the cars are placed in (and
  // leave beyond).
  ts->maxVehiclesWithPlayer = cars;
  ts->around = around;
  // Spawn passes every 5 s until the budget is met, then settle.
  for (int i = 0; i < 6000 && static_cast<int>(ts->cars().size()) < cars + 1; ++i) world.Step(kStep);
  for (int i = 0; i < 250; ++i) world.Step(kStep);
  double cheap = 0, seen = 0;
  for (auto _ : state) {
    world.Step(kStep);
    for (const Gridwell::TrafficCar* c : ts->cars()) {
      if (c->gameObject()->CompareTag("Player")) continue;
      seen += 1;
      if (!c->physics()) cheap += 1;
    }
  }
  state.counters["cars"] = static_cast<double>(ts->cars().size()) - 1;  // the player is one of them
  // On the cheap model / physics cars, per frame, over the measured frames (the player aside).
  state.counters["cheap_share"] = seen > 0 ? cheap / seen : 0;
  state.counters["physics_cars"] = seen > 0 ? (seen - cheap) / static_cast<double>(state.iterations()) : 0;
  qm::Log::SetLevel(qm::LogLevel::Info);
}

// 100 cars within 300 m of the player (the free-driving city places its cars within 240 m);
// 500 need most of the bench city, 2,000 all of it (the budget for those: 4 ms a frame).
void BM_Traffic_100Cars(benchmark::State& state) { TrafficFrame(state, 100, 300.0f); }
void BM_Traffic_500Cars(benchmark::State& state) { TrafficFrame(state, 500, 900.0f); }
void BM_Traffic_2000Cars(benchmark::State& state) { TrafficFrame(state, 2000, 2000.0f); }
BENCHMARK(BM_Traffic_100Cars)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Traffic_500Cars)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Traffic_2000Cars)->Unit(benchmark::kMillisecond);

}  // namespace
