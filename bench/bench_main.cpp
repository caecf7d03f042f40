#include <benchmark/benchmark.h>

#include "game_types.h"

// The benchmarks load real scenes: every component type registers first, as in the game (the
// benchmarks' own components register by their static registrars).
int main(int argc, char** argv) {
  Quillmoor::RegisterGameTypes(/*checkListed=*/false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
