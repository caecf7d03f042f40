// The game binary: command line, backends, and the save editor (`store ...`).

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

#include "platform/anim/tween.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_backend.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/input/scripted_input.h"
#include "platform/input/sdl_input.h"
#include "platform/physics/physics.h"
#include "platform/render/render_subsystem.h"
#include "platform/render/settings.h"
#include "platform/render/window.h"
#include "platform/runtime/application.h"
#include "platform/runtime/main_loop.h"
#include "platform/runtime/options.h"
#include "platform/runtime/sdl_events.h"
#include "platform/store/store.h"
#include "platform/store/store_command.h"
#include "platform/system/system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_subsystem.h"
#include "platform/ui/widgets.h"
#include "game_types.h"
#include "app/stored_progress.h"
#include "level/autopilot.h"
#include "level/replay_viewer.h"
#include "level/replays.h"
#include "level/solver.h"
#include "game/keys.h"
#include "platform/core/gameobject.h"
#include "platform/scene/scene_manager.h"
#include "vehicle/replay_session.h"

namespace {

// Writes the --screenshot at game time --at, then ends the run unless --seconds says more.
class ScreenshotAt final : public qm::Subsystem {
 public:
  ScreenshotAt(std::string path, double at, bool quitAfter) : path_(std::move(path)), at_(at), quitAfter_(quitAfter) {}
  void LateFrame() override {
    if (state_ != State::Waiting || qm::Time::timeAsDouble() + 1e-9 < at_) return;
    auto* render = qm::World::Current().GetSubsystem<qm::RenderSubsystem>();
    if (!render || !render->RequestScreenshot(path_)) {
      qm::Log::Warning("--screenshot: this run draws nothing (headless); no file written");
      state_ = State::Done;
    } else {
      state_ = State::Requested;
    }
  }
  void EndFrame() override {
    if (state_ == State::Requested) state_ = State::Done;
    if (state_ == State::Done && quitAfter_) qm::World::Current().RequestQuit();
  }

 private:
  enum class State { Waiting, Requested, Done };
  std::string path_;
  double at_;
  bool quitAfter_;
  State state_ = State::Waiting;
};

// A --replay run: prints the verdict once the attempt is over, with exit code 0 (the re-run
// ends as recorded) or 1 (it diverges). Headless, the run ends there; in a window the viewer's
// controls stand over the scene until the window is closed or BACK is pressed.
class ReplayJudge final : public qm::Subsystem {
 public:
  ReplayJudge(qm::Application& app, bool quitAtVerdict) : app_(app), quit_(quitAtVerdict) {}
  void EndFrame() override {
    qm::World& w = qm::World::Current();
    if (!w.Local<Quillmoor::Replay::Session>().tapeLeft()) ++past_;
    if (done_) return;
    const auto verdict = Quillmoor::Game::Replays::Judge(w, past_);
    if (!verdict) return;
    done_ = true;
    std::printf("%s\n", verdict->text.c_str());
    std::fflush(stdout);
    app_.SetExitCode(verdict->matches ? 0 : 1);
    if (quit_) app_.Quit();
  }

 private:
  qm::Application& app_;
  bool quit_;
  std::uint32_t past_ = 0;
  bool done_ = false;
};

// The real window and its renderer, input and sound; kept for the life of the run.
struct WindowedPlatform {
  std::unique_ptr<qm::Window> window;
};

// Everything the run uses; on the heap because a browser runs the frames after main returns.
struct GameRun {
  WindowedPlatform platform;
  qm::ScriptedInput scripted;
  qm::Application app;
  GameRun(qm::RunOptions options, std::string contentDir) : app(std::move(options), std::move(contentDir)) {}
};

}  // namespace

int main(int argc, char** argv) {
  qm::RunOptions options;
  std::string error;
  if (!qm::ParseCommandLine(argc, argv, options, error)) {
    std::cerr << "quillmoor-parking: " << error << "\n";
    return 2;
  }
  if (options.help) {
    std::cout << qm::UsageText();
    return 0;
  }
  if (options.isStoreCommand) {
    qm::Log::SetLevel(qm::LogLevel::Warning);
    const std::string dir = options.dataDir.empty() ? qm::DefaultDataDir() : options.dataDir;
    return qm::RunStoreCommand(options.storeCommand, dir, std::cout, std::cerr);
  }

  // A re-run of a recording: refused plainly (exit 2) when this build cannot run it; it runs in
  // the driving scene on a store of its own, so it never touches the player's progress.
  std::optional<Quillmoor::Replay::Tape> replay;
  if (!options.replay.empty()) {
    std::string refusal;
    replay = Quillmoor::Game::Replays::Load(options.replay, refusal);
    if (!replay) {
      std::cerr << "quillmoor-parking: --replay " << options.replay << ": " << refusal << "\n";
      return 2;
    }
    if (options.demo || options.autopilot || !options.script.empty() || !options.scene.empty() || !options.record.empty()) {
      std::cerr << "quillmoor-parking: --replay runs alone (no --demo, --autopilot, --script, --scene or --record)\n";
      return 2;
    }
    options.scene = "City";
    options.memoryStore = true;
    options.seed = replay->seed;
    if (replay->frameDt > 0) options.fixedDt = replay->frameDt;
  }

  if (options.solveRoute && options.solve == 0) {
    std::cerr << "quillmoor-parking: --solve-route goes with --solve N\n";
    return 2;
  }
  // --solve: the planner parks the car in one career level, headless, on a store of its own.
  if (options.solve > 0) {
    if (replay || options.demo || options.autopilot || !options.script.empty() || !options.scene.empty() ||
        !options.record.empty()) {
      std::cerr << "quillmoor-parking: --solve runs alone (no --replay, --record, --demo, --autopilot, --script or --scene)\n";
      return 2;
    }
    options.scene = "City";
    options.memoryStore = true;
    options.headless = true;
  }

  // Every component type, before anything can load a scene.
  Quillmoor::RegisterGameTypes();
  // Before the store opens: its good copies are kept by the game's measure of progress.
  qm::Store::SetProgressMeasure(Quillmoor::StoredProgress);

  // An installed or unpacked game plays its own copy of the content; a game in the build tree
  // plays the source tree's.
  std::string contentDir = qm::System::InstalledContentDir(qm::System::executablePath(), QM_INSTALLED_CONTENT);
  if (contentDir.empty()) contentDir = QM_CONTENT_DIR;
  auto run = std::make_unique<GameRun>(options, contentDir);
  WindowedPlatform& platform = run->platform;
  qm::ScriptedInput& scripted = run->scripted;
  qm::Application& app = run->app;

  app.SetWindowBackends([&](qm::Application& a, std::string& err) {
    qm::WindowOptions wo;
    wo.title = "Quillmoor Parking";
    if (a.options().width > 0) {
      wo.width = a.options().width;
      wo.height = a.options().height;
    }
    platform.window = qm::Window::Create(wo, err);
    if (!platform.window) return false;
    auto render = qm::RenderSubsystem::CreateOpenGL(*platform.window, err);
    if (!render) {
      platform.window.reset();
      return false;
    }
    qm::World& w = a.world();
    qm::SdlInputInit();
    qm::SdlInputSetWindowSize(platform.window->width(), platform.window->height());
    w.AddSubsystem(std::make_unique<qm::InputSubsystem>([&] {
      platform.window->PollEvents([&](const void* e) {
        if (qm::IsQuitEvent(e)) w.RequestQuit();
        qm::HandleSdlEvent(e);
      });
    }));
    w.AddSubsystem(std::move(render));
    w.AddSubsystem(std::make_unique<qm::AudioSubsystem>(qm::CreateDeviceAudioBackend()));
    // A windowed session opens links in the platform's own opener; headless runs only log them.
    qm::System::InstallUrlOpener(qm::CreatePlatformUrlOpener());
    return true;
  });

  // The recording's own frame lengths; in a window, shown at the viewer's speed (paused: frames
  // in which no game time passes).
  if (replay)
    app.SetFrameSource([&app] { return Quillmoor::Game::Replays::ViewerFrame(app.world().Local<Quillmoor::Replay::Session>()); });

  app.SetCommonBackends([&](qm::Application& a) {
    qm::World& w = a.world();
    if (a.options().solve > 0) {
      namespace Keys = Quillmoor::Keys;
      Keys::Set(Keys::kCurrentScene, "Levels");
      Keys::Set(Keys::kLevelId, a.options().solve - 1);
      Keys::Set(Keys::kCarIndex, a.options().solveCar);
      // The store is the run's own: the car asked for is owned, so the spawner drives it rather
      // than falling back to the free car.
      if (a.options().solveCar >= 0) Keys::Set(Keys::BoughtCar(a.options().solveCar), 1);
      Keys::Set(Keys::kLevelNum, a.options().solve);
      w.AddSubsystem(Quillmoor::Game::MakeSolveRun(a.options().solve, a.options().solveCar, [&a](int code) {
        a.SetExitCode(code);
        a.Quit();
      }, std::nullopt, a.options().solveRoute));
    } else if (replay) {
      Quillmoor::Game::Replays::PrepareReplay(w, *replay);
      if (!a.headless()) w.Local<Quillmoor::Replay::Session>().onPlaybackBegan = Quillmoor::Game::SpawnReplayViewer;
      w.AddSubsystem(std::make_unique<ReplayJudge>(a, a.headless()));
    } else {
      const std::string dir = a.options().dataDir.empty() ? qm::DefaultDataDir() : a.options().dataDir;
      Quillmoor::Game::Replays::RecordInto(w, dir, a.options().seed, a.headless() ? a.options().fixedDt : 0.0);
      if (!a.options().record.empty()) Quillmoor::Game::Replays::RecordEverythingTo(w, a.options().record);
    }
    if (a.headless()) {
      w.AddSubsystem(std::make_unique<qm::InputSubsystem>());
      const qm::RunOptions& o = a.options();
      w.AddSubsystem(o.width > 0 ? qm::RenderSubsystem::CreateNull(o.width, o.height) : qm::RenderSubsystem::CreateNull());
      w.AddSubsystem(std::make_unique<qm::AudioSubsystem>());
    }
    w.AddSubsystem(std::make_unique<qm::UiSubsystem>());
    w.AddSubsystem(std::make_unique<qm::PhysicsSubsystem>());
    qm::TweenSubsystem::Install(w);
    if (!a.options().screenshot.empty())
      w.AddSubsystem(std::make_unique<ScreenshotAt>(a.options().screenshot, a.options().screenshotAt,
                                                    a.options().seconds < 0));
  });

  qm::ScriptHooks& hooks = app.scriptHooks();
  hooks.key = [&](const std::string& name, bool down, std::string& err) {
    qm::KeyCode key = qm::KeyCodeFromName(name);
    if (key == qm::KeyCode::None) return err = "unknown key '" + name + "'", false;
    if (down) scripted.KeyDown(key);
    else scripted.KeyUp(key);
    return true;
  };
  hooks.axis = [](const std::string& name, std::optional<float> value, std::string&) {
    if (value) qm::Input::SetAxisOverride(name, *value);
    else qm::Input::ClearAxisOverride(name);
    return true;
  };
  hooks.mouseMove = [&](qm::Vector2 delta, std::string&) {
    scripted.MoveMouse(delta);
    return true;
  };
  hooks.touch = [&](const std::string& phase, int finger, qm::Vector2 at, std::string&) {
    const qm::Vector2 p{at.x * static_cast<float>(qm::Screen::width()), at.y * static_cast<float>(qm::Screen::height())};
    if (phase == "begin") scripted.TouchBegin(finger, p);
    else if (phase == "move") scripted.TouchMove(finger, p);
    else scripted.TouchEnd(finger, p);
    return true;
  };
  hooks.pad = [&](const std::vector<std::string>& words, std::string& err) { return scripted.PadCommand(words, err); };
  hooks.click = [](const std::string& name, std::string& err) {
    auto* ui = qm::World::Current().GetSubsystem<qm::UiSubsystem>();
    if (!qm::GameObject::Find(name)) return err = "no active object named '" + name + "'", false;
    // A finger on a full-screen advert touches the advert: nothing under it is reached.
    if (qm::World::Current().applicationPaused())
      return err = "'" + name + "' is under a full-screen advert (close or complete it first)", false;
    if (!ui || !ui->ClickObject(name)) return err = "'" + name + "' is not on an active canvas", false;
    return true;
  };
  hooks.interactable = [](const std::string& name, std::string& err) -> std::optional<bool> {
    qm::GameObject* go = qm::GameObject::Find(name);
    if (!go) return err = "no active object named '" + name + "'", std::nullopt;
    auto* s = go->GetComponent<qm::Selectable>();
    if (!s) return err = "'" + name + "' has no control", std::nullopt;
    return s->IsInteractable();
  };
  hooks.text = [](const std::string& name, std::string& err) -> std::optional<std::string> {
    qm::GameObject* go = qm::GameObject::Find(name);
    if (!go) return err = "no active object named '" + name + "'", std::nullopt;
    auto* t = go->GetComponent<qm::Text>();
    if (!t) return err = "'" + name + "' has no label", std::nullopt;
    return t->text;
  };
  hooks.screenshot = [](const std::string& file, std::string& err) {
    auto* render = qm::World::Current().GetSubsystem<qm::RenderSubsystem>();
    if (!render || !render->RequestScreenshot(file)) return err = "this run draws nothing", false;
    return true;
  };

  // The game's driver (the runtime only knows there is a switch).
  hooks.autopilot = [](bool on, std::string&) {
    Quillmoor::Game::Autopilot::SetEnabled(on);
    return true;
  };

  // A --record run keeps what was played when it ends, whatever ends it.
  if (!options.record.empty()) app.SetBeforeFinish([] { Quillmoor::Replay::AbandonAttempt(); });

  const std::optional<int> code = qm::RunMainLoop(app);
  if (!code) {
    (void)run.release();  // the page's frames go on using it, for the life of the page
    return 0;
  }
  qm::System::InstallUrlOpener(nullptr);  // reaps the openers it started
  run.reset();
  return *code;
}
