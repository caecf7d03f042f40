/*
 * Checks easing, single tweens and sequences against a world that is stepped by hand, so expected
 * values follow from the frame deltas. A tween reads and writes its value through a getter and a
 * setter, and the subsystem installed by the fixture moves it forward as the world steps. The
 * tests pin down when a tween reads its start value and first moves, which clock it follows, and
 * how completion, a kill and the death of its target differ.
 */
#include "platform/anim/tween.h"

#include "anim_fixture.h"
#include "platform/core/gameobject.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"

namespace qm::test {

// Starts a linear tween of `v` from 0 to 1 over 0.5 s in its first Update.
class TweenMaker final : public Component {
  QM_COMPONENT(TweenMaker)
 public:
  float v = 0;
  template <class V>
  void Reflect(V&) {}
  void Update() override {
    // Update runs again in later frames, and without this flag each of them would add another
    // tween on the same value.
    if (made) return;
    made = true;
    // The lambdas hold this, so the tween is tied to the component and ends when the component is
    // gone.
    Tween::To([this] { return v; }, [this](float x) { v = x; }, 1.0f, 0.5f).SetEase(Ease::Linear).SetTarget(this);
  }
  bool made = false;
};
QM_REGISTER_TEST_COMPONENT(TweenMaker);

namespace {

TEST(Ease, EndsAtZeroAndOneAndShapesTheMiddle) {
  for (Ease e : {Ease::Linear, Ease::InSine, Ease::OutSine, Ease::InOutSine, Ease::InQuad, Ease::OutQuad,
                 Ease::InOutQuad, Ease::InCubic, Ease::OutCubic, Ease::InOutCubic}) {
    EXPECT_FLOAT_EQ(EaseValue(e, 0.0f), 0.0f) << static_cast<int>(e);
    EXPECT_FLOAT_EQ(EaseValue(e, 1.0f), 1.0f) << static_cast<int>(e);
    EXPECT_FLOAT_EQ(EaseValue(e, 2.0f), 1.0f) << static_cast<int>(e);  // clamped
  }
  // Worked values: OutQuad is 1 - 0.75² = 0.4375, InQuad is 0.25² = 0.0625 and InOutQuad is 2 x
  // 0.25² = 0.125. OutCubic is 1 - 0.5³ = 0.875 and InOutCubic is 1 - 4 x 0.25³ = 0.9375.
  EXPECT_FLOAT_EQ(EaseValue(Ease::OutQuad, 0.25f), 0.4375f);
  EXPECT_FLOAT_EQ(EaseValue(Ease::InQuad, 0.25f), 0.0625f);
  EXPECT_FLOAT_EQ(EaseValue(Ease::InOutQuad, 0.25f), 0.125f);
  EXPECT_FLOAT_EQ(EaseValue(Ease::OutCubic, 0.5f), 0.875f);
  EXPECT_FLOAT_EQ(EaseValue(Ease::InOutCubic, 0.75f), 0.9375f);
}

class TweenTest : public AnimTest {
 protected:
  TweenTest() {
    TweenSubsystem::Install(world);
    group = GameObject::Create("Buttons")->AddComponent<AnimProbe>();
  }
  Tween FadeGroup(float to, float duration) {
    AnimProbe* g = group;
    return Tween::Fade(g, [g] { return g->value; }, [g](float a) { g->value = a; }, to, duration);
  }
  AnimProbe* group;
};

TEST_F(TweenTest, IntervalThenFadeWithOutQuadValuesAtSampleTimes) {
  // The menu's fade-in: alpha 0, then after 2 s a 0.4 s fade to 1.
  group->value = 0.0f;
  int completed = 0;
  Tween seq = Tween::Sequence().AppendInterval(2.0f).Append(FadeGroup(1.0f, 0.4f));
  seq.OnComplete([&] { ++completed; });
  EXPECT_FLOAT_EQ(seq.Duration(), 2.4f);
  // No ease is set, so the default OutQuad shapes the fade from 2.0 to 2.4. At 2.1 a quarter has
  // passed, giving 1 - 0.75² = 0.4375, and at 2.2 half has passed, giving 0.75. The row at 3.0
  // shows that the value stays after the end.
  struct Sample {
    double at;
    float alpha;
  } samples[] = {{1.0, 0.0f}, {2.0, 0.0f}, {2.1, 0.4375f}, {2.2, 0.75f}, {2.3, 0.9375f}, {2.4, 1.0f}, {3.0, 1.0f}};
  // The small tolerance absorbs rounding in the summed 0.1 steps, which could otherwise cost one
  // frame too many.
  for (const Sample& s : samples) {
    while (Time::timeAsDouble() + 1e-9 < s.at) world.Step(0.1);
    EXPECT_NEAR(group->value, s.alpha, 1e-4) << "at " << s.at;
  }
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(seq.IsActive());
  EXPECT_EQ(world.GetSubsystem<TweenSubsystem>()->activeCount(), 0u);
}

TEST_F(TweenTest, StartValueIsReadWhenTheTweenStartsAndEaseCanBeChanged) {
  group->value = 4.0f;
  Tween t = FadeGroup(0.0f, 1.0f).SetEase(Ease::Linear);
  group->value = 2.0f;  // changed before the first frame
  world.Step(0.25);
  // A quarter of the way from 2 to 0. Had the start been read when the tween was made, the result
  // would be 3.
  EXPECT_FLOAT_EQ(group->value, 1.5f);
}

TEST_F(TweenTest, TweenDiesWithItsTargetWithoutCompleting) {
  group->value = 0.0f;
  int completed = 0;
  int sets = 0;
  AnimProbe* g = group;
  Tween t = Tween::Fade(g, [g] { return g->value; }, [g, &sets](float a) {
                  g->value = a;
                  ++sets;
                }, 1.0f, 1.0f)
                .OnComplete([&] { ++completed; });
  world.Step(0.25);
  EXPECT_EQ(sets, 1);
  Destroy(group->gameObject());
  world.Step(0.25);  // the object still answers in the frame it is destroyed
  EXPECT_EQ(sets, 2);
  // With the target gone the setter is no longer called, which matters because g now points to a
  // destroyed probe.
  Steps(4, 0.25);
  EXPECT_EQ(sets, 2);
  EXPECT_EQ(completed, 0);
  EXPECT_FALSE(t.IsActive());
  EXPECT_FALSE(t.IsComplete());
}

TEST_F(TweenTest, SequenceGoesOnWhenANestedTweensTargetDies) {
  GameObject* other = GameObject::Create("Other");
  float a = 0, b = 0;
  Tween seq = Tween::Sequence()
                  .Append(Tween::Fade(other, [&] { return a; }, [&](float v) { a = v; }, 1.0f, 0.5f))
                  .Append(Tween::To([&] { return b; }, [&](float v) { b = v; }, 1.0f, 0.5f));
  world.Step(0.25);
  world.DestroyImmediate(other);
  // One more second is enough for what is left of the first half second and for the whole second
  // tween.
  Steps(4, 0.25);
  EXPECT_LT(a, 1.0f);
  EXPECT_FLOAT_EQ(b, 1.0f);
  EXPECT_TRUE(seq.IsComplete());
}

TEST_F(TweenTest, UnscaledTweenPlaysWhileTimeScaleIsZero) {
  float scaled = 0, unscaled = 0;
  Tween::To([&] { return scaled; }, [&](float v) { scaled = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
  Tween::To([&] { return unscaled; }, [&](float v) { unscaled = v; }, 1.0f, 1.0f).SetEase(Ease::Linear).SetUpdate(true);
  Time::SetTimeScale(0.0f);
  Steps(2, 0.25);
  EXPECT_FLOAT_EQ(scaled, 0.0f);
  // Two frames of 0.25 s are half of the 1 s tween, counted on unscaled time because of
  // SetUpdate(true).
  EXPECT_FLOAT_EQ(unscaled, 0.5f);
}

TEST_F(TweenTest, KillStopsWhereItIsUnlessAskedToComplete) {
  float v = 0;
  int completed = 0;
  Tween a = Tween::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
  world.Step(0.25);
  a.Kill();
  world.Step(0.25);
  EXPECT_FLOAT_EQ(v, 0.25f);
  EXPECT_EQ(completed, 0);

  Tween b = FadeGroup(8.0f, 1.0f).OnComplete([&] { ++completed; });
  // KillAll selects by target and returns how many it ended. With true it jumps to the end value
  // and calls OnComplete, although no frame has run since the tween was made.
  EXPECT_EQ(Tween::KillAll(group, true), 1);
  EXPECT_FLOAT_EQ(group->value, 8.0f);
  EXPECT_EQ(completed, 1);
  b.Kill(true);  // already over: nothing more
  EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, TweenMadeInsideTheFrameFirstMovesInTheNextFrame) {
  float v = 0, w = 0;
  // Made in an Update: that frame's LateFrame leaves it alone.
  auto* maker = GameObject::Create("Maker")->AddComponent<TweenMaker>();
  world.Step(0.25);
  EXPECT_FLOAT_EQ(maker->v, 0.0f);
  world.Step(0.25);
  EXPECT_FLOAT_EQ(maker->v, 0.5f);
  // Made between frames: moves in the next frame by that frame's whole delta.
  Tween made = Tween::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.5f).SetEase(Ease::Linear);
  world.Step(0.25);
  EXPECT_FLOAT_EQ(v, 0.5f);
  // Made by an OnComplete inside the subsystem's own update: waits for the next frame.
  made.OnComplete([&] { Tween::To([&] { return w; }, [&](float x) { w = x; }, 1.0f, 0.25f).SetEase(Ease::Linear); });
  world.Step(0.25);
  EXPECT_FLOAT_EQ(v, 1.0f);
  // The new tween lasts exactly one frame, so w would already be 1 if it had moved in the pass
  // that created it.
  EXPECT_FLOAT_EQ(w, 0.0f);
  world.Step(0.25);
  EXPECT_FLOAT_EQ(w, 1.0f);
}

}  // namespace
}  // namespace qm::test
