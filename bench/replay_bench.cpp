// Recorded attempts in the real driving scene (the career's tenth level, headless, null
// renderer):
//  - BM_Replay_RecordFrame: what recording adds to one frame: the input component's append
//    and, every tenth frame, the pose checkpoint. Budget: 2 µs.
//  - BM_Replay_HeadlessLevel: a whole recorded attempt run again from its tape, as --replay
//    runs it; "x_real_time" is game seconds per wall second of its frames. Goal: over 200.
//    "load_ms" is the driving scene's build before them (every level of the career is in it).
//  - BM_Replay_WriteFile / BM_Replay_ReadFile: the autopilot's attempt packed into a file's bytes
//    (as the attempt ends) and read back (as a replay starts), per frame; "bytes_per_minute" is
//    the file's size for a minute of that driving.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

#include "game/keys.h"
#include "headless_game_world.h"
#include "level/autopilot.h"
#include "level/replays.h"
#include "platform/ads/ad_network_subsystem.h"
#include "platform/ads/ad_settings.h"
#include "platform/anim/tween.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/render_subsystem.h"
#include "platform/scene/content_path.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/store.h"
#include "platform/ui/ui_subsystem.h"
#include "vehicle/replay_session.h"
#include "vehicle/replay_tape.h"
#include "vehicle/vehicle_controller.h"

namespace {

constexpr double kFrame = 0.02;
constexpr int kLevel = 9;

// The headless game's World over a memory store.
class GameWorld {
 public:
  GameWorld() {
    qm::Log::SetLevel(qm::LogLevel::Error);
    qm::Assets::SetContentRoot(QM_CONTENT_DIR);
    qm::Prefs::Install(&store_);
    Quillmoor::Bench::AddHeadlessGameSubsystems(world);
  }
  ~GameWorld() { qm::Prefs::Install(nullptr); }

  void StartLevel() {
    Quillmoor::Keys::Set(Quillmoor::Keys::kCurrentScene, "Levels");
    Quillmoor::Keys::Set(Quillmoor::Keys::kLevelId, kLevel);
    qm::SceneManager::LoadScene("City");
    world.Step(0.0);
  }

  // The autopilot's attempt at the level.
  std::optional<Quillmoor::Replay::Tape> Record() {
    auto& s = world.Local<Quillmoor::Replay::Session>();
    s.recordAttempts = true;
    s.frameDt = kFrame;
    std::optional<Quillmoor::Replay::Tape> tape;
    s.onRecorded = [&](const Quillmoor::Replay::Tape& t) { tape = t; };
    Quillmoor::Game::Autopilot::SetEnabled(true);
    StartLevel();
    for (int i = 0; i < 10000 && !tape; ++i) world.Step(kFrame);
    Quillmoor::Game::Autopilot::SetEnabled(false);
    s = {};
    return tape;
  }

  qm::World world;

 private:
  qm::MemoryStore store_;
};

void BM_Replay_RecordFrame(benchmark::State& state) {
  GameWorld g;
  g.StartLevel();
  for (int i = 0; i < 100; ++i) g.world.Step(kFrame);  // the car is spawned and settled
  qm::World::Scope current(g.world);
  auto& s = g.world.Local<Quillmoor::Replay::Session>();
  s.recordAttempts = true;
  s.frameDt = kFrame;
  const auto* car = qm::FindObjectOfType<Quillmoor::VehicleController2017>();
  Quillmoor::Replay::FrameInput io;
  bool fed = false;
  std::int64_t frames = 0;
  for (auto _ : state) {
    if (!s.recording || s.recording->frames.size() >= 15000) {  // five minutes, then a new attempt
      state.PauseTiming();
      Quillmoor::Replay::BeginAttempt();
      state.ResumeTiming();
    }
    io.steer = static_cast<float>(frames % 97) * 0.01f;
    Quillmoor::Replay::Frame(io, fed, car);
    benchmark::DoNotOptimize(fed);
    ++frames;
  }
  state.SetItemsProcessed(frames);
}
BENCHMARK(BM_Replay_RecordFrame);

void BM_Replay_HeadlessLevel(benchmark::State& state) {
  GameWorld g;
  const std::optional<Quillmoor::Replay::Tape> tape = g.Record();
  if (!tape || !tape->outcome.won) {
    state.SkipWithError("the autopilot's attempt was not recorded as a win");
    return;
  }
  double gameSeconds = 0, loadSeconds = 0;
  bool matched = true;
  for (auto _ : state) {
    // The scene's build is the level's own start-up, whatever plays in it (its own figure,
    // load_ms): the re-run's speed is that of its frames.
    state.PauseTiming();
    const auto loadStart = std::chrono::steady_clock::now();
    Quillmoor::Game::Replays::PrepareReplay(g.world, *tape);
    qm::SceneManager::LoadScene("City");
    g.world.Step(0.0);
    loadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
    state.ResumeTiming();
    std::uint32_t past = 0;
    std::optional<Quillmoor::Game::Replays::Verdict> v;
    while (!v) {
      g.world.Step(kFrame);
      gameSeconds += kFrame;
      if (!g.world.Local<Quillmoor::Replay::Session>().tapeLeft()) ++past;
      v = Quillmoor::Game::Replays::Judge(g.world, past);
    }
    matched = matched && v->matches;
  }
  if (!matched) state.SkipWithError("a re-run diverged");
  state.counters["x_real_time"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
  state.counters["frames"] = static_cast<double>(tape->frames.size());
  state.counters["load_ms"] = 1000.0 * loadSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Replay_HeadlessLevel)->Unit(benchmark::kMillisecond);

void BM_Replay_WriteFile(benchmark::State& state) {
  GameWorld g;
  const std::optional<Quillmoor::Replay::Tape> tape = g.Record();
  if (!tape) {
    state.SkipWithError("the autopilot's attempt was not recorded");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string file = Quillmoor::Replay::Encode(*tape);
    bytes = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tape->frames.size()));
  state.counters["bytes_per_minute"] = static_cast<double>(bytes) * 60.0 / (kFrame * static_cast<double>(tape->frames.size()));
}
BENCHMARK(BM_Replay_WriteFile);

void BM_Replay_ReadFile(benchmark::State& state) {
  GameWorld g;
  const std::optional<Quillmoor::Replay::Tape> tape = g.Record();
  if (!tape) {
    state.SkipWithError("the autopilot's attempt was not recorded");
    return;
  }
  const std::string file = Quillmoor::Replay::Encode(*tape);
  for (auto _ : state) {
    const Quillmoor::Replay::DecodeResult r = Quillmoor::Replay::Decode(file, tape->physicsVersion);
    if (r.status != Quillmoor::Replay::DecodeStatus::Ok) state.SkipWithError(r.message.c_str());
    benchmark::DoNotOptimize(r.tape.frames.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tape->frames.size()));
}
BENCHMARK(BM_Replay_ReadFile);

}  // namespace
