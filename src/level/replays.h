#pragma once
// Recorded attempts on disk, and the re-run of one that proves it ends the same.
//
// Files live in "replays/" of the data folder, one per attempt:
//   level-<N>-<seq>.qmr    the latest attempts of level N (1-based), seq counting up; the
//                          oldest beyond kKeptPerLevel are removed
//   level-<N>-best.qmr     the best won attempt of level N (Replay::Better), kept apart
// Each is written to a temporary name, flushed and renamed, so a file is whole or absent.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/world.h"

#include "vehicle/replay_session.h"
#include "vehicle/replay_tape.h"

namespace Quillmoor::Game::Replays {

inline constexpr int kKeptPerLevel = 10;

// The folder of the recordings inside a data folder.
std::string Folder(const std::string& dataDir);
// The best recording's path for a 0-based level.
std::string BestFile(const std::string& dataDir, int level);

// Writes a finished attempt: a new numbered file, rotation, and the best file when it beats
// the one kept. False with `error` when the folder cannot be written (the game goes on).
bool Save(const std::string& dataDir, const Replay::Tape& tape, std::string& error);

// Reads and checks a file for this build. `refusal` is set (and nullopt returned) with one
// plain line for a missing or unreadable file or anything Decode refuses.
std::optional<Replay::Tape> Load(const std::string& path, std::string& refusal, Replay::DecodeStatus* status = nullptr);

// Records every career attempt of `world` into dataDir's folder from now on.
void RecordInto(qm::World& world, const std::string& dataDir, std::uint64_t seed, double frameDt);
// After RecordInto: play in every mode is recorded, and each recording (a career attempt when
// it ends; else what was played, when Replay::AbandonAttempt is called as the run ends) is
// written to `file` instead, replacing the one before.
void RecordEverythingTo(qm::World& world, const std::string& file);

// Prepares a World whose store is the run's own memory to re-run `tape`: the keys the driving
// scene reads (mode, level, car, driver, controls) and the tape in the player. The caller then
// loads the driving scene.
void PrepareReplay(qm::World& world, const Replay::Tape& tape);

// After the tape ends, frames a re-run may still need for the referee to score (the win is
// scored a frame after the car is seen parked; a loss may wait for the car to come to rest).
inline constexpr std::uint32_t kGraceFrames = 150;

// The viewer inside the game. `tape` re-runs in the driving scene on its own frame lengths (a
// manual clock of the viewer's) and on a memory store holding a copy of the player's (their
// settings apply; nothing the re-run writes, progress, coins or recordings, reaches their
// store); the viewer's controls stand over it. No ghost drives beside it.
//   from Result  at the attempt's end (Back first runs it there unseen) the player's store and
//                clock come back with the level's result panel standing as it did
//   from Garage  Back gives them back and loads the garage
// False (nothing changes) while a recording is being watched already or without a tape.
enum class WatchFrom { Result, Garage };
bool Watch(std::shared_ptr<const Replay::Tape> tape, WatchFrom from);
bool Watching();
bool WatchingFromResult();
// The viewer's Back (see Watch). Outside Watch (a --replay in a window) it ends the run.
void StopWatching();
// The re-run's scene is going (the game's own buttons, a pause pop-up's MENU or RETRY): the
// player's store, clock and recorder come back before the next scene starts. Called by the
// viewer's controls when they are destroyed; nothing happens after Back.
void LeftWhileWatching();
// Starts the tape being played again from its first frame (the scene loaded anew) and runs it
// unseen to `frame`. False when nothing is being played.
bool Rewind(std::uint32_t frame);
// The frame a played tape asks of the application: its recorded length, shown at the viewer's
// speed; none while paused; unseen while skipping ahead.
qm::World::FrameStep ViewerFrame(Replay::Session& s);

// How a re-run compared with its recording.
struct Verdict {
  bool matches = false;
  std::string text;  // one line, for the terminal
};
// Once the re-run is over (its attempt ended, or the tape ran out long enough ago): the verdict;
// nullopt while it should go on. `framesPastTape` counts frames run after the last recorded one.
std::optional<Verdict> Judge(qm::World& world, std::uint32_t framesPastTape);

}  // namespace Quillmoor::Game::Replays
