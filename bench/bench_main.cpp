#include <benchmark/benchmark.h>

#include "game_types.h"

// The benchmarks load real scenes: every component type registers first, as in the game.
int main(int argc, char** argv) {
  if (!Quillmoor::RegisterGameTypes()) return 70;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
