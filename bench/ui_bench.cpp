// The interface overlay's own cost, on the real OpenGL renderer off screen at 1280x720: the
// game steps a whole frame outside the timing, then the timed part records the interface
// again (the canvases and OnGUI), draws it over the frame and waits for llvmpipe's threads to
// finish rasterising it. For the one-thread figure: LP_NUM_THREADS=1 taskset -c N.
//
// Counters: ui_draws (OpenGL draw calls of the overlay), ui_vertices, ui_triangles (recorded),
// ui_px (screen pixels the triangles cover, overlaps counted: each one is blended).
// A browser build pays per draw call far more than a desktop driver, so ui_draws is the figure
// to hold down there.
//
// BM_UiOverlay_Garage: the garage menu, past its fade-in.
// BM_UiOverlay_Level: the first career level's driving interface, the autopilot driving.
// BM_UiOverlay_City: free driving in the city at night.

#include <benchmark/benchmark.h>

#include <memory>

#include "game/keys.h"
#include "gl_bench.h"
#include "level/autopilot.h"
#include "platform/core/log.h"

namespace qm {
namespace {

template <class Prepare>
void MeasureOverlay(benchmark::State& state, const char* scene, int warmFrames, Prepare prepare) {
  Log::SetLevel(LogLevel::Error);
  auto window = bench::OpenHiddenWindow(state);
  if (!window) return;
  Assets::SetContentRoot(QM_CONTENT_DIR);
  MemoryStore store;
  Prefs::Install(&store);
  {
    World world;
    world.AddSubsystem(std::make_unique<InputSubsystem>());
    std::string error;
    auto* render = world.AddSubsystem(RenderSubsystem::CreateOpenGLOffscreen(1280, 720, error));
    if (!render) {
      state.SkipWithError(error.c_str());
      Prefs::Install(nullptr);
      return;
    }
    bench::SetBenchRenderScale();
    UiSubsystem* ui = bench::AddGameSubsystems(world);
    prepare();
    if (!SceneManager::LoadScene(scene)) {
      state.SkipWithError((std::string("the ") + scene + " scene does not load").c_str());
      Prefs::Install(nullptr);
      return;
    }
    for (int i = 0; i < warmFrames; ++i) world.Step(1.0 / 60);
    render->WaitIdle();
    for (auto _ : state) {
      state.PauseTiming();
      world.Step(1.0 / 60);
      render->WaitIdle();
      state.ResumeTiming();
      ui->Render();
      render->Present();
      render->WaitIdle();
    }
    state.counters["ui_draws"] = ui->glDrawCalls();
    state.counters["ui_vertices"] = ui->glVertices();
    state.counters["ui_triangles"] = ui->trianglesDrawn();
    state.counters["ui_px"] = ui->glCoveredPixels();
  }
  Prefs::Install(nullptr);
}

void BM_UiOverlay_Garage(benchmark::State& state) { MeasureOverlay(state, "Garage", 4 * 60, [] {}); }
BENCHMARK(BM_UiOverlay_Garage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UiOverlay_Level(benchmark::State& state) {
  MeasureOverlay(state, "City", 2 * 60, [] {
    Quillmoor::Keys::Set(Quillmoor::Keys::kCurrentScene, "Levels");
    Quillmoor::Keys::Set(Quillmoor::Keys::kLevelId, 0);
    Quillmoor::Game::Autopilot::SetEnabled(true);
  });
}
BENCHMARK(BM_UiOverlay_Level)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UiOverlay_City(benchmark::State& state) {
  MeasureOverlay(state, "City", 2 * 60, [] { Quillmoor::Keys::Set(Quillmoor::Keys::kCurrentScene, "Night"); });
}
BENCHMARK(BM_UiOverlay_City)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qm
