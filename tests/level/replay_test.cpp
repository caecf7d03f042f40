// Recorded attempts in the real driving scene: an attempt the autopilot drove runs again from
// its tape alone to the same end, bit for bit, and a changed input is caught; and the files a
// data folder keeps of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <unistd.h>

#include "game/keys.h"
#include "game_world.h"
#include "level/autopilot.h"
#include "level/ghost.h"
#include "level/replays.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/store.h"
#include "platform/audio/audio.h"
#include "platform/core/gameobject.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"
#include "platform/physics/physics.h"
#include "vehicle/replay_session.h"
#include "vehicle/vehicle_controller.h"

namespace Quillmoor::Game {
namespace {

namespace fs = std::filesystem;

class ReplayRun : public Testing::GameWorldTest {
 protected:
  ~ReplayRun() override { Autopilot::SetEnabled(false); }

  double frame = 1.0 / 64;  // the game's headless frame: one physics step each
  int lengthsDiffer = 0;    // frames of the last Replay whose length was not the recorded one

  // The autopilot's attempt at a level, recorded. `steadySeconds` set: played on the real clock
  // reading that steady time (as a window plays), else on the fixed headless frame.
  std::optional<Replay::Tape> Record(int level, std::function<double()> steadySeconds = {}) {
    Replay::Session& s = world.Local<Replay::Session>();
    s.recordAttempts = true;
    s.frameDt = steadySeconds ? 0.0 : frame;
    std::optional<Replay::Tape> tape;
    s.onRecorded = [&](const Replay::Tape& t) { tape = t; };
    Keys::Set(Keys::kCurrentScene, "Levels");
    Keys::Set(Keys::kLevelId, level);
    Autopilot::SetEnabled(true);
    if (steadySeconds) world.SetClock(std::make_unique<qm::RealClock>(steadySeconds));
    StartScene("City");
    for (int i = 0; i < 9000 && !tape; ++i) steadySeconds ? world.Tick() : world.Step(frame);
    EXPECT_TRUE(tape) << "the attempt never ended";
    // The re-run starts at another reading of the clock, as a viewer opened after minutes of play.
    if (steadySeconds) world.SetClock(std::make_unique<qm::ManualClock>(1234.5678));
    Autopilot::SetEnabled(false);
    s.recordAttempts = false;
    return tape;
  }

  // The tape run again in this World on an empty store, as --replay runs it.
  Replays::Verdict Replay(const Replay::Tape& tape) {
    for (const qm::StoreEntry& e : prefs.store.Keys()) prefs.store.DeleteKey(e.key);
    Replays::PrepareReplay(world, tape);
    StartScene("City");
    const Replay::Session& s = world.Local<Replay::Session>();
    std::uint32_t past = 0;
    lengthsDiffer = 0;
    for (std::size_t i = 0; i < tape.frames.size() + 1000; ++i) {
      const std::uint32_t next = s.next;
      world.Step(s.NextFrameSeconds());
      // The frame the tape fed ran as long as the recorded one, to the bit.
      if (s.next > next && std::bit_cast<std::uint64_t>(qm::Time::unscaledDeltaAsDouble()) !=
                               std::bit_cast<std::uint64_t>(tape.frames[next].dt))
        ++lengthsDiffer;
      if (!s.tapeLeft()) ++past;
      if (auto v = Replays::Judge(world, past)) return *v;
    }
    return {false, "never judged"};
  }
};

TEST_F(ReplayRun, AnAttemptRunsAgainExactlyAndAChangedInputIsCaught) {
  Start("fill=0");
  const std::optional<Replay::Tape> tape = Record(0);
  ASSERT_TRUE(tape);
  ASSERT_TRUE(tape->outcome.won);
  EXPECT_EQ(tape->outcome.stars, 3);
  ASSERT_GT(tape->frames.size(), 100u);

  // After a recorded level in the same World (as the career plays level after level).
  const Replays::Verdict same = Replay(*tape);
  EXPECT_TRUE(same.matches) << same.text;

  // One byte of one driving input changed, early in the drive: a steering value, else a part
  // throttle (both are continuous while the autopilot drives).
  Replay::Tape changed = *tape;
  float* input = nullptr;
  std::size_t at = 0;
  for (std::size_t i = 20; i < changed.frames.size() && !input; ++i) {
    Replay::FrameInput& f = changed.frames[i];
    if (std::fabs(f.steer) > 0.05f) input = &f.steer;
    else if (std::fabs(f.throttle) > 0.1f && std::fabs(f.throttle) < 0.99f) input = &f.throttle;
    at = i;
  }
  ASSERT_NE(input, nullptr) << "the autopilot neither steered nor held a part throttle";
  *input = std::bit_cast<float>(std::bit_cast<std::uint32_t>(*input) ^ 0x00000100u);
  const Replays::Verdict diverged = Replay(changed);
  EXPECT_FALSE(diverged.matches) << diverged.text;
  EXPECT_NE(diverged.text.find("diverges"), std::string::npos) << diverged.text;
  const std::optional<std::uint32_t> drift = world.Local<Replay::Session>().firstDrift;
  ASSERT_TRUE(drift) << diverged.text;
  EXPECT_GT(*drift, at);
}

TEST_F(ReplayRun, AnAttemptOnTheRealClockRunsAgainExactly) {
  Start("fill=0");
  // A window's frames: about 60 a second, each a little early or late, with the odd hitch of a
  // busy machine. The steady clock reads seconds since the machine started: a few here, so its
  // readings are fine-grained, and the re-run's clock reads far more (see Record).
  double now = 3.123456789;
  std::uint32_t lcg = 12345;
  auto steady = [&] {
    lcg = lcg * 1664525u + 1013904223u;
    const double jitter = static_cast<double>(lcg >> 8) / static_cast<double>(1u << 24) * 0.006 - 0.003;
    now += (lcg % 97 == 0 ? 0.045 : 1.0 / 60) + jitter;
    return now;
  };
  const std::optional<Replay::Tape> tape = Record(0, steady);
  ASSERT_TRUE(tape);
  ASSERT_TRUE(tape->outcome.won);
  ASSERT_EQ(tape->frameDt, 0.0);
  // The tape goes through its file, as the viewer reads it.
  const Replay::DecodeResult file = Replay::Decode(Replay::Encode(*tape), qm::kPhysicsVersion);
  ASSERT_EQ(file.status, Replay::DecodeStatus::Ok) << file.message;
  const Replays::Verdict same = Replay(file.tape);
  EXPECT_TRUE(same.matches) << same.text;
  EXPECT_EQ(lengthsDiffer, 0);
}

TEST_F(ReplayRun, TheViewerPlaysOnACopyOfTheStoreAndBackGivesEverythingBack) {
  Start("fill=0");
  const std::optional<Replay::Tape> recorded = Record(0);
  ASSERT_TRUE(recorded);
  const auto tape = std::make_shared<const Replay::Tape>(*recorded);
  Replay::Session& s = world.Local<Replay::Session>();
  auto dump = [&] {
    std::string text;
    for (const qm::StoreEntry& e : prefs.store.Keys()) text += e.key + "=" + e.text + "\n";
    return text;
  };
  // One frame as the application runs it while a source is pushed (unseen ones included).
  auto step = [&] {
    if (const auto* source = world.frameSource()) {
      const qm::World::FrameStep next = (*source)();
      world.SetDrawing(next.draw);
      world.Step(next.seconds);
      world.SetDrawing(true);
    } else {
      world.Step(this->frame);
    }
  };

  for (const Replays::WatchFrom from : {Replays::WatchFrom::Result, Replays::WatchFrom::Garage}) {
    SCOPED_TRACE(from == Replays::WatchFrom::Result ? "from the result" : "from the garage");
    s.recordAttempts = true;  // the game records; the viewer must not
    s.onRecorded = [](const Replay::Tape&) { ADD_FAILURE() << "the viewer recorded an attempt"; };
    if (from == Replays::WatchFrom::Garage) {
      StartScene("Garage");  // opened from the garage (which writes its own defaults first)
      for (int i = 0; i < 10; ++i) step();
    }
    const std::string before = dump();
    ASSERT_TRUE(Replays::Watch(tape, from));
    EXPECT_FALSE(Replays::Watch(tape, from)) << "one viewer at a time";
    EXPECT_NE(&qm::Prefs::Current(), &prefs.store);
    for (int i = 0; i < 200; ++i) step();
    EXPECT_TRUE(s.playing());
    EXPECT_NE(qm::GameObject::Find("ReplayViewer"), nullptr);
    EXPECT_EQ(qm::GameObject::Find("Ghost"), nullptr);

    // Back in the middle of the attempt.
    Replays::StopWatching();
    for (int i = 0; i < 3000 && Replays::Watching(); ++i) step();
    ASSERT_FALSE(Replays::Watching());
    EXPECT_EQ(world.frameSource(), nullptr);
    EXPECT_EQ(&qm::Prefs::Current(), &prefs.store);
    EXPECT_TRUE(s.recordAttempts) << "the recorder is back";
    for (int i = 0; i < 3; ++i) step();
    EXPECT_EQ(qm::GameObject::Find("ReplayViewer"), nullptr);
    if (from == Replays::WatchFrom::Result) {
      EXPECT_EQ(SceneName(), "City");
      const qm::GameObject* panel = qm::GameObject::Find("FinishPanel");
      EXPECT_TRUE(panel && panel->activeInHierarchy()) << "the level's result, as it was won";
    } else {
      EXPECT_EQ(SceneName(), "Garage");
    }
    EXPECT_EQ(dump(), before) << "the player's store is untouched";
  }

  // The pause pop-up's MENU while watching: the garage opens on the player's own store.
  const std::string before = dump();
  ASSERT_TRUE(Replays::Watch(tape, Replays::WatchFrom::Result));
  for (int i = 0; i < 100; ++i) step();
  qm::SceneManager::LoadScene("Garage");
  for (int i = 0; i < 3; ++i) step();
  EXPECT_FALSE(Replays::Watching());
  EXPECT_EQ(world.frameSource(), nullptr);
  EXPECT_EQ(&qm::Prefs::Current(), &prefs.store);
  EXPECT_EQ(SceneName(), "Garage");
  EXPECT_EQ(dump(), before);
  s = {};
}

TEST_F(ReplayRun, TheBestWinDrivesAsAGhostThatNothingCanTouch) {
  Start("fill=0");
  const std::optional<Replay::Tape> tape = Record(0);
  ASSERT_TRUE(tape);
  const fs::path dir = fs::temp_directory_path() / ("qm-ghost-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  std::string error;
  ASSERT_TRUE(Replays::Save(dir.string(), *tape, error)) << error;
  Replays::RecordInto(world, dir.string(), 1, frame);

  // Another attempt at the level, the car left standing: the ghost drives off on its own.
  StartScene("City");
  for (int i = 0; i < 5; ++i) world.Step(frame);
  qm::GameObject* ghost = qm::GameObject::Find("Ghost");
  ASSERT_NE(ghost, nullptr);
  EXPECT_FALSE(ghost->GetComponentsInChildren<qm::MeshRenderer>().empty());
  EXPECT_TRUE(ghost->GetComponentsInChildren<qm::Collider>(true).empty());
  EXPECT_TRUE(ghost->GetComponentsInChildren<qm::Rigidbody>(true).empty());
  EXPECT_TRUE(ghost->GetComponentsInChildren<qm::AudioSource>(true).empty());
  for (int i = 0; i < 200; ++i) world.Step(frame);
  qm::Vector3 want;
  float yaw = 0;
  ReplayGhost::PoseAt(*tape, 205 * frame, want, yaw);
  EXPECT_LT((ghost->transform()->position() - want).magnitude(), 0.5f);
  const VehicleController2017* car = qm::FindObjectOfType<VehicleController2017>();
  ASSERT_NE(car, nullptr);
  EXPECT_GT((ghost->transform()->position() - car->transform()->position()).magnitude(), 3.0f) << "the ghost did not drive";

  // Switched off in the settings: no ghost.
  Keys::Set(Keys::kGhost, 0);
  StartScene("City");
  for (int i = 0; i < 5; ++i) world.Step(frame);
  EXPECT_EQ(qm::GameObject::Find("Ghost"), nullptr);
  fs::remove_all(dir);
}

class ReplayFiles : public ::testing::Test {
 protected:
  ReplayFiles() : dir(fs::temp_directory_path() / ("qm-replays-" + std::to_string(::getpid()))) { fs::remove_all(dir); }
  ~ReplayFiles() override { fs::remove_all(dir); }

  static Replay::Tape Attempt(int level, bool won, int stars, int timeLeft) {
    Replay::Tape t;
    t.physicsVersion = qm::kPhysicsVersion;
    t.level = level;
    t.frames.resize(50);
    t.outcome = {true, won, stars, timeLeft, 3 - stars, 50, 0};
    return t;
  }
  std::optional<Replay::Tape> Best(int level) const {
    std::string why;
    return Replays::Load(Replays::BestFile(dir.string(), level), why);
  }

  fs::path dir;
};

TEST_F(ReplayFiles, KeepsTheLatestTenAndTheBestWinOfEachLevel) {
  std::string error;
  // Level 3: a loss, then wins better and worse by turns; level 4 beside it, untouched.
  const struct {
    bool won;
    int stars, timeLeft;
  } attempts[] = {{false, 0, 0}, {true, 1, 900}, {true, 3, 100}, {true, 2, 2000}, {true, 3, 400}, {true, 3, 300}};
  ASSERT_TRUE(Replays::Save(dir.string(), Attempt(3, true, 1, 10), error)) << error;
  for (int round = 0; round < 2; ++round)
    for (const auto& a : attempts) ASSERT_TRUE(Replays::Save(dir.string(), Attempt(2, a.won, a.stars, a.timeLeft), error)) << error;

  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Replays::Folder(dir.string()))) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::vector<std::string> want = {"level-3-best.qmr"};
  for (int seq = 3; seq <= 12; ++seq) want.push_back("level-3-" + std::to_string(seq) + ".qmr");
  want.push_back("level-4-1.qmr");
  want.push_back("level-4-best.qmr");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names, want);

  const std::optional<Replay::Tape> best = Best(2);
  ASSERT_TRUE(best);
  EXPECT_EQ(best->outcome.stars, 3);
  EXPECT_EQ(best->outcome.timeLeftSteps, 400);
}

TEST_F(ReplayFiles, ALossIsNeverTheBestAndAnUnreadableBestGivesWay) {
  std::string error;
  ASSERT_TRUE(Replays::Save(dir.string(), Attempt(0, false, 0, 999), error)) << error;
  EXPECT_FALSE(fs::exists(Replays::BestFile(dir.string(), 0)));

  fs::create_directories(Replays::Folder(dir.string()));
  {
    std::ofstream junk(Replays::BestFile(dir.string(), 0), std::ios::binary);
    junk << "QMREPLAY but cut short";
  }
  ASSERT_TRUE(Replays::Save(dir.string(), Attempt(0, true, 1, 5), error)) << error;
  const std::optional<Replay::Tape> best = Best(0);
  ASSERT_TRUE(best);
  EXPECT_EQ(best->outcome.stars, 1);
}

}  // namespace
}  // namespace Quillmoor::Game
