/*
 * Exercises Animator from controller text to visible effect: curves writing to transforms and
 * reflected fields, events calling component operations, and transitions driven by parameters or
 * exit time. Each test installs a controller, sets parameters or calls Play, steps the world by
 * hand, then reads the probes, the state name and the log. Parameters set between steps are acted
 * on in the next step, while Play changes the state at once. Many expected values depend on exact
 * step counts, so changing a step length or clip length means working them out again.
 */
#include "platform/anim/animator.h"

#include <cmath>

#include "anim_fixture.h"
#include "platform/core/gameobject.h"
#include "platform/core/time.h"

namespace qm::test {
namespace {

// Steps of 0.125 s or 0.25 s keep play time exact in binary floating point.
constexpr double kStep = 0.25;

// Gives each test a small hierarchy, Root/Panel/Icon, with a probe on Root and another on Icon.
// Curves without a path reach the first, those with "Panel/Icon" the second.
class AnimatorTest : public AnimTest {
 protected:
  AnimatorTest() {
    root = GameObject::Create("Root");
    probe = root->AddComponent<AnimProbe>();
    GameObject* panel = GameObject::Create("Panel", root->transform());
    icon = GameObject::Create("Icon", panel->transform())->AddComponent<AnimProbe>();
    animator = root->AddComponent<Animator>();
  }
  // May be called again within a test to replace the controller, which starts play afresh.
  void Use(const std::string& controller, const std::vector<std::pair<std::string, std::string>>& clips) {
    animator->SetController(Controller(controller, clips));
  }
  GameObject* root;
  AnimProbe* probe;
  AnimProbe* icon;
  Animator* animator;
};

const char* kOneState = R"({"states": [{"name": "Play", "clip": "a"}]})";

TEST_F(AnimatorTest, ClipDrivesTransformAndReflectedFieldsOfObjectAndChild) {
  Use(kOneState, {{"a", R"({"length": 1, "curves": [
      {"component": "Transform", "property": "localPosition.x", "keys": [[0, 0], [1, 10]]},
      {"path": "Panel/Icon", "component": "AnimProbe", "property": "value", "keys": [[0, 0], [1, 2]]},
      {"component": "AnimProbe", "property": "tint", "keys": [[0, [0, 0, 0, 0]], [1, [1, 0.5, 0, 1]]]},
      {"component": "AnimProbe", "property": "offset.y", "keys": [[0, 0], [1, -4]]},
      {"component": "AnimProbe", "property": "flag", "step": true, "keys": [[0, 0], [0.5, 1]]},
      {"component": "AnimProbe", "property": "count", "keys": [[0, 0], [1, 10]]}]})"}});
  // Only x has a curve, so y is given a value that a write of the whole position would wipe out.
  root->transform()->SetLocalPosition({0, 3, 0});
  world.Step(kStep);
  // One step is a quarter of the clip, so each linear curve shows a quarter of its way: 10 gives
  // 2.5, the icon's 2 gives 0.5, and offset.y's -4 gives -1.
  EXPECT_FLOAT_EQ(root->transform()->localPosition().x, 2.5f);
  EXPECT_FLOAT_EQ(root->transform()->localPosition().y, 3.0f);  // channels not animated stay
  EXPECT_FLOAT_EQ(icon->value, 0.5f);
  EXPECT_FLOAT_EQ(probe->tint.r, 0.25f);
  EXPECT_FLOAT_EQ(probe->tint.g, 0.125f);
  EXPECT_FLOAT_EQ(probe->offset.y, -1.0f);
  // A step curve holds its key's value until the next key, so flag changes only when 0.5 s is
  // reached.
  EXPECT_FALSE(probe->flag);
  EXPECT_EQ(probe->count, 2);  // 2.5 rounds half to even
  world.Step(kStep);
  EXPECT_TRUE(probe->flag);
  EXPECT_EQ(probe->count, 5);
  Steps(4, kStep);  // past the end of a clip that does not loop: the last frame holds
  EXPECT_FLOAT_EQ(root->transform()->localPosition().x, 10.0f);
  EXPECT_FLOAT_EQ(icon->value, 2.0f);
  EXPECT_FLOAT_EQ(probe->tint.a, 1.0f);
  // Time keeps counting past the end although the pose is held: six steps of 0.25 s over a length
  // of 1 s give 1.5.
  EXPECT_FLOAT_EQ(animator->normalizedTime(), 1.5f);
}

TEST_F(AnimatorTest, EulerChannelsAnimatedOneByOneKeepAnglesPastNinety) {
  // Reading Euler angles back from a quaternion can return a different triple for the same
  // rotation once an angle passes 90 degrees. Writing x and then y through such a read would mix
  // the channels.
  Use(kOneState, {{"a", R"({"curves": [
      {"component": "Transform", "property": "localEulerAngles.x", "keys": [[0, 0], [1, 120]]},
      {"component": "Transform", "property": "localEulerAngles.y", "keys": [[0, 0], [1, 30]]}]})"}});
  Steps(4, kStep);
  // Rotations are compared rather than angles, since several Euler triples describe the same
  // rotation.
  EXPECT_LT(Quaternion::Angle(root->transform()->localRotation(), Quaternion::Euler(120, 30, 0)), 0.05f);
}

TEST_F(AnimatorTest, EventAtClipEndFiresOnceWhateverTheFrameLength) {
  // Mixes lengths that divide the clip evenly with one that does not (0.3) and with ones that
  // binary floating point cannot hold exactly.
  for (double dt : {0.25, 0.3, 0.125, 0.1, 0.2, 1.0 / 60}) {
    SCOPED_TRACE(dt);
    probe->calls.clear();
    Use(kOneState, {{"a", R"({"length": 1, "events": [{"time": 1, "function": "OnAnimationOver"}]})"}});
    const std::uint64_t start = Time::frameCount();
    // The first frame that reaches 1 s: a step of 0.3 gives 3.33, rounded up to 4. The small
    // subtraction keeps a quotient a hair above a whole number from being rounded up to one frame
    // too many.
    const int frames = static_cast<int>(std::ceil(1.0 / dt - 1e-9));
    Steps(frames + 5, dt);
    // An assertion rather than an expectation, because the next line indexes the first call.
    ASSERT_EQ(probe->Count("over"), 1);
    EXPECT_EQ(probe->calls[0], "over@" + std::to_string(start + static_cast<std::uint64_t>(frames)));
  }
}

TEST_F(AnimatorTest, LoopingClipFiresEventsOnEveryLoopAndSeveralInOneLongFrame) {
  Use(kOneState, {{"a", R"({"length": 0.5, "loop": true, "events": [
      {"time": 0, "function": "Mark", "arg": "start"},
      {"time": 0.25, "function": "Mark", "arg": "mid"}]})"}});
  Steps(16, 0.125);  // 2 s: four loops
  // The mid event falls at 0.25, 0.75, 1.25 and 1.75 s. The start event also fires when play
  // begins and again on the wrap at exactly 2 s, hence one more.
  EXPECT_EQ(probe->Count("mark mid"), 4);
  EXPECT_EQ(probe->Count("mark start"), 5);  // at 0, 0.5, 1, 1.5 and 2
  EXPECT_EQ(probe->calls.front(), "mark start@1");

  // A frame longer than the loop fires each occurrence in it.
  probe->calls.clear();
  animator->SetController(Controller(kOneState, {{"a", R"({"length": 0.125, "loop": true,
      "events": [{"time": 0.0625, "function": "Mark", "arg": "x"}]})"}}));
  Steps(2, kStep);
  // Two steps of 0.25 s cover four loops of 0.125 s, with one event in each.
  EXPECT_EQ(probe->Count("mark x"), 4);
}

TEST_F(AnimatorTest, EventArgumentsReachTheOperation) {
  Use(kOneState, {{"a", R"({"length": 1, "events": [
      {"time": 0.5, "function": "Amount", "arg": 0.5}, {"time": 0.5, "function": "Mark", "arg": "x"}]})"}});
  Steps(2, kStep);
  ASSERT_EQ(probe->calls.size(), 2u);
  // Events with the same time fire in the order they are listed. Amount logs its argument times
  // 100, so 0.5 appears as 50.
  EXPECT_EQ(probe->calls[0], "amount 50");
  EXPECT_EQ(probe->calls[1], "mark x@2");
}

TEST_F(AnimatorTest, UnknownEventFunctionWarnsOnce) {
  Use(kOneState, {{"a", R"({"length": 0.25, "loop": true, "events": [{"time": 0.125, "function": "Nope"}]})"}});
  // The clip loops once per step, so the unknown function comes up eight times but may be reported
  // only once.
  Steps(8, kStep);
  EXPECT_EQ(log.Count("'Nope'"), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "no component of the object has this operation"));
}

// Idle has no clip. Closing and Opening can be reached from any state by their own triggers, while
// Go counts only in Closing, which lets a test leave it waiting.
const char* kTransition = R"({
  "parameters": [{"name": "SceneClosing", "type": "Trigger"}, {"name": "SceneOpening", "type": "Trigger"},
                 {"name": "Go", "type": "Trigger"}],
  "states": [{"name": "Idle"}, {"name": "Closing", "clip": "close"}, {"name": "Opening", "clip": "open"}],
  "transitions": [
    {"from": "Any", "to": "Closing", "conditions": [{"parameter": "SceneClosing", "mode": "If"}]},
    {"from": "Any", "to": "Opening", "conditions": [{"parameter": "SceneOpening", "mode": "If"}]},
    {"from": "Closing", "to": "Opening", "conditions": [{"parameter": "Go", "mode": "If"}]}]})";
const std::vector<std::pair<std::string, std::string>> kTransitionClips = {
    {"close", R"({"length": 0.5, "curves": [{"component": "AnimProbe", "property": "value", "keys": [[0, 0], [0.5, 1]]}],
                 "events": [{"time": 0.5, "function": "OnAnimationOver"}]})"},
    {"open", R"({"length": 0.5, "curves": [{"component": "AnimProbe", "property": "value", "keys": [[0, 1], [0.5, 0]]}]})"}};

TEST_F(AnimatorTest, TriggerDrivesOneTransitionAndIsConsumed) {
  Use(kTransition, kTransitionClips);
  // A value that neither clip starts from, so a write by the empty state would show.
  probe->value = 0.7f;
  world.Step(kStep);
  EXPECT_EQ(animator->currentStateName(), "Idle");
  EXPECT_FLOAT_EQ(probe->value, 0.7f);  // an empty state writes nothing

  animator->SetTrigger("SceneClosing");
  animator->SetTrigger("SceneClosing");  // a trigger is a flag: twice is once
  world.Step(kStep);
  EXPECT_EQ(animator->currentStateName(), "Closing");
  EXPECT_FALSE(animator->GetBool("SceneClosing"));
  EXPECT_FLOAT_EQ(probe->value, 0.0f);  // the new state's first frame shows at once
  Steps(6, kStep);
  EXPECT_EQ(animator->currentStateName(), "Closing");  // not re-entered
  // Six steps of 0.25 s over a 0.5 s clip give 3. Re-entering the state would have reset this, and
  // could have fired the end event again.
  EXPECT_FLOAT_EQ(animator->normalizedTime(), 3.0f);
  EXPECT_FLOAT_EQ(probe->value, 1.0f);
  EXPECT_EQ(probe->Count("over"), 1);
}

TEST_F(AnimatorTest, TriggerStaysSetUntilATransitionUsesItOrItIsReset) {
  Use(kTransition, kTransitionClips);
  animator->SetTrigger("Go");  // only Closing -> Opening uses it
  Steps(3, kStep);
  EXPECT_EQ(animator->currentStateName(), "Idle");
  EXPECT_TRUE(animator->GetBool("Go"));
  animator->Play("Closing");
  // The trigger left over from Idle is still set, so the first step in Closing uses it at once.
  world.Step(kStep);
  EXPECT_EQ(animator->currentStateName(), "Opening");
  EXPECT_FALSE(animator->GetBool("Go"));

  animator->SetTrigger("Go");
  animator->ResetTrigger("Go");
  // Opening is the current state here, so this really enters Closing again; with Go reset, nothing
  // leads out of it.
  animator->Play("Closing");
  Steps(2, kStep);
  EXPECT_EQ(animator->currentStateName(), "Closing");
}

TEST_F(AnimatorTest, SceneBoundSetTriggerAndPlayOperations) {
  Use(kTransition, kTransitionClips);
  const MethodInfo* setTrigger = Animator::StaticType().FindMethod("SetTrigger");
  const MethodInfo* play = Animator::StaticType().FindMethod("Play");
  ASSERT_TRUE(setTrigger && play);
  EXPECT_EQ(setTrigger->arg, ArgKind::String);
  MethodArg arg;
  arg.kind = ArgKind::String;
  arg.s = "SceneOpening";
  setTrigger->invoke(animator, arg);
  world.Step(kStep);
  EXPECT_EQ(animator->currentStateName(), "Opening");
  arg.s = "Idle";
  play->invoke(animator, arg);
  // No step in between: Play takes effect immediately.
  EXPECT_EQ(animator->currentStateName(), "Idle");

  // Play of the state that plays goes on; PlayAt jumps.
  animator->Play("Closing");
  Steps(2, kStep);
  animator->Play("Closing");
  // Two steps of 0.25 s have brought the 0.5 s clip to its end, and the second Play did not rewind
  // it.
  EXPECT_FLOAT_EQ(animator->normalizedTime(), 1.0f);
  // The position is a fraction of the clip's length, not seconds.
  animator->PlayAt("Closing", 0.5f);
  EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.5f);
}

TEST_F(AnimatorTest, EventThatDeactivatesTheObjectStopsTheRestOfTheFrame) {
  Use(kOneState, {{"a", R"({"length": 0.5, "events": [
      {"time": 0.5, "function": "OnAnimationOver"}, {"time": 0.5, "function": "Mark", "arg": "late"}]})"}});
  // Runs inside event dispatch, so the animator has to notice the deactivation before it goes on
  // to the "late" event at the same time.
  probe->onOver = [this] { root->SetActive(false); };
  Steps(3, kStep);
  EXPECT_EQ(probe->Count("over"), 1);
  EXPECT_EQ(probe->Count("mark"), 0);
}

TEST_F(AnimatorTest, EventThatJumpsToAnotherStateEndsTheOldStatesEvents) {
  Use(kTransition, {{"close", R"({"length": 0.5, "events": [
      {"time": 0.25, "function": "OnAnimationOver"}, {"time": 0.25, "function": "Mark", "arg": "late"}]})"},
                    {"open", R"({"length": 0.5})"}});
  // Changes state from within the old state's event. The "late" event shares its time but belongs
  // to the state that was left, so it must not fire.
  probe->onOver = [this] { animator->Play("Opening"); };
  animator->Play("Closing");
  Steps(3, kStep);
  EXPECT_EQ(animator->currentStateName(), "Opening");
  EXPECT_EQ(probe->Count("over"), 1);
  EXPECT_EQ(probe->Count("mark"), 0);
}

TEST_F(AnimatorTest, ExitTimeTransitionsAtTheEndOfANonLoopingState) {
  // Frames of 0.1 s: the sum of float deltas comes to a hair below the clip's 0.6 s.
  Use(R"({"states": [{"name": "A", "clip": "a"}, {"name": "B"}],
          "transitions": [{"from": "A", "to": "B", "hasExitTime": true, "exitTime": 1}]})",
      {{"a", R"({"length": 0.6, "events": [{"time": 0.6, "function": "OnAnimationOver"}]})"}});
  // Six frames make 0.6 s, so B is expected from the sixth on. A plain comparison of the
  // accumulated time with the clip's length would leave one frame late.
  const char* expected[] = {"A", "A", "A", "A", "A", "B", "B"};
  for (const char* state : expected) {
    world.Step(0.1);
    EXPECT_EQ(animator->currentStateName(), state) << "frame " << Time::frameCount();
  }
  EXPECT_EQ(probe->Count("over"), 1);  // the end event fires before the state is left
}

TEST_F(AnimatorTest, LoopingStateWithExitTimeBelowOneLeavesAtTheNextPassOfIt) {
  Use(R"({"parameters": [{"name": "go", "type": "Bool"}],
          "states": [{"name": "L", "clip": "a"}, {"name": "B"}],
          "transitions": [{"from": "L", "to": "B", "hasExitTime": true, "exitTime": 0.5,
                           "conditions": [{"parameter": "go", "mode": "If"}]}]})",
      {{"a", R"({"length": 1, "loop": true})"}});
  Steps(3, kStep);  // 0.75: past this loop's exit time
  animator->SetBool("go", true);
  Steps(2, kStep);
  // At 1.25 s the loop is only at 0.25. The condition is true, but the 0.5 mark of the first loop
  // was passed before it was set and does not count later.
  EXPECT_EQ(animator->currentStateName(), "L");
  world.Step(kStep);  // 1.5: the next loop passes 0.5
  EXPECT_EQ(animator->currentStateName(), "B");
}

TEST_F(AnimatorTest, AnyStateTransitionOnFloatAndSelfTransitionRule) {
  Use(R"({"parameters": [{"name": "speed", "type": "Float"}, {"name": "gear", "type": "Int", "default": 2}],
          "states": [{"name": "Idle"}, {"name": "Fast"}, {"name": "Gear"}],
          "transitions": [
            {"from": "Any", "to": "Fast", "canTransitionToSelf": false,
             "conditions": [{"parameter": "speed", "mode": "Greater", "threshold": 2}]},
            {"from": "Any", "to": "Gear", "conditions": [{"parameter": "gear", "mode": "Equals", "threshold": 5}]}]})",
      {});
  // Exactly the threshold: Greater is strict, so nothing happens until speed exceeds 2.
  animator->SetFloat("speed", 2.0f);
  world.Step(kStep);
  EXPECT_EQ(animator->currentStateName(), "Idle");
  animator->SetFloat("speed", 3.0f);
  world.Step(kStep);
  EXPECT_EQ(animator->currentStateName(), "Fast");
  Steps(2, kStep);
  EXPECT_EQ(animator->currentStateName(), "Fast");
  // The condition still holds during these frames, but canTransitionToSelf is false, so time runs
  // on to 0.5 instead of restarting.
  EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.5f);  // an empty state counts as 1 s; not re-entered
  EXPECT_EQ(animator->GetInteger("gear"), 2);
  animator->SetInteger("gear", 5);  // a later "Any" transition, checked after the first fails
  animator->SetFloat("speed", 0.0f);
  world.Step(kStep);
  EXPECT_EQ(animator->currentStateName(), "Gear");
}

TEST_F(AnimatorTest, AnyTransitionsComeBeforeTheStatesOwn) {
  Use(R"({"parameters": [{"name": "t", "type": "Trigger"}],
          "states": [{"name": "A"}, {"name": "Own"}, {"name": "FromAny"}],
          "transitions": [
            {"from": "A", "to": "Own", "conditions": [{"parameter": "t", "mode": "If"}]},
            {"from": "Any", "to": "FromAny", "canTransitionToSelf": false,
             "conditions": [{"parameter": "t", "mode": "If"}]}]})",
      {});
  // Both transitions wait for this one trigger and A's own is listed first, so the outcome shows
  // that "Any" goes first whatever the order in the text.
  animator->SetTrigger("t");
  world.Step(kStep);
  EXPECT_EQ(animator->currentStateName(), "FromAny");
}

TEST_F(AnimatorTest, TimeScaleZeroFreezesNormalAnimatorButNotUnscaledOne) {
  const char* clip = R"({"length": 1, "curves": [{"component": "AnimProbe", "property": "value", "keys": [[0, 0], [1, 1]]}]})";
  Use(kOneState, {{"a", clip}});
  GameObject* other = GameObject::Create("Other");
  auto* otherProbe = other->AddComponent<AnimProbe>();
  auto* unscaled = other->AddComponent<Animator>();
  // Mode 1 advances by unscaled time, so this animator moves while the time scale is 0.
  unscaled->updateMode = 1;
  unscaled->SetController(Controller(kOneState, {{"a", clip}}));
  Time::SetTimeScale(0.0f);
  Steps(2, kStep);
  EXPECT_FLOAT_EQ(probe->value, 0.0f);
  EXPECT_FLOAT_EQ(otherProbe->value, 0.5f);
  Time::SetTimeScale(1.0f);
  world.Step(kStep);
  // The frozen animator resumes where it stood, at 0, and moves by just this step.
  EXPECT_FLOAT_EQ(probe->value, 0.25f);
}

TEST_F(AnimatorTest, CrossFadeBlendsBothStatesForItsDuration) {
  Use(R"({"parameters": [{"name": "t", "type": "Trigger"}],
          "states": [{"name": "A", "clip": "a"}, {"name": "B", "clip": "b"}],
          "transitions": [{"from": "A", "to": "B", "duration": 0.5, "conditions": [{"parameter": "t", "mode": "If"}]}]})",
      {{"a", R"({"curves": [{"component": "AnimProbe", "property": "value", "keys": [[0, 0]]}]})"},
       {"b", R"({"curves": [{"component": "AnimProbe", "property": "value", "keys": [[0, 10]]}]})"}});
  // Both curves are constant, 0 and 10, so the value read during the fade shows the blend weight
  // directly.
  animator->SetTrigger("t");
  world.Step(kStep);  // the fade begins after this frame's evaluation
  EXPECT_TRUE(animator->IsInTransition());
  world.Step(kStep);
  // One step of 0.25 s is half of the 0.5 s fade: half of 0 and half of 10 give 5. A remains the
  // current state until the fade is complete.
  EXPECT_FLOAT_EQ(probe->value, 5.0f);
  EXPECT_EQ(animator->currentStateName(), "A");
  EXPECT_EQ(animator->nextStateName(), "B");
  world.Step(kStep);
  EXPECT_FLOAT_EQ(probe->value, 10.0f);
  EXPECT_FALSE(animator->IsInTransition());
  EXPECT_EQ(animator->currentStateName(), "B");
}

TEST_F(AnimatorTest, ReEnablingReturnsToDefaultStateAndParameters) {
  Use(kTransition, kTransitionClips);
  animator->SetTrigger("SceneClosing");
  world.Step(kStep);
  // Set without a step after it, so only the reset on re-enabling can clear it.
  animator->SetTrigger("Go");
  animator->SetEnabled(false);
  animator->SetEnabled(true);
  EXPECT_EQ(animator->currentStateName(), "Idle");
  EXPECT_FALSE(animator->GetBool("Go"));

  // With this set the state survives, here across deactivation of the whole object rather than of
  // the component alone.
  animator->keepStateOnDisable = true;
  animator->Play("Opening");
  root->SetActive(false);
  root->SetActive(true);
  EXPECT_EQ(animator->currentStateName(), "Opening");
}

TEST_F(AnimatorTest, UnknownParameterAndStateWarnOnceAndChangeNothing) {
  Use(kTransition, kTransitionClips);
  animator->SetTrigger("Missing");
  animator->SetTrigger("Missing");
  EXPECT_FALSE(animator->GetBool("Missing"));
  animator->SetFloat("SceneClosing", 1.0f);  // a trigger is not a float
  animator->Play("Nowhere");
  // Two calls with the same unknown name give one warning, so a mistake repeated each frame does
  // not flood the log.
  EXPECT_EQ(log.Count("'Missing' does not exist"), 1);
  EXPECT_TRUE(log.Contains("'SceneClosing' is of another type"));
  EXPECT_TRUE(log.Contains("no state named 'Nowhere'"));
  EXPECT_EQ(animator->currentStateName(), "Idle");
}

TEST_F(AnimatorTest, MissingCurveTargetWarnsOnceAndOtherCurvesStillPlay) {
  Use(kOneState, {{"a", R"({"length": 1, "curves": [
      {"path": "Nope", "component": "AnimProbe", "property": "value", "keys": [[0, 0], [1, 1]]},
      {"component": "AnimProbe", "property": "note", "keys": [[0, 0], [1, 1]]},
      {"component": "AnimProbe", "property": "value", "keys": [[0, 0], [1, 4]]}]})"}});
  Steps(3, kStep);
  // 0.75 s along a curve from 0 to 4 gives 3, so the good curve plays although the two listed
  // before it have no usable target.
  EXPECT_FLOAT_EQ(probe->value, 3.0f);
  // Three frames were stepped but each bad target is reported once. The second one exists, but
  // note is a string and cannot take a curve's value.
  EXPECT_EQ(log.Count("no child 'Nope'"), 1);
  EXPECT_EQ(log.Count("'note' is not a number"), 1);
}

}  // namespace
}  // namespace qm::test
