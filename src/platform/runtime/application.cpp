#include "platform/runtime/application.h"

#include <algorithm>
#include <utility>
#include <cstdint>
#include <cstdio>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <fstream>
#include <sstream>

#include <stdlib.h>  // mkdtemp

#include "platform/core/log.h"
#include "platform/ads/ad_network.h"
#include "platform/ads/ad_network_subsystem.h"
#include "platform/ads/ad_settings.h"
#include "platform/runtime/ad_overlay.h"
#include "platform/core/random.h"
#include "platform/render/render_subsystem.h"
#include "platform/render/settings.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/store.h"
#include "platform/runtime/frame_watch.h"
#include "platform/runtime/loading_cover.h"
#include "platform/runtime/message_text.h"
#include "platform/core/text.h"
#include "platform/store/data_lock.h"
#include "platform/store/store_subsystem.h"
#include "platform/ui/ui_subsystem.h"
#include "platform/runtime/store_notice.h"

namespace qm {

namespace {
Application* g_app = nullptr;
constexpr const char* kLaunchScene = "Launch";
}  // namespace

Application::Application(RunOptions options, std::string builtInContentDir)
    : options_(std::move(options)), builtInContentDir_(std::move(builtInContentDir)) {
  g_app = this;
}

// Keeps a last good copy of the store at each scene switch, when the frame's writes are
// flushed and nothing is mid-change: a damaged file later starts from the newest copy. The copy
// is made in the background: its file sync once held a frame for seconds on a busy disk.
class GoodCopySubsystem final : public Subsystem {
 public:
  void EndFrame() override {
    const std::string scene = SceneManager::GetActiveScene().name;
    if (scene == scene_) return;
    scene_ = scene;
    // A store that cannot save cannot write a copy beside itself either.
    if (!scene.empty() && Prefs::Current().CanSave() && Prefs::Flush()) Prefs::Current().KeepGoodCopySoon();
  }

 private:
  std::string scene_;
};

// Wall time of every frame: the --stats-every line (frames, mean and longest frame of the
// period, the run's worst frame so far, resident memory, for soak runs that look for growth),
// the run's worst frame at exit, and the --max-frame-ms limit.
class StatsSubsystem final : public Subsystem {
 public:
  StatsSubsystem(double every, double maxFrameMs, const std::string& frameLog)
      : every_(every), next_(every), watch_(maxFrameMs) {
    if (frameLog.empty()) return;
    log_ = std::fopen(frameLog.c_str(), "w");
    if (!log_) Log::Error("--frame-log: cannot write " + QuotedText(frameLog) + ": " + std::strerror(errno));
    else std::fputs("frame clock_s wall_ms scene\n", log_);
  }
  ~StatsSubsystem() override {
    if (log_) std::fclose(log_);
  }
  StatsSubsystem(const StatsSubsystem&) = delete;
  StatsSubsystem& operator=(const StatsSubsystem&) = delete;
  static constexpr double kSlowFrameMs = 250;  // frames this long are named one by one
  // A frame is the wall time from one frame's end to the next: every subsystem's work included
  // (and a windowed run's pacing sleep, which a frame over its budget does not take).
  void EndFrame() override {
    const auto now = std::chrono::steady_clock::now();
    const bool first = lastEnd_ == std::chrono::steady_clock::time_point{};
    const double ms = first ? 0.0 : std::chrono::duration<double, std::milli>(now - lastEnd_).count();
    lastEnd_ = now;
    if (first) return;
    const Scene* active = World::Current().activeScene();
    const std::string sceneName = active ? active->name : std::string();
    // Every frame, screenshots' too (their read-back is part of what was waited for).
    if (log_)
      std::fprintf(log_, "%llu %.3f %.2f %s\n", static_cast<unsigned long long>(Time::frameCount()),
                   Time::realtimeAsDouble(), ms, sceneName.empty() ? "-" : sceneName.c_str());
    // A frame that wrote a screenshot took the read-back's time, not the game's.
    if (const auto* render = World::Current().GetSubsystem<RenderSubsystem>()) {
      const std::uint64_t shots = render->screenshotsTaken();
      const bool shot = shots != shots_;
      shots_ = shots;
      if (shot) return;
    }
    if (ms > kSlowFrameMs) {
      char slow[120];
      std::snprintf(slow, sizeof slow, "stats: slow frame of %.1f ms at t=%.2f s in '%s'", ms, Time::realtimeAsDouble(),
                    sceneName.c_str());
      Log::Info(slow);
    }
    if (!watch_.Record(ms, Time::frameCount(), Time::realtimeAsDouble(), active ? active->id : 0, sceneName)) {
      Application::EndRun(1, "--max-frame-ms: frame took " + FrameWatch::Describe(watch_.over()));
      return;
    }
    if (every_ <= 0) return;
    sumMs_ += ms;
    maxMs_ = std::max(maxMs_, ms);
    ++frames_;
    if (Time::realtimeAsDouble() + 1e-9 < next_) return;
    next_ += every_;
    // Draw calls of the last frame: the 3D passes, and the interface overlay on top.
    const RenderSubsystem* render = World::Current().GetSubsystem<RenderSubsystem>();
    const UiSubsystem* ui = World::Current().GetSubsystem<UiSubsystem>();
    char line[240];
    std::snprintf(line, sizeof line,
                  "stats: t=%.0f s frames=%ld frame_ms_mean=%.3f frame_ms_max=%.3f rss_kb=%ld render_scale=%.2f draws=%d "
                  "ui_draws=%d worst_ms=",
                  Time::realtimeAsDouble(), frames_, frames_ ? sumMs_ / static_cast<double>(frames_) : 0.0, maxMs_,
                  ResidentKb(), static_cast<double>(QualitySettings::appliedRenderScale()),
                  render ? render->stats().drawCalls : 0, ui ? ui->glDrawCalls() : 0);
    Log::Info(line + WorstText());
    sumMs_ = maxMs_ = 0;
    frames_ = 0;
  }

  // The run's worst frame outside its first second and the scenes' first frames:
  // "43.2 ms (frame ...)", or "none".
  std::string WorstText() const { return watch_.worst().ms > 0 ? FrameWatch::Describe(watch_.worst()) : "none"; }

 private:
  static long ResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
  }
  double every_;  // <= 0: no stats lines
  double next_;
  FrameWatch watch_;
  std::FILE* log_ = nullptr;
  std::uint64_t shots_ = 0;
  std::chrono::steady_clock::time_point lastEnd_{};
  double sumMs_ = 0, maxMs_ = 0;
  long frames_ = 0;
};

Application::~Application() {
  world_.reset();
  if (store_) {
    Prefs::Flush();
    Prefs::Install(nullptr);
  }
  store_.reset();
  lock_.reset();
  if (!temporaryDataDir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(temporaryDataDir_, ec);
    if (ec) Log::Warning("demo: the temporary data folder " + temporaryDataDir_ + " could not be removed: " + ec.message());
  }
  if (g_app == this) g_app = nullptr;
}

void Application::EndRun(int exitCode, const std::string& error) {
  Log::Error(error);
  if (Application* app = Current()) {
    app->exitCode_ = exitCode;
    app->quit_ = true;
  } else if (World* w = World::CurrentOrNull()) {
    w->RequestQuit();
  }
}

Application* Application::Current() { return g_app; }

bool Application::StartScene() {
  const std::string name = options_.scene.empty() ? kLaunchScene : options_.scene;
  if (!SceneManager::SceneExists(name)) {
    Log::Error("scene " + QuotedText(name) + " does not exist (looked in " + MessageText(Assets::ContentRoot(), 200) + "/scenes)");
    // A mistyped --scene is a bad command line; the launch scene missing is broken content.
    if (!options_.scene.empty()) exitCode_ = 2;
    return false;
  }
  if (!SceneManager::LoadScene(name)) return false;
  // The load takes effect at the end of this first frame.
  if (headless_) world_->Step(0.0);
  else world_->Tick();
  if (SceneManager::GetActiveScene().name != name) {
    Log::Error("scene " + QuotedText(name) + " could not be started");
    return false;
  }
  return true;
}

bool Application::SetUpAds(std::string& error) {
  AdSettings settings;
  const std::string file = Assets::ContentRoot() + "/config/ads.json";
  if (!LoadAdSettingsFile(file, settings, error)) return false;
  if (!options_.ads.empty() && !ParseAdSettings(options_.ads, settings, error)) return false;
  AdNetworkSubsystem::Install(*world_, settings);
  world_->AddSubsystem(std::make_unique<AdOverlaySubsystem>());  // after input and the interface
  return true;
}

bool Application::SetUpScript(int& exitCode) {
  if (options_.demo && options_.script.empty()) options_.script = Assets::ContentRoot() + "/scripts/demo.script";
  if (options_.script.empty()) return true;
  const std::string name = QuotedText(options_.script, 200);
  std::error_code ec;
  if (std::filesystem::is_directory(options_.script, ec)) {
    std::fprintf(stderr, "quillmoor-parking: --script: %s is a folder, not a script file\n", name.c_str());
    exitCode = 2;
    return false;
  }
  // A script is a few hundred lines; a huge file is a wrong path, not a script to read whole.
  constexpr std::uintmax_t kMaxScriptBytes = 16u << 20;
  if (const std::uintmax_t size = std::filesystem::file_size(options_.script, ec); !ec && size > kMaxScriptBytes) {
    std::fprintf(stderr, "quillmoor-parking: --script: %s is larger than 16 MB (%ju bytes), not a script\n",
                 name.c_str(), size);
    exitCode = 2;
    return false;
  }
  std::ifstream in(options_.script, std::ios::binary);
  std::stringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    std::fprintf(stderr, "quillmoor-parking: --script: %s cannot be read\n", name.c_str());
    exitCode = 2;
    return false;
  }
  std::vector<ScriptCommand> commands;
  std::string error;
  if (!ParseScript(text.str(), commands, error)) {
    std::fprintf(stderr, "script %s: %s\n", MessageText(options_.script, 200).c_str(), error.c_str());
    exitCode = 1;
    return false;
  }
  // First subsystem: its commands act before input and the interface read this frame.
  auto runner = std::make_unique<ScriptRunner>(options_.script, std::move(commands), scriptHooks_, [this](int code) {
    exitCode_ = code;
    quit_ = true;
  });
  script_ = runner.get();
  world_->AddSubsystem(std::move(runner));
  return true;
}

int Application::Run() {
  if (const int code = Begin(); code >= 0) return code;
  for (;;) {
    // Windowed: pace to the target frame rate (vertical sync is often unavailable, and a
    // phone-sized game has no use for more than 60 frames a second).
    const auto frameStart = std::chrono::steady_clock::now();
    if (!Frame()) break;
    if (headless_) continue;
    if (frameSource_ || world_->frameSource()) {
      std::this_thread::sleep_until(frameStart + std::chrono::duration<double>(std::clamp(frameWallSeconds_, 0.0, 1.0)));
      continue;
    }
    int fps = Screen::targetFrameRate > 0 ? Screen::targetFrameRate : options_.maxFps;
    if (options_.maxFps > 0 && fps > options_.maxFps) fps = options_.maxFps;
    if (fps > 0) std::this_thread::sleep_until(frameStart + std::chrono::microseconds(1000000 / fps));
  }
  return Finish();
}

int Application::Begin() {
  Log::SetLevel(options_.logLevel);
  Random::InitState(options_.seed);
  const std::string contentDir = options_.contentDir.empty() ? builtInContentDir_ : options_.contentDir;
  {
    std::error_code ec;
    if (!std::filesystem::is_directory(contentDir, ec)) {
      std::fprintf(stderr, "quillmoor-parking: --content: %s is not a folder\n", QuotedText(contentDir, 200).c_str());
      return 2;
    }
    // Checked before anything reads from it, or the first file looked for (the ad settings)
    // would be the one blamed.
    if (!std::filesystem::is_directory(std::filesystem::path(contentDir) / "scenes", ec)) {
      std::fprintf(stderr, "quillmoor-parking: --content: %s is not a content folder (it has no scenes folder)\n",
                   QuotedText(contentDir, 200).c_str());
      return 2;
    }
  }
  Assets::SetContentRoot(contentDir);
  QualitySettings::SetRenderScale(options_.renderScale);

  // One game per data folder: two would each keep their own memory copy and overwrite the
  // other's progress.
  if (options_.demo && options_.dataDir.empty()) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "quillmoor-demo-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::fprintf(stderr, "quillmoor-parking: --demo: no temporary data folder could be made in %s (%s); give one with --data-dir\n",
                   QuotedText(base.string(), 200).c_str(), std::strerror(errno));
      return 2;
    }
    temporaryDataDir_ = pattern;
    options_.dataDir = pattern;
    Log::Info("demo: playing on the temporary data folder " + pattern + ", removed at the end");
  }
  const std::string dataDir = options_.dataDir.empty() ? DefaultDataDir() : options_.dataDir;
  lock_ = std::make_unique<DataFolderLock>();
  if (options_.memoryStore) {
    store_ = std::make_unique<MemoryStore>();
  } else switch (lock_->Take(dataDir)) {
    case DataFolderLock::State::Held: break;
    case DataFolderLock::State::Busy:
      std::fprintf(stderr, "quillmoor-parking: %s; only one game can run on a data folder\n", lock_->message().c_str());
      return 2;
    case DataFolderLock::State::Unavailable:
      Log::Warning("store: " + lock_->message() + "; running without the data folder's lock");
      break;
  }
  if (!store_) store_ = OpenStore(dataDir);
  Prefs::Install(store_.get());
  // Said once the folder is ours: a game refused its data folder says that one thing only, and
  // an installed game reads the content beside its executable.
  Log::Info("content: " + contentDir);

  // Headless runs step a manual clock by --fixed-dt as fast as possible (deterministic);
  // windowed play follows the real clock.
  world_ = std::make_unique<World>(std::make_unique<ManualClock>());
  headless_ = true;
  // Script hooks the engine layer can answer itself; window backends may add more.
  scriptHooks_.ads = [](const std::string& action, std::string& error) {
    AdNetwork* net = AdNetworkSubsystem::Find();
    if (!net) return error = "no ad network", false;
    bool ok = action == "close" ? net->CloseAdvert() : net->CompleteAdvert();
    if (!ok) error = "no advert on screen that can be " + std::string(action == "close" ? "closed" : "completed");
    return ok;
  };
  if (!options_.headless) {
    std::string error;
    const bool hasDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("SDL_VIDEODRIVER");
    if (!hasDisplay) {
      Log::Info("no display: running headless (use --headless to say so, or run under a desktop to play)");
    } else if (!windowBackends_) {
      Log::Info("this build has no window backend: running headless");
    } else if (!windowBackends_(*this, error)) {
      Log::Warning("window could not start (" + error + "): running headless");
    } else {
      headless_ = false;
      if (!frameSource_) world_->SetClock(std::make_unique<RealClock>());
    }
  }
  int scriptExit = 0;
  if (!SetUpScript(scriptExit)) return scriptExit;
  if (commonBackends_) commonBackends_(*this);
  {
    std::string error;
    if (!SetUpAds(error)) {
      std::fprintf(stderr, "quillmoor-parking: --ads: %s\n", error.c_str());
      return 2;
    }
  }
  {
    // In a window a new scene wakes over several frames behind the loading cover, so no frame
    // stalls; headless runs wake it at once (their frames have no one to wait for them).
    constexpr double kWindowSliceMs = 12;
    const double slice = options_.loadSliceMs >= 0 ? options_.loadSliceMs : (headless_ ? 0.0 : kWindowSliceMs);
    world_->AddSubsystem(std::make_unique<SceneSubsystem>())->SetSliceMs(slice);
  }
  world_->AddSubsystem(std::make_unique<LoadingCoverSubsystem>());
  world_->AddSubsystem(std::make_unique<StoreFlushSubsystem>());  // flushes what the frame wrote
  world_->AddSubsystem(std::make_unique<GoodCopySubsystem>());    // after the flush
  world_->AddSubsystem(std::make_unique<StoreNoticeSubsystem>());  // what the flushes told the player
  // Windowed runs always watch their frames (the closing line names the worst); headless ones
  // only when asked, their frames being as fast as the machine allows.
  if (!headless_ || options_.statsEvery > 0 || options_.maxFrameMs > 0 || !options_.frameLog.empty())
    stats_ = world_->AddSubsystem(
        std::make_unique<StatsSubsystem>(options_.statsEvery, options_.maxFrameMs, options_.frameLog));
  if (options_.autopilot) {
    std::string error = "this build has no autopilot";
    if (!scriptHooks_.autopilot || !scriptHooks_.autopilot(true, error)) {
      std::fprintf(stderr, "quillmoor-parking: --autopilot: %s\n", error.c_str());
      return 2;
    }
  }

  if (!StartScene()) return exitCode_ != 0 ? exitCode_ : 1;
  return -1;
}

bool Application::Frame() {
  if (quit_ || world_->quitRequested()) return false;
  // The run's own clock: game time stands still while an advert pauses the game.
  if (options_.seconds >= 0 && Time::realtimeAsDouble() + 1e-9 >= options_.seconds) {
    if (script_) script_->EndedEarly("the run ended at --seconds " + Strings::FromFloat(static_cast<float>(options_.seconds)));
    return false;
  }
  if (world_->frameSource()) {
    // Unseen frames run back to back for at most a shown frame's time (a 60th of a second),
    // then one is shown, so the window stays responsive while a source skips ahead.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(16667);
    for (;;) {
      const auto* pushed = world_->frameSource();
      if (!pushed) return true;  // popped by the frame before
      const FrameStep step = (*pushed)();
      const bool last = step.draw || std::chrono::steady_clock::now() >= until || world_->quitRequested();
      world_->SetDrawing(step.draw || last);
      world_->Step(step.seconds);
      world_->SetDrawing(true);
      frameWallSeconds_ = step.draw ? step.wallSeconds : 0.0;
      if (last) break;
    }
  } else if (frameSource_) {
    const FrameStep step = frameSource_();
    frameWallSeconds_ = step.wallSeconds;
    world_->Step(step.seconds);
  } else if (headless_) {
    world_->Step(options_.fixedDt);
  } else {
    world_->Tick();
  }
  return true;
}

int Application::Finish() {
  if (!world_) return exitCode_;
  if (auto f = std::exchange(beforeFinish_, nullptr)) f();
  if (!headless_ && Time::realtimeAsDouble() > 0) {
    char line[128];
    std::snprintf(line, sizeof line, "ran %llu frames in %.1f s (%.1f frames a second), worst frame ",
                  static_cast<unsigned long long>(Time::frameCount()), Time::realtimeAsDouble(),
                  static_cast<double>(Time::frameCount()) / Time::realtimeAsDouble());
    Log::Info(line + stats_->WorstText());
  } else if (stats_) {
    Log::Info("worst frame " + stats_->WorstText());
  }
  // Objects are destroyed before the final flush: OnDestroy may still write the store.
  world_.reset();
  Prefs::Flush();
  return exitCode_;
}

}  // namespace qm
