#pragma once
// A recorded attempt: what the car was given each frame, enough to run the attempt again
// exactly, and the result it ended with so a re-run can prove it ended the same.
//
// The driving simulation advances in frames (the car writes its wheels in Update), so the tape
// holds one entry per frame in which game time passed, from the first frame the input
// component ran, with the frame's exact length. A re-run steps a manual clock by those lengths:
// on the fixed clock they are the fixed frame; on the real clock they are whole quanta of
// qm::kFrameQuantum, which a manual clock reproduces bit for bit, so either re-runs exactly.
//
// File layout (little-endian), see Encode:
//   "QMREPLAY" | u16 format | u16 physics | header | u32 frames | u32 checkpoints |
//   u32 packed bytes | packed frames and checkpoints | outcome | "END!"
// The packed part is range coded (vehicle/range_coder.h): each value is predicted from the
// frames before it (the same value, one of the last few held, or extrapolated from the last
// ones) and only what the guess missed is stored: a held key costs a hundredth of a bit a
// frame, a key's axis ramping a few bits, an analogue value that moves every frame (a pad's
// stick, the autopilot's steering) 10 to 16 bits, as its low bits are noise no guess knows.
// Every value comes back bit for bit. Format 2 files (run lengths of unchanged frames, plain
// floats) are still read.

#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Quillmoor::Replay {

// Bumped whenever the layout below changes; files of another format are refused, never
// guessed at.
inline constexpr std::uint16_t kFormatVersion = 3;
// The oldest format still read (players keep their best attempts across updates).
inline constexpr std::uint16_t kOldestFormatRead = 2;

// What the figure on foot was given in a frame (all zero while driving). Each controller reads
// its own part; the values are the ones it acted on, after its own arithmetic, so a re-run
// moves the figure bit for bit.
struct FootInput {
  // Keys and mouse (CharacterControl).
  float moveX = 0, moveZ = 0;  // the "Horizontal" and "Vertical" axes, -1..1
  float turn = 0;              // degrees the body turns this frame (mouse, pad's right stick)
  float tilt = 0;              // degrees the view pitches up this frame
  bool run = false;            // left Shift
  // The touch sticks (MobileControl).
  float stickX = 0, stickZ = 0;  // the movement stick's deflection, -1..1
  bool lookHeld = false;         // a finger holds the look stick
  float lookPitch = 0, lookYaw = 0;  // degrees: the view it sets while held

  bool operator==(const FootInput&) const = default;
};

struct FrameInput {
  double dt = 0.02;         // unscaled seconds of the frame
  float throttle = 0;       // -1..1; negative brakes, then reverses
  float steer = 0;          // -1..1, positive right
  bool handBrake = false;
  bool cameraPress = false;  // the camera cycler was pressed this frame
  bool getOutPress = false;  // the get-out control was pressed this frame
  FootInput foot;

  bool operator==(const FrameInput&) const = default;
};

// Every this many frames the car's pose is kept: for the ghost, and to name the first frame
// at which a re-run drifts.
inline constexpr std::uint32_t kCheckpointEvery = 10;

struct Checkpoint {
  std::uint32_t frame = 0;     // index of the frame whose Update saw this pose
  // Of the exact pose (bits of position and rotation), folded to 16 bits: enough to name the
  // frame a re-run drifts at (a drift missed by one checkpoint is caught by the next; the
  // outcome's 64-bit hash is the verdict).
  std::uint16_t poseHash = 0;
  // Where the car stood, for the ghost: kept to the centimetre and the tenth of a degree in a
  // file (the exact pose is in the hash).
  float x = 0, y = 0, z = 0;   // world metres
  float yaw = 0;               // degrees

  bool operator==(const Checkpoint&) const = default;
};

struct Outcome {
  bool ended = false;       // the attempt was won or lost (else abandoned)
  bool won = false;
  std::int32_t stars = 0;
  std::int32_t timeLeftSteps = -1;  // countdown left in 0.02 s steps; -1 without a countdown
  std::int32_t touches = 0;
  std::uint32_t frames = 0;         // frames recorded when the attempt ended
  std::uint64_t poseHash = 0;       // of the car's (and a coupled trailer's) final pose

  bool operator==(const Outcome&) const = default;
};

struct Tape {
  std::uint16_t physicsVersion = 0;
  std::uint64_t seed = 0;          // the run's --seed
  std::uint64_t randomState = 0;   // the engine generator's state when the attempt began
  std::string mode = "Levels";     // play mode ("CurrentScene")
  std::int32_t level = 0;          // 0-based career index ("LevelID")
  std::int32_t car = 0;            // "CarIndex"
  std::int32_t character = 0;      // "CharacterIndex"
  std::int32_t controlType = 0;    // "ControlType"
  float fixedDt = 0.02f;           // the physics step, seconds
  // The frame length of a run on the fixed clock (headless); 0 for play on the real clock,
  // whose frames each keep their own length (whole quanta of qm::kFrameQuantum).
  double frameDt = 0.02;
  std::vector<FrameInput> frames;
  std::vector<Checkpoint> checkpoints;
  Outcome outcome;
};

std::string Encode(const Tape& tape);

enum class DecodeStatus {
  Ok,
  NotAReplay,       // no replay signature: another kind of file
  OtherFormat,      // a replay of another format version
  OtherPhysics,     // recorded with another physics version
  Truncated,        // ends before its last section
  Damaged,          // impossible values inside
};

struct DecodeResult {
  DecodeStatus status = DecodeStatus::Ok;
  std::string message;  // one plain line for anything but Ok
  Tape tape;
};

// Reads a file's bytes. `physicsVersion` is the running build's: a tape of another physics
// version is refused (the same inputs would not drive the same way).
DecodeResult Decode(std::string_view bytes, std::uint16_t physicsVersion);

// Whether `a` is a better attempt than `b`: a win over a loss, then more stars, then more time
// left, then fewer touches.
bool Better(const Outcome& a, const Outcome& b);

// 64-bit FNV-1a, the hash of poses.
std::uint64_t Fnv1a(const void* data, std::size_t size, std::uint64_t h = 1469598103934665603ull);

// A pose hash folded for a checkpoint (format 2 files kept the 32-bit fold, which folds on).
inline std::uint16_t CheckpointHash(std::uint64_t h) {
  const auto h32 = static_cast<std::uint32_t>(h ^ (h >> 32));
  return static_cast<std::uint16_t>(h32 ^ (h32 >> 16));
}

}  // namespace Quillmoor::Replay
