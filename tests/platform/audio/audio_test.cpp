// Sources, one-shots, the listener and play timing, on the silent backend.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_backend.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"

namespace qm {
namespace {

// At 1000 Hz mono a sample is one millisecond, so 0.1 s becomes 100 samples. Rounding keeps the
// count right when the float product falls just below a whole number.
Asset<AudioClip> Clip(float seconds, const char* name = "tone") {
  auto frames = static_cast<std::size_t>(std::lround(seconds * 1000.0f));
  return Asset<AudioClip>(std::make_shared<AudioClip>(name, 1, 1000, std::vector<float>(frames, 0.25f)));
}

class AudioTest : public ::testing::Test {
 protected:
  AudioTest() {
    auto b = std::make_unique<SilentAudioBackend>();
    // Taken before the move, since b is empty afterwards. The subsystem owns the backend and the
    // test only looks at its voices through this pointer.
    backend = b.get();
    audio = world.AddSubsystem(std::make_unique<AudioSubsystem>(std::move(b)));
  }
  // A source on a new active object, not playing.
  AudioSource* Source(Asset<AudioClip> clip, Vector3 at = {}) {
    GameObject* go = GameObject::Create("speaker");
    go->transform()->SetPosition(at);
    auto* s = go->AddComponent<AudioSource>();
    s->clip = std::move(clip);
    return s;
  }
  // Gives null both for no voice and for several, so tests assert on it before reading. The
  // pointer refers to an entry of the backend's own collection, so ask again after a frame.
  const SilentAudioBackend::Voice* OnlyVoice() const {
    return backend->voices().size() == 1 ? &backend->voices().begin()->second : nullptr;
  }
  void Frame(double dt = 0.02) { world.Step(dt); }
  // Frames of dt until the source stops playing (at most `limit`).
  int FramesUntilStopped(AudioSource* s, double dt = 0.02, int limit = 1000) {
    int n = 0;
    while (s->isPlaying() && n < limit) {
      Frame(dt);
      ++n;
    }
    // A source that never stops returns the limit, so the test fails on its count and does not
    // hang.
    return n;
  }

  World world;
  SilentAudioBackend* backend = nullptr;
  AudioSubsystem* audio = nullptr;
};

TEST_F(AudioTest, NonLoopingClipStopsAfterItsLengthDividedByPitch) {
  // The frame count is length / pitch / 0.02, rounded up, plus the starting frame. At pitch 2 the
  // 0.1 s clip lasts 0.05 s, which is 2.5 frames, so 3 + 1 = 4; at pitch 0.5 it lasts 0.2 s, so 10
  // + 1 = 11. An empty clip still takes 2, one to start and one to end.
  struct Case {
    float length, pitch;
    int frames;  // of 0.02 s until isPlaying turns false
  };
  // Played between frames, a clip starts in the next frame's LateFrame: one frame more.
  for (Case c : {Case{0.1f, 1.0f, 6}, Case{0.1f, 2.0f, 4}, Case{0.1f, 0.5f, 11}, Case{0.5f, 1.0f, 26},
                 Case{0.0f, 1.0f, 2}}) {
    SCOPED_TRACE(testing::Message() << "length " << c.length << " pitch " << c.pitch);
    AudioSource* s = Source(Clip(c.length));
    s->pitch = c.pitch;
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(FramesUntilStopped(s), c.frames);
    EXPECT_EQ(s->time(), 0.0f);
    // The source reports its end first; the backend's voice is only required to be gone a frame
    // later.
    Frame();
    EXPECT_TRUE(backend->voices().empty());
    // Clears this case's source away, so the next case starts without leftover voices.
    Destroy(s->gameObject());
    Frame();
  }
}

// Game code plays in Update and waits for the end: the clip is over after its length.
class PlaysInUpdate final : public Component {
 public:
  const TypeInfo& GetType() const override {
    // GetType returns a reference, so the description must outlive the call. The static is built
    // once, on first use.
    static const TypeInfo type = [] {
      TypeInfo t;
      t.name = "PlaysInUpdate";
      return t;
    }();
    return type;
  }
  void Update() override {
    ++frame;
    auto* s = GetComponent<AudioSource>();
    // Frame 1 only starts the clip. After that the first frame that finds the source stopped is
    // kept, and the endFrame test stops later frames from overwriting it.
    if (frame == 1) s->Play();
    else if (!s->isPlaying() && endFrame == 0) endFrame = frame;
  }
  int frame = 0, endFrame = 0;
};

TEST_F(AudioTest, ClipPlayedInUpdateIsOverAfterItsLength) {
  AudioSource* s = Source(Clip(0.1f));
  // Play is called during Update here, so the clip still starts in the same frame and the extra
  // starting frame of the previous test does not occur.
  auto* p = s->gameObject()->AddComponent<PlaysInUpdate>();
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(p->endFrame, 6);  // played in frame 1, 5 x 0.02 s later
}

TEST_F(AudioTest, LoopingClipKeepsPlayingAndWrapsItsTime) {
  AudioSource* s = Source(Clip(0.1f));
  s->loop = true;
  s->Play();
  for (int i = 0; i < 13; ++i) Frame();  // 12 frames heard: 0.24 s
  EXPECT_TRUE(s->isPlaying());
  // 0.24 s into a 0.1 s loop is two full rounds and 0.04 s.
  EXPECT_NEAR(s->time(), 0.04f, 1e-4f);
  ASSERT_NE(OnlyVoice(), nullptr);
  EXPECT_TRUE(OnlyVoice()->params.loop);
}

TEST_F(AudioTest, PlayRestartsPauseHoldsStopRewinds) {
  AudioSource* s = Source(Clip(1.0f));
  s->Play();
  Frame();
  Frame();
  Frame();
  EXPECT_NEAR(s->time(), 0.04f, 1e-6f);  // the frame it started in does not count
  // Kept to prove below that the restart made a different voice and did not rewind this one.
  VoiceId first = backend->voices().begin()->first;

  s->Play();  // restart: a new voice from the start
  EXPECT_EQ(s->time(), 0.0f);
  Frame();
  ASSERT_NE(OnlyVoice(), nullptr);
  EXPECT_NE(backend->voices().begin()->first, first);
  EXPECT_EQ(OnlyVoice()->offset, 0.0f);

  s->Pause();
  Frame();
  Frame();
  EXPECT_FALSE(s->isPlaying());
  // The frame after the restart only started the clip and the two paused frames add nothing, so
  // the time is still 0.
  EXPECT_EQ(s->time(), 0.0f);
  // Pausing keeps the voice and marks it paused, whereas Stop further down makes it disappear from
  // the backend.
  EXPECT_TRUE(OnlyVoice()->params.paused);
  s->UnPause();
  Frame();
  EXPECT_TRUE(s->isPlaying());
  // Only the single frame after UnPause counts.
  EXPECT_NEAR(s->time(), 0.02f, 1e-6f);
  EXPECT_FALSE(OnlyVoice()->params.paused);

  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->time(), 0.0f);
  Frame();
  EXPECT_TRUE(backend->voices().empty());
  EXPECT_EQ(audio->activeSourceCount(), 0u);
}

TEST_F(AudioTest, OneShotsPlayBesideTheClipAndEndOnTheirOwn) {
  AudioSource* s = Source(Clip(1.0f));
  s->volume = 0.8f;
  s->loop = true;
  s->Play();
  s->PlayOneShot(Clip(0.05f, "blip"), 0.5f);
  s->PlayOneShot(Clip(0.05f, "blip"), 0.5f);  // a second one overlaps the first
  Frame();
  // The looping clip and the two one-shots each have a voice of their own.
  ASSERT_EQ(backend->voices().size(), 3u);
  int shots = 0;
  for (const auto& [id, v] : backend->voices()) {
    if (v.clip->name() != "blip") continue;
    ++shots;
    // The source's volume times the one-shot's own scale, 0.8 x 0.5. The source's loop flag is not
    // passed on to one-shots.
    EXPECT_FLOAT_EQ(v.params.gain, 0.4f);
    EXPECT_FALSE(v.params.loop);
  }
  EXPECT_EQ(shots, 2);
  // The blips last 0.05 s, which is 2.5 frames, so three more frames see them out while the loop
  // goes on.
  for (int i = 0; i < 3; ++i) Frame();
  ASSERT_NE(OnlyVoice(), nullptr);
  EXPECT_EQ(OnlyVoice()->clip->name(), "tone");

  // A one-shot alone keeps the source playing; Stop ends it too.
  s->Stop();
  s->PlayOneShot(Clip(1.0f, "blip"));
  EXPECT_TRUE(s->isPlaying());
  Frame();
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  Frame();
  EXPECT_TRUE(backend->voices().empty());
}

TEST_F(AudioTest, PlayClipAtPointRemovesItsObjectWhenDone) {
  AudioSource* s = AudioSource::PlayClipAtPoint(Clip(0.1f), {3, 0, 4}, 0.5f);
  ASSERT_NE(s, nullptr);
  // A Ref turns null once its object is destroyed, so it can still be asked afterwards, where a
  // plain pointer could not.
  Ref<GameObject> go = s->gameObject();
  EXPECT_EQ(go->name(), "One shot audio");
  EXPECT_EQ(go->transform()->position(), Vector3(3, 0, 4));
  EXPECT_EQ(s->spatialBlend, 1.0f);
  EXPECT_TRUE(s->isPlaying());
  // The first frame starts the clip, so after five frames 0.08 s has been heard and the object
  // must still be there. The sixth frame completes the 0.1 s and removes it.
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_NE(go.get(), nullptr);
  Frame();
  EXPECT_EQ(go.get(), nullptr);
  Frame();
  EXPECT_TRUE(backend->voices().empty());
  // Without a clip there is nothing to play, and the caller gets null, so the result needs a
  // check.
  EXPECT_EQ(AudioSource::PlayClipAtPoint({}, {}, 1.0f), nullptr);
}

TEST_F(AudioTest, PlayOnAwakeFollowsActivationAndInactiveSourcesRefuseToPlay) {
  GameObject* go = GameObject::Create("radio");
  // Switched off before the sources are added, so that both are fully set up when activation
  // decides what to play.
  go->SetActive(false);
  auto* on = go->AddComponent<AudioSource>();
  on->clip = Clip(1.0f);
  auto* off = go->AddComponent<AudioSource>();
  off->clip = Clip(1.0f);
  off->playOnAwake = false;

  LogCapture log;
  // Keeps the expected warning out of the test output; the capture still receives it.
  Log::SetEcho(false);
  off->Play();
  Log::SetEcho(true);
  EXPECT_FALSE(off->isPlaying());
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "cannot play"));

  go->SetActive(true);
  EXPECT_TRUE(on->isPlaying());
  EXPECT_FALSE(off->isPlaying());
  Frame();
  EXPECT_EQ(backend->voices().size(), 1u);
  go->SetActive(false);  // disabling stops
  EXPECT_FALSE(on->isPlaying());
  Frame();
  EXPECT_TRUE(backend->voices().empty());
}

TEST_F(AudioTest, DistanceRolloffSpatialBlendMuteAndListenerVolume) {
  GameObject* ears = GameObject::Create("camera");
  ears->AddComponent<AudioListener>();
  // Puts the listener 10 m from the origin, the distance that most cases below are built on.
  ears->transform()->SetPosition({0, 0, -10});

  struct Case {
    float blend;
    Vector3 at;
    float minD, maxD;
    float gain;
  };
  // The gain is the source volume 0.5 times the rolloff, which is minDistance / distance once
  // outside minDistance. With blend 0.5 the factor is the mean of 1 and 0.1, so 0.5 x 0.55 =
  // 0.275. In the last row the distance is 1000, but it is held at 500.
  const Case cases[] = {
      {0.0f, {100, 0, 0}, 1, 500, 0.5f},         // 2D: distance does not matter
      {1.0f, {0, 0, -9.5f}, 1, 500, 0.5f},       // inside minDistance: full volume
      {1.0f, {0, 0, 0}, 1, 500, 0.05f},          // 10 m, min 1: 1/10
      {1.0f, {0, 0, 0}, 5, 500, 0.25f},          // 10 m, min 5: 5/10
      {0.5f, {0, 0, 0}, 1, 500, 0.275f},         // half 3D: halfway between 1 and 1/10
      {1.0f, {0, 0, 990}, 1, 500, 0.5f / 500},   // held at its maxDistance value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "blend " << c.blend << " z " << c.at.z << " min " << c.minD);
    AudioSource* s = Source(Clip(1.0f), c.at);
    s->volume = 0.5f;
    s->spatialBlend = c.blend;
    s->minDistance = c.minD;
    s->maxDistance = c.maxD;
    s->Play();
    Frame();
    ASSERT_NE(OnlyVoice(), nullptr);
    EXPECT_NEAR(OnlyVoice()->params.gain, c.gain, 1e-6f);
    // A blend above 0 is enough to make the voice spatial.
    EXPECT_EQ(OnlyVoice()->params.spatial, c.blend > 0);
    Destroy(s->gameObject());
    Frame();
  }

  AudioSource* s = Source(Clip(1.0f), {4, 0, 0});
  s->spatialBlend = 1.0f;
  s->mute = true;
  s->Play();
  AudioListener::volume = 0.3f;
  Frame();
  ASSERT_NE(OnlyVoice(), nullptr);
  EXPECT_EQ(OnlyVoice()->params.gain, 0.0f);
  EXPECT_TRUE(s->isPlaying());  // muted sources keep time
  EXPECT_EQ(OnlyVoice()->params.position, Vector3(4, 0, 0));
  // The listener's volume goes to the listener's own gain and is not multiplied into the voices.
  EXPECT_FLOAT_EQ(backend->listener().gain, 0.3f);
  EXPECT_EQ(backend->listener().position, Vector3(0, 0, -10));
}

TEST_F(AudioTest, ListenerPauseFreezesEveryClockAndTimeScaleDoesNot) {
  AudioSource* s = Source(Clip(1.0f));
  s->Play();
  Frame();
  AudioListener::pause = true;
  Frame();
  Frame();
  // The first frame started the clip and the two others were paused, so no time has passed.
  EXPECT_EQ(s->time(), 0.0f);
  EXPECT_TRUE(OnlyVoice()->params.paused);
  AudioListener::pause = false;
  Time::SetTimeScale(0.0f);  // sound runs on unscaled time
  Frame();
  Time::SetTimeScale(1.0f);
  EXPECT_NEAR(s->time(), 0.02f, 1e-6f);
}

TEST_F(AudioTest, SwappingTheClipEndsWhatWasPlaying) {
  AudioSource* s = Source(Clip(1.0f));
  s->Play();
  Frame();
  // Assigning a clip neither starts it nor lets the old one play on. The next frame notices the
  // change and stops the source, and a new Play is needed.
  s->clip = Clip(1.0f, "other");
  Frame();
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  Frame();
  ASSERT_NE(OnlyVoice(), nullptr);
  EXPECT_EQ(OnlyVoice()->clip->name(), "other");
}

TEST_F(AudioTest, DestroyedSourceReleasesItsVoices) {
  // Five seconds is far longer than the test runs, so the voices can only vanish because the
  // source was destroyed.
  AudioSource* s = Source(Clip(5.0f));
  s->Play();
  s->PlayOneShot(Clip(5.0f));
  Frame();
  EXPECT_EQ(backend->voices().size(), 2u);
  Destroy(s->gameObject());
  Frame();
  Frame();
  EXPECT_TRUE(backend->voices().empty());
  EXPECT_EQ(audio->activeSourceCount(), 0u);
}

TEST_F(AudioTest, ReflectedFieldsAndOperationsAreRegistered) {
  const TypeInfo* t = TypeRegistry::Find("AudioSource");
  ASSERT_NE(t, nullptr);
  for (const char* m : {"Play", "Stop", "Pause", "UnPause"}) EXPECT_NE(t->FindMethod(m), nullptr) << m;
  AudioSource* s = Source(Clip(1.0f));
  // The field names are read from a live source, so one has to be made first.
  auto names = t->FieldNames(s);
  for (const char* f : {"clip", "volume", "pitch", "loop", "playOnAwake", "spatialBlend", "minDistance",
                        "maxDistance", "mute"})
    EXPECT_NE(std::find(names.begin(), names.end(), f), names.end()) << f;
  EXPECT_NE(TypeRegistry::Find("AudioListener"), nullptr);
}

}  // namespace
}  // namespace qm
