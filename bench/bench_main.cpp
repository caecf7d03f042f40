#include <benchmark/benchmark.h>

#include "game_types.h"

// The benchmarks load real scenes: every component type registers first, as in the game (the
// benchmarks' own components register in their own files).
int main(int argc, char** argv) {
  Quillmoor::RegisterGameTypes();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
