// Rendered frames of whole scenes as a player sees them (see MeasureSceneFrames): real time per
// frame including llvmpipe's rasterising; "fps" is frames a second at that cost, and draws,
// triangles and shaded_px say what the frame holds. A window adds Xvfb's copy on top, so the
// figures must keep room under 16.7 ms (60 frames a second) and 22 ms (45, the city).
//
// BM_GarageFrame: the "Garage" scene (lit platform, car, driver, the menu over it), past the
// start-up camera move and the buttons' fade-in.
// BM_LevelFrame: the first career level, the autopilot driving from its start.
// BM_CityFrame_Night: free driving in the city at night (street lamps on, the car at its start).

#include <benchmark/benchmark.h>

#include "game/keys.h"
#include "gl_bench.h"
#include "level/autopilot.h"

namespace qm {
namespace {

void BM_GarageFrame(benchmark::State& state) {
  bench::MeasureSceneFrames(state, "Garage", 4 * 60, [] {});
}
BENCHMARK(BM_GarageFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LevelFrame(benchmark::State& state) {
  bench::MeasureSceneFrames(state, "City", 2 * 60, [] {
    Quillmoor::Keys::Set(Quillmoor::Keys::kCurrentScene, "Levels");
    Quillmoor::Keys::Set(Quillmoor::Keys::kLevelId, 0);
    Quillmoor::Game::Autopilot::SetEnabled(true);  // the World's own switch: it goes with it
  });
}
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CityFrame_Night(benchmark::State& state) {
  bench::MeasureSceneFrames(state, "City", 2 * 60,
                            [] { Quillmoor::Keys::Set(Quillmoor::Keys::kCurrentScene, "Night"); });
}
BENCHMARK(BM_CityFrame_Night)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qm
