/*
 * Plays named clips through the Animation component on one object and reads the result from the
 * AnimProbe beside it. Both clips raise value from 0 to 1 in 0.5 s, so each step of 0.125 s adds
 * 0.25; one runs once and fires an event at its end, the other loops.
 */
#include "platform/anim/animation.h"

#include "anim_fixture.h"
#include "platform/core/gameobject.h"

namespace qm::test {
namespace {

constexpr double kStep = 0.125;

const char* kCoin = R"({"name": "CoinAnimation", "length": 0.5,
    "curves": [{"component": "AnimProbe", "property": "value", "keys": [[0, 0], [0.5, 1]]}],
    "events": [{"time": 0.5, "function": "Mark", "arg": "coin"}]})";
const char* kSpin = R"({"name": "Spin", "length": 0.5, "loop": true,
    "curves": [{"component": "AnimProbe", "property": "value", "keys": [[0, 0], [0.5, 1]]}]})";

class AnimationTest : public AnimTest {
 protected:
  // Built inactive so the fields are in place before the component is enabled.
  void Make(bool playAutomatically) {
    go = GameObject::Create("CoinIconAnim");
    go->SetActive(false);
    probe = go->AddComponent<AnimProbe>();
    anim = go->AddComponent<Animation>();
    anim->clip = ClipAsset(kCoin);
    anim->clips = {ClipAsset(kSpin)};
    anim->playAutomatically = playAutomatically;
    go->SetActive(true);
  }
  GameObject* go = nullptr;
  AnimProbe* probe = nullptr;
  Animation* anim = nullptr;
};

TEST_F(AnimationTest, PlayByNameRunsOnceToTheEndAndStopsOnTheLastFrame) {
  Make(false);
  world.Step(kStep);
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_TRUE(anim->Play("CoinAnimation"));
  EXPECT_TRUE(anim->IsPlaying("CoinAnimation"));
  Steps(2, kStep);
  EXPECT_FLOAT_EQ(probe->value, 0.5f);
  Steps(2, kStep);
  EXPECT_FLOAT_EQ(probe->value, 1.0f);
  EXPECT_FALSE(anim->IsPlaying("CoinAnimation"));
  EXPECT_EQ(probe->Count("mark coin"), 1);
  // Extra frames after the end show that the last value holds and the end event does not fire
  // again.
  Steps(3, kStep);
  EXPECT_FLOAT_EQ(probe->value, 1.0f);
  EXPECT_EQ(probe->Count("mark coin"), 1);

  // Playing it again after it ended starts from the beginning.
  anim->Play("CoinAnimation");
  world.Step(kStep);
  EXPECT_FLOAT_EQ(probe->value, 0.25f);
}

TEST_F(AnimationTest, PlayWhilePlayingDoesNotRewindAndAnotherClipReplacesIt) {
  Make(false);
  anim->Play("CoinAnimation");
  Steps(2, kStep);
  anim->Play("CoinAnimation");
  world.Step(kStep);
  // Three steps in total give 0.375 of 0.5 s, so 0.75; a rewind by the second Play would give
  // 0.25.
  EXPECT_FLOAT_EQ(probe->value, 0.75f);
  anim->Play("Spin");
  EXPECT_FALSE(anim->IsPlaying("CoinAnimation"));
  Steps(6, kStep);  // 0.75 s of a 0.5 s loop
  EXPECT_TRUE(anim->IsPlaying("Spin"));
  // 0.75 s is one full loop and 0.25 s of the next, which is half way up the curve.
  EXPECT_FLOAT_EQ(probe->value, 0.5f);
  anim->Stop();
  EXPECT_FALSE(anim->isPlaying());
}

TEST_F(AnimationTest, WrapModeOverridesTheClips) {
  Make(false);
  anim->wrapMode = WrapMode::PingPong;
  anim->Play("CoinAnimation");
  Steps(6, kStep);  // 0.75 s: on the way back
  EXPECT_FLOAT_EQ(probe->value, 0.5f);
  EXPECT_TRUE(anim->isPlaying());
  // The mode is changed during play. Unlike a clip that runs once, a clamped one holds its last
  // frame and still counts as playing.
  anim->wrapMode = WrapMode::ClampForever;
  Steps(6, kStep);
  EXPECT_FLOAT_EQ(probe->value, 1.0f);
  EXPECT_TRUE(anim->isPlaying());
}

TEST_F(AnimationTest, PlaysAutomaticallyWhenEnabledAndStopsWhenDisabled) {
  Make(true);
  // Play begins on activation itself, before any step.
  EXPECT_TRUE(anim->IsPlaying("CoinAnimation"));
  world.Step(kStep);
  EXPECT_FLOAT_EQ(probe->value, 0.25f);
  go->SetActive(false);
  EXPECT_FALSE(anim->isPlaying());
}

TEST_F(AnimationTest, UnknownClipIsAWarningAndBindablePlayFindsClipsByName) {
  Make(false);
  EXPECT_FALSE(anim->Play("Nope"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "no clip named 'Nope'"));
  const MethodInfo* play = Animation::StaticType().FindMethod("Play");
  ASSERT_TRUE(play);
  MethodArg arg;
  arg.kind = ArgKind::String;
  arg.s = "Spin";
  // Goes through the reflected method with a string argument, the way bound scene operations do.
  play->invoke(anim, arg);
  EXPECT_TRUE(anim->IsPlaying("Spin"));
  // The same clip object is returned, not a copy.
  EXPECT_EQ(anim->GetClip("CoinAnimation"), anim->clip.get());
}

}  // namespace
}  // namespace qm::test
