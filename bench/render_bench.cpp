// Renderer cost of one frame of 2,000 mesh renderers (a block of city: boxes of four materials,
// a shadowed sun, a main camera over them).
//
// BM_Render_2000Renderers: Render() and Present() on the off-screen OpenGL context (SDL's
// "offscreen" video driver, EGL on Mesa). The CPU column is the submitting thread: culling,
// sorting, instance data, state and uniform submission, plus whatever the driver does on that
// thread (on llvmpipe: vertex shading and triangle set-up). Rasterisation runs on llvmpipe's
// own threads and is drained outside the timed region; for a one-core figure run with
// LP_NUM_THREADS=1 taskset -c 0. Skips without a context. QM_BENCH_SHOT=file.png writes the
// measured frame once the timing is done.
// BM_Render_DrivingFrame: the whole cost of a driving frame as llvmpipe draws it (real time,
// rasterisation drained inside the timing): the same block on a ground plane, twelve street
// lamps and a car-sized box driving through, so the sun's shadow map is mended every frame.
// The "fps" counter is frames a second at that cost (a window adds Xvfb's copy and the
// interface on top).
// BM_Render_BuildDrawList_2000: culling and sorting alone, no GL.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/core/gameobject.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/render_subsystem.h"
#include "platform/render/renderer.h"
#include "platform/render/settings.h"
#include "platform/render/window.h"
#include "gl_bench.h"

namespace qm {
namespace {

Camera* BuildCity(int count) {
  Asset<Material> mats[4];
  const Color colours[4] = {{0.8f, 0.8f, 0.8f}, {0.7f, 0.3f, 0.2f}, {0.3f, 0.4f, 0.7f}, {0.4f, 0.6f, 0.3f}};
  for (int i = 0; i < 4; ++i) {
    auto m = std::make_shared<Material>("standard");
    m->SetColor("_Color", colours[i]);
    mats[i] = Asset<Material>(m);
  }
  const int side = 50;
  for (int i = 0; i < count; ++i) {
    GameObject* go = GameObject::Create("building");
    const float x = static_cast<float>(i % side) * 4.0f - side * 2.0f;
    const float z = static_cast<float>(i / side) * 4.0f - 20.0f;
    const float h = 1.0f + static_cast<float>((i * 7) % 5);
    go->transform()->SetPosition({x, h * 0.5f, z});
    auto* f = go->AddComponent<MeshFilter>();
    f->primitive = "box";
    f->shape.size = {2.5f, h, 2.5f};
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(mats[i % 4]);
  }
  GameObject* sunGo = GameObject::Create("Sun");
  sunGo->transform()->SetEulerAngles({50, -30, 0});
  auto* sun = sunGo->AddComponent<Light>();
  sun->type = LightType::Directional;
  sun->shadows = LightShadows::Soft;
  GameObject* camGo = GameObject::Create("Main Camera");
  camGo->SetTag("MainCamera");
  camGo->transform()->SetPosition({0, 25, -45});
  camGo->transform()->LookAt(Vector3{0, 0, 40});
  return camGo->AddComponent<Camera>();
}

void BM_Render_2000Renderers(benchmark::State& state) {
  auto window = bench::OpenHiddenWindow(state);
  if (!window) return;
  World world;
  auto* render = bench::AddOffscreenRenderer(state, world);
  if (!render) return;
  BuildCity(2000);
  for (int i = 0; i < 3; ++i) world.Step(1.0 / 60);  // uploads, list growth
  bench::MeasureRenderedFrames(state, *render);
  state.counters["casters"] = render->stats().shadowCasters;
  // QM_BENCH_SHOT=file.png: the frame as measured, to compare what a change does to the image.
  if (const char* shot = std::getenv("QM_BENCH_SHOT"); shot && *shot && render->RequestScreenshot(shot)) {
    render->Render();
    render->Present();
  }
}
BENCHMARK(BM_Render_2000Renderers)->Unit(benchmark::kMillisecond);

void BM_Render_DrivingFrame(benchmark::State& state) {
  auto window = bench::OpenHiddenWindow(state);
  if (!window) return;
  World world;
  auto* render = bench::AddOffscreenRenderer(state, world);
  if (!render) return;
  BuildCity(2000);
  auto lit = [](Color c) {
    auto m = std::make_shared<Material>("standard");
    m->SetColor("_Color", c);
    return Asset<Material>(m);
  };
  GameObject* ground = GameObject::Create("Ground");
  auto* gf = ground->AddComponent<MeshFilter>();
  gf->primitive = "plane";
  gf->shape.size = {400, 0, 400};
  ground->AddComponent<MeshRenderer>()->SetSharedMaterial(lit({0.35f, 0.35f, 0.37f}));
  for (int i = 0; i < 12; ++i) {
    auto* lamp = GameObject::Create("Lamp")->AddComponent<Light>();
    lamp->type = LightType::Point;
    lamp->color = {1.0f, 0.85f, 0.6f};
    lamp->range = 8;
    lamp->transform()->SetPosition({static_cast<float>(i % 6) * 12.0f - 30.0f, 5, static_cast<float>(i / 6) * 20.0f - 30.0f});
  }
  GameObject* car = GameObject::Create("Car");
  auto* cf = car->AddComponent<MeshFilter>();
  cf->primitive = "box";
  cf->shape.size = {1.8f, 1.4f, 4.2f};
  car->AddComponent<MeshRenderer>()->SetSharedMaterial(lit({0.8f, 0.1f, 0.1f}));
  float z = -35;
  auto drive = [&] {
    z = z > -20 ? -35 : z + 0.15f;  // 9 m/s at 60 frames a second
    car->transform()->SetPosition({0, 0.7f, z});
  };
  for (int i = 0; i < 3; ++i) {
    drive();
    world.Step(1.0 / 60);
  }
  render->WaitIdle();
  for (auto _ : state) {
    drive();
    render->Render();
    render->Present();
    render->WaitIdle();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draws"] = render->stats().drawCalls;
}
BENCHMARK(BM_Render_DrivingFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Render_BuildDrawList_2000(benchmark::State& state) {
  World world;
  Screen::Reset();
  Camera* cam = BuildCity(2000);
  DrawList list;
  RenderStats stats;
  for (auto _ : state) {
    list.Clear();
    stats = {};
    BuildDrawList(*cam, list, stats, QualitySettings::shadowDistance());
    benchmark::DoNotOptimize(list.opaque.data());
  }
  state.counters["visible"] = stats.visibleRenderers;
}
BENCHMARK(BM_Render_BuildDrawList_2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qm
