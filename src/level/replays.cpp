#include "level/replays.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <variant>
#include <vector>

#include "game/car_ownership.h"
#include "game/keys.h"
#include "level/ghost.h"
#include "level/replay_viewer.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/store.h"
#include "platform/system/files.h"
#include "vehicle/replay_session.h"

namespace Quillmoor::Game::Replays {

namespace fs = std::filesystem;

namespace {

// A recording of one attempt is some KB; anything this large is not one.
constexpr std::size_t kMaxFileBytes = 64u << 20;
// The viewer opened in the game: what it replaced, given back by Back.
struct WatchState {
  bool active = false;
  WatchFrom from = WatchFrom::Result;
  std::unique_ptr<qm::MemoryStore> store;  // the re-run's: a copy of the player's at the start
  qm::Store* players = nullptr;   // installed again at the end
  Replay::Session recorder;       // the World's recorder (and its ghost), back at the end
  float fixedDt = 0.02f;

  // A run that ends while a recording is watched: the store left behind is the player's (it
  // is flushed after the World is gone), never this one.
  ~WatchState() {
    if (active) qm::Prefs::Install(players);
  }
};

WatchState& Watched() { return qm::World::Current().Local<WatchState>(); }

void CopyStore(const qm::Store& from, qm::Store& to) {
  for (const qm::StoreEntry& e : from.Keys()) {
    const qm::StoreValue* v = from.Find(e.key);
    if (!v) continue;
    if (const int* i = std::get_if<int>(v)) to.SetInt(e.key, *i);
    else if (const float* f = std::get_if<float>(v)) to.SetFloat(e.key, *f);
    else if (const std::string* t = std::get_if<std::string>(v)) to.SetString(e.key, *t);
  }
}

// `returning`: Back, which goes where the viewer was opened from; else the game's own buttons
// are taking the player elsewhere, and only the store, clock and recorder go back.
void GiveBack(bool returning) {
  WatchState& w = Watched();
  if (!w.active) return;
  qm::World& world = qm::World::Current();
  w.active = false;
  qm::Prefs::Install(w.players);
  world.Local<Replay::Session>() = std::move(w.recorder);
  qm::Time::SetFixedDeltaTime(w.fixedDt);
  world.PopFrameSource();
  if (ReplayViewer* ui = qm::FindObjectOfType<ReplayViewer>()) {
    if (returning) ui->ShowDrivingHud();
    qm::Destroy(ui->gameObject());
  }
  w.store.reset();
  w.players = nullptr;
  if (returning && w.from == WatchFrom::Garage) qm::SceneManager::LoadScene("Garage");
}

std::string Prefix(int level) { return "level-" + std::to_string(Keys::LevelNumberOf(level)) + "-"; }

// Sequence numbers of the numbered files of a level, ascending.
std::vector<long> Numbered(const std::string& folder, int level) {
  std::vector<long> seqs;
  std::error_code ec;
  const std::string prefix = Prefix(level);
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) != 0 || e.path().extension() != ".qmr") continue;
    const std::string mid = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    long seq = 0;
    const auto [end, err] = std::from_chars(mid.data(), mid.data() + mid.size(), seq);
    if (err == std::errc{} && end == mid.data() + mid.size() && seq >= 0) seqs.push_back(seq);
  }
  std::sort(seqs.begin(), seqs.end());
  return seqs;
}

std::string StepsText(std::int32_t steps) {
  if (steps < 0) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f s", steps * 0.02);
  return buf;
}

std::string OutcomeText(const Replay::Outcome& o) {
  if (!o.ended) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "left before its end, pose %016" PRIx64, o.poseHash);
    return buf;
  }
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s, %d stars, time left %s, %d touches, pose %016" PRIx64, o.won ? "won" : "lost",
                o.stars, StepsText(o.timeLeftSteps).c_str(), o.touches, o.poseHash);
  return buf;
}

}  // namespace

std::string Folder(const std::string& dataDir) { return (fs::path(dataDir) / "replays").string(); }

std::string BestFile(const std::string& dataDir, int level) {
  return (fs::path(Folder(dataDir)) / (Prefix(level) + "best.qmr")).string();
}

std::optional<Replay::Tape> Load(const std::string& path, std::string& refusal, Replay::DecodeStatus* status) {
  std::string bytes, error;
  if (!qm::Files::ReadAll(path, kMaxFileBytes, bytes, error)) {
    if (status) *status = Replay::DecodeStatus::NotAReplay;
    refusal = error;
    return std::nullopt;
  }
  Replay::DecodeResult r = Replay::Decode(bytes, qm::kPhysicsVersion);
  if (status) *status = r.status;
  if (r.status != Replay::DecodeStatus::Ok) {
    refusal = r.message;
    return std::nullopt;
  }
  return std::move(r.tape);
}

bool Save(const std::string& dataDir, const Replay::Tape& tape, std::string& error) {
  const std::string folder = Folder(dataDir);
  const std::string bytes = Replay::Encode(tape);
  std::vector<long> seqs = Numbered(folder, tape.level);
  const long seq = seqs.empty() ? 1 : seqs.back() + 1;
  const std::string file = (fs::path(folder) / (Prefix(tape.level) + std::to_string(seq) + ".qmr")).string();
  if (!qm::Files::WriteAtomically(file, bytes, error)) return false;
  seqs.push_back(seq);
  std::error_code ec;
  for (std::size_t i = 0; i + kKeptPerLevel < seqs.size(); ++i)
    fs::remove(fs::path(folder) / (Prefix(tape.level) + std::to_string(seqs[i]) + ".qmr"), ec);

  if (!tape.outcome.won) return true;
  const std::string best = BestFile(dataDir, tape.level);
  std::string ignored;
  // A best file this build cannot read (older physics, damaged) gives way to any win.
  const std::optional<Replay::Tape> kept = Load(best, ignored);
  if (kept && !Replay::Better(tape.outcome, kept->outcome)) return true;
  return qm::Files::WriteAtomically(best, bytes, error);
}

void RecordInto(qm::World& world, const std::string& dataDir, std::uint64_t seed, double frameDt) {
  Replay::Session& s = world.Local<Replay::Session>();
  s.recordAttempts = true;
  s.dataDir = dataDir;
  s.runSeed = seed;
  s.frameDt = frameDt;
  s.onRecorded = [dataDir](const Replay::Tape& tape) {
    std::string error;
    if (!Save(dataDir, tape, error)) qm::Log::Warning("replay: the attempt could not be saved: " + error);
  };
  s.onAttemptBegan = [dataDir](int level) { SpawnGhost(dataDir, level); };
}

void RecordEverythingTo(qm::World& world, const std::string& file) {
  Replay::Session& s = world.Local<Replay::Session>();
  s.recordEveryMode = true;
  s.onRecorded = [file](const Replay::Tape& tape) {
    std::string error;
    if (!qm::Files::WriteAtomically(file, Replay::Encode(tape), error))
      qm::Log::Warning("replay: the recording could not be written to " + file + ": " + error);
  };
}

void PrepareReplay(qm::World& world, const Replay::Tape& tape) {
  Keys::Set(Keys::kCurrentScene, tape.mode);
  Keys::Set(Keys::kLevelId, tape.level);
  Keys::Set(Keys::kCarIndex, tape.car);
  Keys::Set(Keys::kCharacterIndex, tape.character);
  Keys::Set(Keys::kControlType, tape.controlType);
  Core::CarOwnership().Grant(tape.car);
  // Every level up to this one open, as it was for the attempt.
  Keys::Set(Keys::kLevelNum, Keys::LevelNumberOf(tape.level));
  qm::Time::SetFixedDeltaTime(tape.fixedDt);
  Replay::Session& s = world.Local<Replay::Session>();
  s = {};
  s.playback = std::make_shared<const Replay::Tape>(tape);
}

bool Watch(std::shared_ptr<const Replay::Tape> tape, WatchFrom from) {
  WatchState& w = Watched();
  if (w.active || !tape) return false;
  qm::World& world = qm::World::Current();
  w.active = true;
  w.from = from;
  w.players = &qm::Prefs::Current();
  w.store = std::make_unique<qm::MemoryStore>();
  CopyStore(*w.players, *w.store);
  qm::Prefs::Install(w.store.get());
  w.recorder = world.Local<Replay::Session>();
  w.fixedDt = qm::Time::fixedDeltaTime();
  PrepareReplay(world, *tape);
  Replay::Session& s = world.Local<Replay::Session>();
  s.onPlaybackBegan = SpawnReplayViewer;
  world.PushFrameSource([&s] { return ViewerFrame(s); });
  qm::SceneManager::LoadScene("City");
  return true;
}

bool Watching() { return Watched().active; }
bool WatchingFromResult() { return Watched().active && Watched().from == WatchFrom::Result; }

void StopWatching() {
  WatchState& w = Watched();
  if (!w.active) {
    qm::World::Current().RequestQuit();
    return;
  }
  Replay::Session& s = qm::World::Current().Local<Replay::Session>();
  if (w.from == WatchFrom::Result && !s.replayed && !s.toEnd) {
    s.toEnd = true;
    s.paused = false;
    return;
  }
  GiveBack(true);
}

void LeftWhileWatching() { GiveBack(false); }

bool Rewind(std::uint32_t frame) {
  Replay::Session& s = qm::World::Current().Local<Replay::Session>();
  if (!s.playing()) return false;
  s.seekTo = frame;
  // From the tape's start at once: the frames before the scene is built again (it is at the end
  // of this one) are then skipped too, as the new attempt's first ones will be.
  s.next = 0;
  return qm::SceneManager::LoadScene(qm::SceneManager::GetActiveScene().name);
}

qm::World::FrameStep ViewerFrame(Replay::Session& s) {
  const double dt = s.NextFrameSeconds();
  if (s.toEnd || (s.seekTo && s.next < *s.seekTo)) return {dt, 0.0, false};
  s.seekTo.reset();
  if (s.paused && !s.stepOnce) return {0.0, 1.0 / 30, true};
  s.stepOnce = false;
  // A frame the recorded window stood still in (dragged, the machine busy) is not waited out.
  return {dt, std::min(dt, 0.25) / s.speed, true};
}

std::optional<Verdict> Judge(qm::World& world, std::uint32_t framesPastTape) {
  Replay::Session& s = world.Local<Replay::Session>();
  if (!s.playback) return Verdict{false, "no recording is being played"};
  const Replay::Outcome& want = s.playback->outcome;
  if (!s.replayed && framesPastTape < kGraceFrames) return std::nullopt;
  Verdict v;
  const Replay::Outcome got = s.replayed.value_or(Replay::Outcome{});
  // The frame count at the end belongs to the comparison: an attempt that ends earlier or later
  // than recorded has diverged even if it ends alike.
  v.matches = s.replayed && got == want;
  if (v.matches) {
    v.text = "replay matches: " + OutcomeText(got) + " after " + std::to_string(got.frames) + " frames";
  } else {
    v.text = "replay diverges: recorded " + OutcomeText(want) + " after " + std::to_string(want.frames) +
             " frames; re-run " + (s.replayed ? OutcomeText(got) + " after " + std::to_string(got.frames) + " frames" : "no end");
    if (s.firstDrift) v.text += "; the car's pose first differs at frame " + std::to_string(*s.firstDrift) + " (checked every " +
                                  std::to_string(Replay::kCheckpointEvery) + " frames)";
    else if (s.playback->checkpoints.empty()) v.text += "; the file has no pose checkpoints to say where";
    else v.text += "; the checkpointed poses all match";
  }
  return v;
}

}  // namespace Quillmoor::Game::Replays
