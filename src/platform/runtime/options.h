#pragma once
// The game binary's command line.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/log.h"

namespace qm {

// The shortest headless frame --fixed-dt accepts, in seconds.
inline constexpr double kMinFixedDt = 0.0001;

struct RunOptions {
  bool headless = false;
  std::string dataDir;     // empty: the user's data folder
  std::string contentDir;  // empty: the built-in content folder
  std::string scene;       // empty: the launch scene
  double seconds = -1;     // seconds of the run's clock before quitting; < 0: until the game quits
  double fixedDt = 0.02;   // headless frame length in seconds
  int maxFps = 60;         // windowed frame-rate cap; 0: as fast as the machine allows
  std::uint64_t seed = 1;
  LogLevel logLevel = LogLevel::Info;
  std::string script;
  bool autopilot = false;
  bool demo = false;       // the built-in demo script (content/scripts/demo.script)
  std::string screenshot;
  int width = 0, height = 0;  // --size: window or headless frame in pixels; 0: the default
  double screenshotAt = 0;
  std::string ads;
  std::string replay;      // a recorded attempt to re-run and check
  std::string record;      // where this run's driving (and walking) is recorded, any play mode
  int solve = 0;           // > 0: the 1-based career level to park with the planner
  int solveCar = 0;        // the 0-based car ("CarIndex") it parks
  bool solveRoute = false; // --solve-route: the solve run also prints the way it drove
  double statsEvery = 0;   // > 0: a "stats:" info line every this many seconds of the run's clock
  float renderScale = 0;   // 3D resolution as a fraction of the window's, 0.5..1; 0: automatic
  double maxFrameMs = 0;   // > 0: the run fails (exit 1) on a frame longer than this, in wall ms,
                           // outside the run's first second and each scene's first frame
  std::string frameLog;
  // --load-slice-ms: milliseconds a frame spends waking a new scene (and starting it); < 0:
  // the default (12 in a window, 0 headless: a scene wakes within one frame).
  double loadSliceMs = -1;    // --frame-log: one line per frame (number, clock, wall ms, scene)
  bool help = false;
  // Set by the game, not the command line: the run keeps its store in memory and takes no
  // lock on the data folder (a re-run of a recording that must leave progress untouched).
  bool memoryStore = false;
  // `quillmoor-parking store ...`: the save editor.
  std::vector<std::string> storeCommand;
  bool isStoreCommand = false;
};

// Parses argv. Returns false with a one-line `error` for an unknown option, a missing value or
// a bad value (the caller exits with code 2).
bool ParseCommandLine(int argc, const char* const* argv, RunOptions& out, std::string& error);

// The --help text.
const char* UsageText();

}  // namespace qm
