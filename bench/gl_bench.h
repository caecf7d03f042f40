#pragma once
// Shared set-up of the benchmarks that draw with the real OpenGL renderer off screen.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/core/world.h"
#include "platform/render/render_subsystem.h"
#include "platform/render/window.h"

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

// The real renderer, drawing off screen at 1280x720, added to the world; null, with the
// benchmark skipped, when it cannot start.
inline RenderSubsystem* AddOffscreenRenderer(benchmark::State& state, World& world) {
  std::string error;
  auto* render = world.AddSubsystem(RenderSubsystem::CreateOpenGLOffscreen(1280, 720, error));
  if (!render) state.SkipWithError(error.c_str());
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

}  // namespace qm::bench
