#pragma once
// Recorded attempts on disk, and the re-run of one that proves it ends the same.
//
// Files live in "replays/" of the data folder, one per attempt:
//   level-<N>-<seq>.qmr    the latest attempts of level N (1-based), seq counting up; the
//                          oldest beyond kKeptPerLevel are removed
//   level-<N>-best.qmr     the best won attempt of level N (Replay::Better), kept apart
// Each is written to a temporary name, flushed and renamed, so a file is whole or absent.

#include <cstdint>
#include <optional>
#include <string>

#include "vehicle/replay_tape.h"

namespace qm {
class World;
}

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

// Prepares a World whose store is the run's own memory to re-run `tape`: the keys the driving
// scene reads (mode, level, car, driver, controls) and the tape in the player. The caller then
// loads the driving scene.
void PrepareReplay(qm::World& world, const Replay::Tape& tape);

// How a re-run compared with its recording.
struct Verdict {
  bool matches = false;
  std::string text;  // one line, for the terminal
};
// Once the re-run is over (its attempt ended, or the tape ran out long enough ago): the verdict;
// nullopt while it should go on. `framesPastTape` counts frames run after the last recorded one.
std::optional<Verdict> Judge(qm::World& world, std::uint32_t framesPastTape);

}  // namespace Quillmoor::Game::Replays
