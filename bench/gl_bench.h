#pragma once
// Shared set-up of the benchmarks that draw with the real OpenGL renderer off screen.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/ads/ad_network_subsystem.h"
#include "platform/ads/ad_settings.h"
#include "platform/anim/tween.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/render_subsystem.h"
#include "platform/render/settings.h"
#include "platform/render/window.h"
#include "platform/scene/content_path.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/store.h"
#include "platform/ui/ui_subsystem.h"

namespace qm::bench {

// A hidden window whose context the off-screen renderer draws with (SDL's offscreen driver
// unless the environment names another); null, with the benchmark skipped, when the machine
// has no OpenGL.
inline std::unique_ptr<Window> OpenHiddenWindow(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  WindowOptions o;
  o.title = "bench";
  o.hidden = true;
  o.vsync = false;
  std::string error;
  auto window = Window::Create(o, error);
  if (!window) state.SkipWithError(("no OpenGL context: " + error).c_str());
  return window;
}

// QM_BENCH_SCALE=0.75: the 3D scene at that render scale (off screen the default is 1).
inline void SetBenchRenderScale() {
  const char* s = std::getenv("QM_BENCH_SCALE");
  QualitySettings::SetRenderScale(s && *s ? std::strtof(s, nullptr) : 1.0f);
}

// The real renderer, drawing off screen at 1280x720, added to the world; null, with the
// benchmark skipped, when it cannot start.
inline RenderSubsystem* AddOffscreenRenderer(benchmark::State& state, World& world) {
  std::string error;
  auto* render = world.AddSubsystem(RenderSubsystem::CreateOpenGLOffscreen(1280, 720, error));
  if (!render) state.SkipWithError(error.c_str());
  SetBenchRenderScale();
  return render;
}

// Times Render and Present of the frame as it stands, waiting for the GPU (or llvmpipe's
// threads) outside the timed part, then reports the frame's visible renderers and draw calls.
inline void MeasureRenderedFrames(benchmark::State& state, RenderSubsystem& render) {
  render.WaitIdle();
  for (auto _ : state) {
    render.Render();
    render.Present();
    state.PauseTiming();
    render.WaitIdle();
    state.ResumeTiming();
  }
  state.counters["visible"] = render.stats().visibleRenderers;
  state.counters["draws"] = render.stats().drawCalls;
}

// The frame's size for comparing changes: draw calls, triangles and the fragments shaded in the
// camera passes (overdraw included), as counters.
inline void FrameCounters(benchmark::State& state, const RenderSubsystem& render) {
  state.counters["draws"] = render.stats().drawCalls;
  state.counters["triangles"] = static_cast<double>(render.stats().triangles);
  state.counters["shaded_px"] = static_cast<double>(render.stats().shadedPixels);
}

// The game's subsystems after input and the renderer, in the order a windowed run adds them
// (the ad network with the shipped settings, never filling); returns the interface's.
inline UiSubsystem* AddGameSubsystems(World& world) {
  world.AddSubsystem(std::make_unique<AudioSubsystem>());
  auto* ui = world.AddSubsystem(std::make_unique<UiSubsystem>());
  world.AddSubsystem(std::make_unique<PhysicsSubsystem>());
  TweenSubsystem::Install(world);
  AdSettings ads;
  std::string error;
  LoadAdSettingsFile(Assets::ContentRoot() + "/config/ads.json", ads, error);
  ads.fill = 0;
  AdNetworkSubsystem::Install(world, ads);
  world.AddSubsystem(std::make_unique<SceneSubsystem>());
  return ui;
}

// A real scene as a windowed run plays it, on the off-screen renderer at 1280x720: every
// subsystem of the game steps, and each timed frame includes llvmpipe's rasterising (drained
// inside the timing), so the time is what a frame costs a player (Xvfb's copy aside). For the
// one-thread figure: LP_NUM_THREADS=1 taskset -c N. `warmFrames` at 60 a second run before the
// timing (loading, start-up moves, fades); `prepare` runs before the load (store keys).
// QM_BENCH_SHOT=file.png writes the last measured frame. Skips without a context.
template <class Prepare>
void MeasureSceneFrames(benchmark::State& state, const char* scene, int warmFrames, Prepare prepare) {
  auto window = OpenHiddenWindow(state);
  if (!window) return;
  std::string error;
  const char* content = std::getenv("QM_BENCH_CONTENT");  // another content folder, to compare versions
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
    render->SetCountShadedPixels(true);
    SetBenchRenderScale();
    AddGameSubsystems(world);
    prepare();
    // QM_BENCH_STORE=Bloom=3,AntiAliasing=2: stored settings to measure what each costs.
    if (const char* keys = std::getenv("QM_BENCH_STORE")) {
      std::string list = keys;
      for (std::size_t at = 0; at < list.size();) {
        std::size_t end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        const std::string item = list.substr(at, end - at);
        if (const std::size_t eq = item.find('='); eq != std::string::npos)
          Prefs::SetInt(item.substr(0, eq), std::atoi(item.c_str() + eq + 1));
        at = end + 1;
      }
    }
    if (!SceneManager::LoadScene(scene)) {
      state.SkipWithError((std::string("the ") + scene + " scene does not load").c_str());
      Prefs::Install(nullptr);
      return;
    }
    for (int i = 0; i < warmFrames; ++i) world.Step(1.0 / 60);
    render->WaitIdle();
    double shadowTexels = 0;
    for (auto _ : state) {
      world.Step(1.0 / 60);
      render->WaitIdle();
      shadowTexels += static_cast<double>(render->stats().shadowTexels);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    FrameCounters(state, *render);
    // The mean over the timed frames: the map is kept, mended or drawn whole frame by frame.
    state.counters["shadow_texels"] = shadowTexels / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    if (const char* shot = std::getenv("QM_BENCH_SHOT"); shot && *shot && render->RequestScreenshot(shot))
      world.Step(1.0 / 60);
  }
  Prefs::Install(nullptr);
}

}  // namespace qm::bench
