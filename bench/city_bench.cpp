// City generation and the cost of loading free driving.
//
// BM_CityGenerate_Size4: the road pass of a size-4 city with its exit (highway and satellite)
// and the building pass with downtown, on the real pieces of content/Prefabs/City (the
// templates are loaded once, outside the timing). The old city is cleared at the end of each
// iteration (end of frame), as a scene reload would.
// BM_CityLoad_Size4: the free-driving group as the "City" scene places it, read, built and
// run to the end of its first frame: the size-4 city generated when the group wakes, the
// traffic system's lane graph and first cars, the day look. Headless (physics, no drawing).
// BM_CityFrame_Street: one frame of the free-driving city drawn at 1280 x 720 on the
// off-screen OpenGL context, from a chase-camera height at the start crossing, with the
// sun's shadows (the submitting thread; rasterisation is drained outside the timing, as in
// BM_Render_2000Renderers). Counters: visible renderers, draw calls, triangles, shaded pixels.
// QM_CITY_SHOT=street.png and QM_CITY_AERIAL_SHOT=aerial.png write the street view and a view
// of the whole town from above.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "city/city_generator.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/render_subsystem.h"
#include "platform/render/settings.h"
#include "platform/render/window.h"
#include "gl_bench.h"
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

void BM_CityFrame_Street(benchmark::State& state) {
  qm::Assets::SetContentRoot(QM_CONTENT_DIR);
  qm::Log::SetLevel(qm::LogLevel::Error);
  auto window = qm::bench::OpenHiddenWindow(state);
  if (!window) return;
  qm::World world;
  world.AddSubsystem(std::make_unique<qm::PhysicsSubsystem>());
  auto* render = qm::bench::AddOffscreenRenderer(state, world);
  if (!render) return;
  if (!world.activeScene()) world.SetActiveScene(world.CreateScene("City"));
  qm::Random::InitState(1);
  qm::GameObject* sunGo = qm::GameObject::Create("Sun");
  sunGo->transform()->SetEulerAngles({50, -30, 0});
  auto* sun = sunGo->AddComponent<qm::Light>();
  sun->type = qm::LightType::Directional;
  sun->shadows = qm::LightShadows::Soft;
  qm::GameObject* spawn = qm::GameObject::Create("DefaultSpawn");
  qm::PreparedScene prepared = qm::SceneLoader::Prepare(kGroup, qm::SceneLoader::Kind::Prefab);
  if (!prepared.ok() || !prepared.Build(world.activeScene()).ok) {
    state.SkipWithError("free-driving group does not load");
    return;
  }
  // The chase camera's place: 7 m behind and 3 m above the start, looking ahead.
  qm::GameObject* camGo = qm::GameObject::Create("Main Camera");
  camGo->SetTag("MainCamera");
  auto* cam = camGo->AddComponent<qm::Camera>();
  cam->farClipPlane = 800;
  qm::Transform* s = spawn->transform();
  camGo->transform()->SetPosition(s->position() - s->forward() * 7 + qm::Vector3{0, 3, 0});
  camGo->transform()->LookAt(s->position() + s->forward() * 20 + qm::Vector3{0, 1, 0});
  render->SetCountShadedPixels(true);
  for (int i = 0; i < 3; ++i) world.Step(1.0 / 60);
  qm::bench::MeasureRenderedFrames(state, *render);
  qm::bench::FrameCounters(state, *render);
  if (const char* shot = std::getenv("QM_CITY_SHOT"); shot && *shot && render->RequestScreenshot(shot)) {
    render->Render();
    render->Present();
  }
  if (const char* shot = std::getenv("QM_CITY_AERIAL_SHOT"); shot && *shot) {
    // From the south-east, high above the town (its origin is the group's).
    qm::GameObject* group = qm::GameObject::Find("FreeDriveGroup");
    const qm::Vector3 c = (group ? group->transform()->position() : qm::Vector3{}) + qm::Vector3{0, 0, 300};
    cam->farClipPlane = 3000;
    camGo->transform()->SetPosition(c + qm::Vector3{700, 650, -900});
    camGo->transform()->LookAt(c + qm::Vector3{0, 0, -80});
    if (qm::GameObject* detail = qm::GameObject::Find("CityDetail")) detail->SetActive(false);
    qm::QualitySettings::SetShadowDistance(400);
    world.Step(1.0 / 60);
    if (render->RequestScreenshot(shot)) {
      render->Render();
      render->Present();
    }
  }
}
BENCHMARK(BM_CityFrame_Street)->Unit(benchmark::kMillisecond);

}  // namespace
