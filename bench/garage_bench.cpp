// One frame of the garage menu as a player sees it: the real "Garage" scene (lit platform, car,
// driver, the menu interface over it) on the off-screen OpenGL context at 1280x720, every
// subsystem of a windowed run stepping. Real time per frame including the GPU work drained
// (llvmpipe rasterises on its own threads); the "fps" counter is frames a second at that cost.
// The garage must hold 60 frames a second in a window; the figure leaves room for Xvfb's copy.
// Skips without a context.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/ads/ad_network_subsystem.h"
#include "platform/ads/ad_settings.h"
#include "platform/anim/tween.h"
#include "platform/audio/audio.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/render_subsystem.h"
#include "platform/render/window.h"
#include "gl_bench.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/store.h"
#include "platform/ui/ui_subsystem.h"

namespace qm {
namespace {

void BM_GarageFrame(benchmark::State& state) {
  auto window = bench::OpenHiddenWindow(state);
  if (!window) return;
  std::string error;
  // QM_BENCH_CONTENT=DIR: another content folder (to compare versions of the scene).
  const char* content = std::getenv("QM_BENCH_CONTENT");
  Assets::SetContentRoot(content && *content ? content : QM_CONTENT_DIR);
  MemoryStore store;
  Prefs::Install(&store);
  {
    World world;
    world.AddSubsystem(std::make_unique<InputSubsystem>());
    auto* render = world.AddSubsystem(RenderSubsystem::CreateOpenGLOffscreen(1280, 720, error));
    if (!render) {
      state.SkipWithError(error.c_str());
      Prefs::Install(nullptr);
      return;
    }
    world.AddSubsystem(std::make_unique<AudioSubsystem>());
    world.AddSubsystem(std::make_unique<UiSubsystem>());
    world.AddSubsystem(std::make_unique<PhysicsSubsystem>());
    TweenSubsystem::Install(world);
    AdSettings ads;
    LoadAdSettingsFile(Assets::ContentRoot() + "/config/ads.json", ads, error);
    ads.fill = 0;
    AdNetworkSubsystem::Install(world, ads);
    world.AddSubsystem(std::make_unique<SceneSubsystem>());
    if (!SceneManager::LoadScene("Garage")) {
      state.SkipWithError("the Garage scene does not load");
      Prefs::Install(nullptr);
      return;
    }
    // Past the start-up camera move and the buttons' fade-in.
    for (int i = 0; i < 4 * 60; ++i) world.Step(1.0 / 60);
    render->WaitIdle();
    for (auto _ : state) {
      world.Step(1.0 / 60);
      render->WaitIdle();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws"] = render->stats().drawCalls;
    if (const char* shot = std::getenv("QM_BENCH_SHOT"); shot && *shot && render->RequestScreenshot(shot))
      world.Step(1.0 / 60);
  }
  Prefs::Install(nullptr);
}
BENCHMARK(BM_GarageFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qm
