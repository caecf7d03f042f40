/*
 * Puts an attempt's input on a tape frame by frame, or feeds a tape back and checks that the car
 * passes through the same poses. The state they share is the World's Session. BeginAttempt comes
 * first and either rewinds the tape or opens a recording; with neither, Frame and Walk leave the
 * input as it is. Those two may run in either order within an engine frame, matched up by
 * tapeFrameAt and pendingFootAt. EndAttempt or AbandonAttempt closes a recording and hands it out
 * as a shared constant Tape.
 */
#include "vehicle/replay_session.h"

#include <algorithm>
#include "platform/core/compat.h"

#include "game/keys.h"
#include "platform/core/gameobject.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "vehicle/trailer.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/walking.h"

namespace Quillmoor::Replay {

namespace {

// Hashes the raw bits of the floats, so the smallest difference makes another pose, even 0 against
// -0. Passing the running h along chains several transforms into one hash.
void HashTransform(const qm::Transform* t, std::uint64_t& h) {
  const qm::Vector3 p = t->position();
  const qm::Quaternion q = t->rotation();
  const std::uint32_t bits[7] = {qm::BitCast<std::uint32_t>(p.x), qm::BitCast<std::uint32_t>(p.y),
                                 qm::BitCast<std::uint32_t>(p.z), qm::BitCast<std::uint32_t>(q.x),
                                 qm::BitCast<std::uint32_t>(q.y), qm::BitCast<std::uint32_t>(q.z),
                                 qm::BitCast<std::uint32_t>(q.w)};
  h = Fnv1a(bits, sizeof bits, h);
}

// The drift test in Frame compares only poseHash; position and yaw do not decide a match, and keep
// their defaults when there is no car.
Checkpoint Pose(std::uint32_t frame, const VehicleController2017* car) {
  Checkpoint c;
  c.frame = frame;
  const std::uint64_t h = PoseHash(car);
  c.poseHash = CheckpointHash(h);
  if (car) {
    const qm::Vector3 p = car->transform()->position();
    c.x = p.x;
    c.y = p.y;
    c.z = p.z;
    c.yaw = car->transform()->eulerAngles().y;
  }
  return c;
}

}  // namespace

Session& Current() { return qm::World::Current().Local<Session>(); }

double Session::NextFrameSeconds() const {
  if (!playback) return 0.02;
  // A fixed frame length goes before the per-frame dt, which is read only while frames are left;
  // past the end the step is 0.02 s.
  if (playback->frameDt > 0) return playback->frameDt;
  return tapeLeft() ? playback->frames[next].dt : 0.02;
}

std::uint64_t PoseHash(const VehicleController2017* car) {
  std::uint64_t h = Fnv1a(nullptr, 0);
  if (!car) return h;
  HashTransform(car->transform(), h);
  Session& s = Current();
  if (!s.trailerLooked) {
    s.trailer = qm::FindObjectOfType<Trailer>();
    if (const WalkingSwitch* w = qm::FindObjectOfType<WalkingSwitch>())
      if (const qm::GameObject* figure = w->_walker.get()) s.walker = figure->transform();
    // Set even when nothing was found, so a scene without a trailer is not searched again until
    // BeginAttempt clears the flag.
    s.trailerLooked = true;
  }
  // The order car, trailer, figure is part of the hash: changing it would make recorded hashes
  // mismatch.
  if (const Trailer* t = s.trailer.get(); t && t->isActive) HashTransform(t->transform(), h);
  if (const qm::Transform* w = s.walker.get()) HashTransform(w, h);
  return h;
}

void BeginAttempt() {
  Session& s = Current();
  // A recording still open here is dropped without reaching onRecorded.
  s.recording.reset();
  s.trailer = nullptr;
  s.walker = nullptr;
  s.trailerLooked = false;
  if (s.playing()) {
    // The generator as it stood when the attempt was recorded: anything drawn from here on
    // draws the same numbers.
    qm::Random::RestoreState(s.playback->randomState);
    s.next = 0;
    s.replayed.reset();
    s.firstDrift.reset();
    if (s.onPlaybackBegan) s.onPlaybackBegan();
    return;
  }
  if (!s.recordAttempts || (!s.recordEveryMode && Keys::Get(Keys::kCurrentScene) != "Levels")) return;
  Tape t;
  t.physicsVersion = qm::kPhysicsVersion;
  t.seed = s.runSeed;
  t.randomState = qm::Random::SaveState();
  t.mode = Keys::Get(Keys::kCurrentScene);
  t.level = Keys::Get(Keys::kLevelId);
  t.car = Keys::Get(Keys::kCarIndex);
  t.character = Keys::Get(Keys::kCharacterIndex);
  t.controlType = Keys::Get(Keys::kControlType);
  t.fixedDt = qm::Time::fixedDeltaTime();
  t.frameDt = s.frameDt;
  const int level = t.level;
  s.recording = std::move(t);
  if (s.onAttemptBegan) s.onAttemptBegan(level);
}

void Frame(FrameInput& io, bool& fed, const VehicleController2017* car) {
  Session& s = Current();
  fed = false;
  if (s.playing()) {
    if (!s.tapeLeft()) return;
    const std::uint32_t i = s.next++;
    s.tapeFrameAt = qm::Time::frameCount();
    const FrameInput& f = s.playback->frames[i];
    io.throttle = f.throttle;
    io.steer = f.steer;
    io.handBrake = f.handBrake;
    io.cameraPress = f.cameraPress;
    io.getOutPress = f.getOutPress;
    fed = true;
    if (i % kCheckpointEvery == 0 && !s.firstDrift) {
      // The recorded checkpoints are in frame order: find this frame's, if it has one.
      const auto& cps = s.playback->checkpoints;
      const auto it = std::lower_bound(cps.begin(), cps.end(), i,
                                       [](const Checkpoint& c, std::uint32_t f) { return c.frame < f; });
      if (it != cps.end() && it->frame == i && it->poseHash != Pose(i, car).poseHash) s.firstDrift = i;
    }
    // A tape left before its end ends with its last frame, on the pose it was left on.
    if (i + 1 == s.playback->frames.size() && !s.playback->outcome.ended && !s.replayed) {
      // With a tape of 300 frames this runs at i = 299 and stores frames = 300. Once replayed is
      // set, EndAttempt leaves it alone.
      Outcome o;
      o.frames = i + 1;
      o.poseHash = PoseHash(car);
      s.replayed = o;
    }
    return;
  }
  if (!s.recording) return;
  Tape& t = *s.recording;
  const auto i = static_cast<std::uint32_t>(t.frames.size());
  if (t.frameDt > 0) io.dt = t.frameDt;
  const std::uint64_t now = qm::Time::frameCount();
  // Foot input stamped with an earlier engine frame is stale, so an empty one goes on the tape
  // instead.
  io.foot = s.pendingFootAt == now ? s.pendingFoot : FootInput{};
  s.tapeFrameAt = now;
  t.frames.push_back(io);
  if (s.recordEveryMode) s.lastPoseHash = PoseHash(car);
  if (i % kCheckpointEvery == 0) t.checkpoints.push_back(Pose(i, car));
}

namespace {

// Apart from run, the two parts write separate fields, so both controllers can fill one FootInput
// in the same frame. For run the later call wins.
void CopyPart(FootPart part, const FootInput& from, FootInput& to) {
  to.run = from.run;
  if (part == FootPart::Keys) {
    to.moveX = from.moveX;
    to.moveZ = from.moveZ;
    to.turn = from.turn;
    to.tilt = from.tilt;
  } else {
    to.stickX = from.stickX;
    to.stickZ = from.stickZ;
    to.lookHeld = from.lookHeld;
    to.lookPitch = from.lookPitch;
    to.lookYaw = from.lookYaw;
  }
}

}  // namespace

void AbandonAttempt() {
  Session& s = Current();
  if (!s.recording) return;
  Outcome o;
  o.frames = static_cast<std::uint32_t>(s.recording->frames.size());
  o.poseHash = s.lastPoseHash;
  s.recording->outcome = o;
  auto done = std::make_shared<const Tape>(std::move(*s.recording));
  // Moving the tape out leaves the optional engaged; without the reset the session would still
  // count as recording when the callback runs.
  s.recording.reset();
  s.lastRecorded = done;
  if (s.onRecorded) s.onRecorded(*done);
}

bool Walk(FootPart part, FootInput& io) {
  Session& s = Current();
  if (!s.playing() && !s.recording) return false;
  const std::uint64_t now = qm::Time::frameCount();
  const bool counts = qm::Time::deltaTime() > 0.0f;
  if (s.playing()) {
    // This frame's tape frame: taken already, or about to be by the input component.
    const FrameInput* f = nullptr;
    // Both branches reach the same frame: if frame 41 is this frame's, next is 42 once Frame has
    // run and still 41 before. Walk only peeks and leaves advancing next to Frame.
    if (s.tapeFrameAt == now && s.next > 0) f = &s.playback->frames[s.next - 1];
    else if (counts && s.tapeLeft()) f = &s.playback->frames[s.next];
    CopyPart(part, f ? f->foot : FootInput{}, io);
    return true;
  }
  if (!counts) {
    CopyPart(part, FootInput{}, io);
    return true;
  }
  std::vector<FrameInput>& frames = s.recording->frames;
  if (s.tapeFrameAt == now && !frames.empty()) {
    CopyPart(part, io, frames.back().foot);
  } else {
    // The first controller in an engine frame clears the leftovers, a second adds its part, and
    // Frame then picks up the result.
    if (s.pendingFootAt != now) s.pendingFoot = {};
    s.pendingFootAt = now;
    CopyPart(part, io, s.pendingFoot);
  }
  return false;
}

void EndAttempt(bool won, int stars, int timeLeftSteps, int touches) {
  Session& s = Current();
  Outcome o;
  o.ended = true;
  o.won = won;
  o.stars = stars;
  o.timeLeftSteps = timeLeftSteps;
  o.touches = touches;
  o.poseHash = PoseHash(qm::FindObjectOfType<VehicleController2017>());
  if (s.playing()) {
    if (s.replayed) return;
    // As the index of the frame to come, next is also the count of frames handed out.
    o.frames = s.next;
    s.replayed = o;
    return;
  }
  if (!s.recording) return;
  o.frames = static_cast<std::uint32_t>(s.recording->frames.size());
  s.recording->outcome = o;
  auto done = std::make_shared<const Tape>(std::move(*s.recording));
  s.recording.reset();
  s.lastRecorded = done;
  if (s.onRecorded) s.onRecorded(*done);
}

}  // namespace Quillmoor::Replay
