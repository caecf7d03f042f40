#pragma once
// The engine's application: picks the backends, owns the World and the store, and runs the
// main loop until the game quits or the --seconds budget is spent.

#include <functional>
#include <memory>
#include <string>

#include "platform/core/world.h"
#include "platform/runtime/options.h"
#include "platform/runtime/script_runner.h"

namespace qm {

class DataFolderLock;
class StatsSubsystem;
class ScriptRunner;
class Store;

class Application {
 public:
  // Adds the real (window, sound) backends to the world; returns false with an error when
  // they cannot start (no display), and the application then runs headless.
  using WindowBackends = std::function<bool(Application& app, std::string& error)>;
  // Adds the subsystems every run needs beyond scenes and the store (physics, input, ...);
  // called with headless() already decided.
  using CommonBackends = std::function<void(Application& app)>;

  Application(RunOptions options, std::string builtInContentDir);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application* Current();

  void SetWindowBackends(WindowBackends f) { windowBackends_ = std::move(f); }
  void SetCommonBackends(CommonBackends f) { commonBackends_ = std::move(f); }
  // The next frame, asked before it runs: `seconds` of game clock (0: a frame in which no time
  // passes) and, in a window, `wallSeconds` of real time it is shown for. Set, every run keeps
  // the manual clock, windowed too (a re-run of a recording steps by the recorded lengths at a
  // speed of its own); unset, headless frames are --fixed-dt long and windowed play follows
  // the real clock.
  // A source the game pushes on the World while the run goes (World::PushFrameSource) takes
  // precedence over this one.
  using FrameStep = World::FrameStep;
  void SetFrameSource(std::function<FrameStep()> f) { frameSource_ = std::move(f); }
  // Called once as the run ends, however it ends, while its World still stands.
  void SetBeforeFinish(std::function<void()> f) { beforeFinish_ = std::move(f); }
  // What a --script run may do beyond scenes and the store (filled by the backends).
  ScriptHooks& scriptHooks() { return scriptHooks_; }

  // Runs to the end; returns the process exit code (0 ok, 1 failure such as a missing scene or
  // a refused first switch, 2 a bad command line or a data folder another game holds).
  int Run();
  // The same run in three steps, for a host that owns the frame loop (a browser calls Frame
  // once per animation frame). Begin returns the exit code when the run ends before its
  // first frame, else -1; Frame returns false once the run is over; Finish then ends it
  // (objects destroyed, the store flushed) and returns the exit code.
  int Begin();
  bool Frame();
  int Finish();
  // Ends the main loop after the current frame (the game's Quit).
  void Quit() { quit_ = true; }

  World& world() { return *world_; }
  const RunOptions& options() const { return options_; }
  bool headless() const { return headless_; }
  // Exit code a component (the script runner) asks for when the run ends; 0 by default.
  void SetExitCode(int code) { exitCode_ = code; }
  // Ends the run after this frame with `exitCode` and the error line (a game that cannot go on,
  // such as a menu that cannot be loaded from the launch scene). Without an Application (tests)
  // it logs the error and asks the current World to quit.
  static void EndRun(int exitCode, const std::string& error);

 private:
  bool StartScene();
  // Reads content/config/ads.json, then --ads; false with a one-line error.
  bool SetUpAds(std::string& error);
  bool SetUpScript(int& exitCode);

  RunOptions options_;
  std::string builtInContentDir_;
  WindowBackends windowBackends_;
  CommonBackends commonBackends_;
  std::function<FrameStep()> frameSource_;
  std::function<void()> beforeFinish_;
  double frameWallSeconds_ = 0;  // the frame source's wall time for the frame just run
  StatsSubsystem* stats_ = nullptr;  // owned by the world
  ScriptHooks scriptHooks_;
  // The demo's own data folder when no --data-dir was given (so it never plays on a player's
  // progress); removed when the run ends, after the store and the lock let go of it.
  std::string temporaryDataDir_;
  std::unique_ptr<DataFolderLock> lock_;
  std::unique_ptr<Store> store_;
  ScriptRunner* script_ = nullptr;  // owned by the world
  std::unique_ptr<World> world_;
  bool headless_ = true;
  bool quit_ = false;
  int exitCode_ = 0;
};

}  // namespace qm
