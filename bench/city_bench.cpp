// City generation and the cost of loading free driving.
//
// BM_CityGenerate_Size4: the road pass of a size-4 city with its exit (highway and satellite)
// and the building pass with downtown, on the real pieces of content/Prefabs/City (the
// templates are loaded once, outside the timing). The old city is cleared at the end of each
// iteration (end of frame), as a scene reload would.
// BM_CityLoad_Size4: the free-driving group as the "City" scene places it, read, built and
// run to the end of its first frame: the size-4 city generated when the group wakes, the
// traffic system's lane graph and first cars, the day look. Headless (physics, no drawing).

#include <benchmark/benchmark.h>

#include <memory>

#include "city/city_generator.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/render_subsystem.h"
#include "platform/scene/scene_loader.h"

namespace {

constexpr const char* kGroup = "Prefabs/Modes/FreeDrive.json";

std::unique_ptr<qm::World> HeadlessWorld() {
  auto world = std::make_unique<qm::World>();
  world->AddSubsystem(std::make_unique<qm::PhysicsSubsystem>());
  world->AddSubsystem(qm::RenderSubsystem::CreateNull());
  if (!world->activeScene()) world->SetActiveScene(world->CreateScene("City"));
  return world;
}

void BM_CityGenerate_Size4(benchmark::State& state) {
  qm::Assets::SetContentRoot(QM_CONTENT_DIR);
  qm::Log::SetLevel(qm::LogLevel::Warning);
  auto world = HeadlessWorld();
  // The group's generator with its piece sets, without building on wake.
  qm::PreparedScene prepared = qm::SceneLoader::Prepare(kGroup, qm::SceneLoader::Kind::Prefab);
  if (!prepared.ok()) {
    state.SkipWithError("free-driving group does not load");
    return;
  }
  qm::LoadResult built = prepared.Build(world->templateStore());
  Gridwell::CityGenerator* tpl = built.ok ? built.roots[0]->GetComponentInChildren<Gridwell::CityGenerator>(true) : nullptr;
  if (!tpl) {
    state.SkipWithError("no CityGenerator in the group");
    return;
  }
  qm::GameObject* host = qm::Instantiate(tpl->gameObject(), nullptr);
  auto* gen = host->GetComponent<Gridwell::CityGenerator>();
  std::uint64_t seed = 1;
  for (auto _ : state) {
    qm::Random::InitState(seed++);
    gen->GenerateCity(4, true, false);
    gen->GenerateAllBuildings(true, 100.0f);
    state.PauseTiming();
    benchmark::DoNotOptimize(gen->buildingCount());
    state.counters["buildings"] = gen->buildingCount();
    gen->ClearCity();
    world->Step(0.02);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CityGenerate_Size4)->Unit(benchmark::kMillisecond);

void BM_CityLoad_Size4(benchmark::State& state) {
  qm::Assets::SetContentRoot(QM_CONTENT_DIR);
  qm::Log::SetLevel(qm::LogLevel::Error);
  std::uint64_t seed = 1;
  for (auto _ : state) {
    state.PauseTiming();
    auto world = HeadlessWorld();
    qm::Random::InitState(seed++);
    state.ResumeTiming();
    qm::PreparedScene prepared = qm::SceneLoader::Prepare(kGroup, qm::SceneLoader::Kind::Prefab);
    qm::LoadResult r = prepared.Build(world->activeScene());
    if (!r.ok) {
      state.SkipWithError("free-driving group does not load");
      return;
    }
    world->Step(0.02);  // first frame: Start of every component, traffic placement
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CityLoad_Size4)->Unit(benchmark::kMillisecond);

}  // namespace
