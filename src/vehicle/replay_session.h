#pragma once
// The recorder and the player of attempts, kept in the World (a replay World starts clean).
//
// The input component (InputSystem) is the one place both act: while recording it appends what
// it hands the car each frame, whoever decided it (player, script or autopilot); while playing
// it hands the car the tape's frame instead of reading the controls. Everything else in the
// scene (referee, effects, cameras) runs as in play.
//
// An attempt begins when the input component starts in a career level and ends when the
// referee scores it (EndAttempt). A recorded tape then goes to `onRecorded` (the level module
// writes it to the data folder); a played one leaves its outcome in `replayed`.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "vehicle/replay_tape.h"

namespace Quillmoor {
class Trailer;
class VehicleController2017;
}

namespace Quillmoor::Replay {

struct Session {
  // Career attempts are recorded (the game switches this on; tests and tools leave it off).
  bool recordAttempts = false;
  // And play in any other mode too (free driving, on foot), up to AbandonAttempt (--record).
  bool recordEveryMode = false;
  // The car's pose when the last recorded frame was taken: an attempt left before its end
  // ends on it.
  std::uint64_t lastPoseHash = 0;
  std::string dataDir;        // whose replays/ folder they go to (and the best ones come from)
  std::uint64_t runSeed = 0;  // the run's --seed, kept in each tape
  double frameDt = 0;         // the fixed clock's frame length; 0 on the real clock
  std::function<void(const Tape&)> onRecorded;
  std::function<void(int level)> onAttemptBegan;  // a recorded attempt of this 0-based level began
  std::optional<Tape> recording;

  // The tape being played, and the next frame to hand the car.
  std::shared_ptr<const Tape> playback;
  std::uint32_t next = 0;
  std::optional<Outcome> replayed;              // set when the replayed attempt ended
  std::optional<std::uint32_t> firstDrift;      // first checkpoint frame whose pose differs
  // The viewer: the tape held (frames pass no game time), one frame let through, the speed
  // (tape frames shown per real second, relative to their own length).
  bool paused = false;
  bool stepOnce = false;
  double speed = 1.0;
  // Skipping ahead unseen: to this frame of the tape (the time bar), or to the attempt's end.
  std::optional<std::uint32_t> seekTo;
  bool toEnd = false;
  // Called when a played attempt begins (its scene has started): the viewer's controls go up.
  std::function<void()> onPlaybackBegan;
  // Time::frameCount() of the engine frame in which the input component last took (or added) a
  // tape frame, and the figure's input given before it did in that frame.
  std::uint64_t tapeFrameAt = ~std::uint64_t{0};
  FootInput pendingFoot;
  std::uint64_t pendingFootAt = ~std::uint64_t{0};
  // The last attempt recorded in this World (the win panel's to watch).
  std::shared_ptr<const Tape> lastRecorded;

  // The level's trailer, looked up once an attempt (a scene search each checkpoint would cost
  // more than the rest of the recording).
  qm::Ref<Trailer> trailer;
  qm::Ref<qm::Transform> walker;  // the figure on foot, where the scene has one
  bool trailerLooked = false;

  bool playing() const { return playback != nullptr; }
  // Frames of the tape not yet handed out.
  bool tapeLeft() const { return playback && next < playback->frames.size(); }
  // The length of the next frame to run: the tape's while it lasts, its step before and after.
  double NextFrameSeconds() const;
};

// The current World's session.
Session& Current();

// Called by the input component.
void BeginAttempt();
// One frame of input: while playing, `io` is replaced by the tape's frame (and `fed` set);
// while recording, `io` is appended. `car` may be null (spawned a frame later).
void Frame(FrameInput& io, bool& fed, const VehicleController2017* car);

// The figure on foot: each controller's part of FootInput, the keys and mouse or the touch
// sticks (the run key belongs to both). While playing, `io` is replaced by the tape's frame
// (true returned); while recording, `io` goes on the tape with this frame, whether the input
// component takes the frame before or after the controller runs. In a frame in which no game
// time passes the figure is given nothing either way (the attempt stands still).
enum class FootPart { Keys, Touch };
bool Walk(FootPart part, FootInput& io);

// Called by the referee when the attempt is won or lost.
void EndAttempt(bool won, int stars, int timeLeftSteps, int touches);
// Ends the attempt being recorded where it stands (the run is ending): its outcome is not ended,
// its frames and the car's pose at the last of them, and it goes to `onRecorded` like any.
// A re-run of it matches when it reaches that pose after as many frames.
void AbandonAttempt();

// The hash of the car's pose (and a coupled trailer's, and the figure's where the scene has
// one): bits of positions and rotations.
std::uint64_t PoseHash(const VehicleController2017* car);

}  // namespace Quillmoor::Replay
