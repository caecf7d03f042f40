/*
 * Checks curve evaluation, play-time wrapping and the JSON parsers for clips and controllers,
 * first on text in memory and then through the asset registry. The parse-error tables feed one bad
 * document per row and search the returned error for the file name and for the path of the
 * offending entry. The tests that load by path write real files into a folder of their own and
 * point the global content root at it, so they rely on their fixture to set that root before a
 * load and to put it back afterwards.
 */
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "anim_fixture.h"
#include "test_folder.h"

namespace qm::test {
namespace {

TEST(AnimationCurve, LinearStepAndHoldOutsideTheKeys) {
  AnimationCurve c{{{0.5f, 1}, {1.5f, 3}, {2.0f, -1}}, false};
  // Before the first key and after the last the end values hold. Between keys the value is linear:
  // 1.0 lies halfway from 0.5 to 1.5, giving 2, and 1.75 lies halfway from 3 down to -1, giving 1.
  EXPECT_FLOAT_EQ(c.Evaluate(0.0f), 1.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(1.0f), 2.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(1.75f), 1.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(9.0f), -1.0f);
  c.step = true;
  // A stepped curve keeps the earlier key's value right up to the next key and changes exactly at
  // that key's time.
  EXPECT_FLOAT_EQ(c.Evaluate(1.49f), 1.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(1.5f), 3.0f);
}

TEST(AnimationClip, WrapModesMapPlayTime) {
  struct Case {
    WrapMode mode;
    double t;
    float expected;
  } cases[] = {
      {WrapMode::Once, 0.5, 0.5f},      {WrapMode::Once, 3.0, 2.0f},     {WrapMode::ClampForever, 5.0, 2.0f},
      {WrapMode::Loop, 2.5, 0.5f},      {WrapMode::Loop, 4.0, 0.0f},     {WrapMode::PingPong, 2.5, 1.5f},
      {WrapMode::PingPong, 4.5, 0.5f},  {WrapMode::Default, 9.0, 2.0f},
  };
  // The length is 2 s in each case. Loop takes the remainder, so 4.0 lands on 0 and not on the
  // end. PingPong turns round at the end: 2.5 is 0.5 s into the way back, giving 1.5, and 4.5 is
  // 0.5 s into the next way forward.
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(AnimationClip::WrapTime(c.mode, c.t, 2.0f), c.expected) << static_cast<int>(c.mode) << " " << c.t;
}

TEST(AnimationClip, ParsesWholeVectorsChannelsEventsAndDefaults) {
  auto clip = Clip(R"({"curves": [
      {"component": "Transform", "property": "localScale", "keys": [[0, [1, 1, 1]], [0.5, [2, 3, 4]]]},
      {"path": "Panel", "component": "AnimProbe", "property": "tint.a", "keys": [[0, 1], [0.25, 0]]}],
      "events": [{"time": 0.75, "function": "Mark", "arg": "b"}, {"time": 0.1, "function": "Amount", "arg": 2}]})");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->name, "test");
  EXPECT_FLOAT_EQ(clip->length, 0.75f);  // the latest key or event
  EXPECT_EQ(clip->wrapMode, WrapMode::Once);
  // Two entries make four curves, because whole-vector keys are split into one curve per axis and
  // tint.a adds one more.
  ASSERT_EQ(clip->curves.size(), 4u);
  EXPECT_EQ(clip->curves[2].channel, 2);
  EXPECT_FLOAT_EQ(clip->curves[2].curve.Evaluate(0.5f), 4.0f);
  // The suffix is cut off the property name and kept as a channel number, so "tint.a" becomes tint
  // with channel 3.
  EXPECT_EQ(clip->curves[3].property, "tint");
  EXPECT_EQ(clip->curves[3].channel, 3);
  ASSERT_EQ(clip->events.size(), 2u);
  EXPECT_EQ(clip->events[0].function, "Amount");  // sorted by time
  // The JSON number 2 arrives as an Int argument, while "b" below stays a string.
  EXPECT_EQ(clip->events[0].arg.kind, ArgKind::Int);
  EXPECT_EQ(clip->events[1].arg.s, "b");
}

TEST(AnimationClip, ParseErrorsNameTheFileAndTheEntry) {
  // The where text is a piece of the expected message: the path of the bad entry with indices from
  // zero, plus the wording in some rows. In the second row the key at 0.5 follows the key at 1, so
  // the fault is reported at keys[1].
  struct Case {
    const char* text;
    const char* where;
  } cases[] = {
      {R"({"curves": [{"component": "Nothing", "property": "x", "keys": [[0, 1]]}]})", "curves[0].component"},
      {R"({"curves": [{"component": "AnimProbe", "property": "value", "keys": [[1, 1], [0.5, 2]]}]})",
       "curves[0].keys[1]: keys must be in ascending time order"},
      {R"({"curves": [{"component": "AnimProbe", "property": "value.q", "keys": [[0, 1]]}]})", "curves[0].property"},
      {R"({"curves": [{"component": "Transform", "property": "position", "keys": [[0, 1]]}]})", "curves[0].property"},
      {R"({"curves": [{"component": "Transform", "property": "localScale", "keys": [[0, [1, 1, 1]], [1, [2, 2]]]}]})",
       "curves[0].keys[1]"},
      {R"({"curves": [{"component": "GameObject", "property": "active", "keys": [[0, "on"]]}]})", "curves[0].keys[0]"},
      {R"({"curves": [{"component": "AnimProbe", "property": "value", "keys": [[-1, 0]]}]})", "curves[0].keys[0]"},
      {R"({"curves": [{"component": "AnimProbe", "property": "value", "key": []}]})", "curves[0]: unknown key 'key'"},
      {R"({"length": 1, "events": [{"time": 2, "function": "OnAnimationOver"}]})", "events[0].time"},
      {R"({"events": [{"time": 0, "function": ""}]})", "events[0].function"},
      {R"({"events": [{"time": 0, "function": "Mark", "arg": [1]}]})", "events[0].arg"},
      {R"({"wrapMode": "Sometimes"})", "wrapMode"},
      {R"({"loop": true, "wrapMode": "Once"})", "loop"},
      {R"({"curves": [}})", "not valid JSON"},
  };
  for (const Case& c : cases) {
    // Fresh for each row, so a message left by an earlier row cannot satisfy this one.
    std::string error;
    EXPECT_FALSE(AnimationClip::Parse(c.text, "anim/bad.clip.json", error)) << c.text;
    EXPECT_NE(error.find("anim/bad.clip.json: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.where), std::string::npos) << error;
  }
}

TEST(AnimatorController, ParseErrorsNameTheFileAndTheEntry) {
  // A row should be wrong in one place only, or another check may answer first. That is why the
  // transition to the unknown state Z sets hasExitTime: without it or a condition the transition
  // would be refused for that reason, as the row after it shows.
  struct Case {
    const char* text;
    const char* where;
  } cases[] = {
      {R"({"states": []})", "states"},
      {R"({"states": [{"name": "A"}, {"name": "A"}]})", "states[1].name"},
      {R"({"states": [{"name": "A", "clip": "anim/none"}]})", "states[0].clip: clip 'anim/none' not loaded"},
      {R"({"states": [{"name": "A"}], "defaultState": "B"})", "defaultState"},
      {R"({"parameters": [{"name": "p", "type": "Vector"}], "states": [{"name": "A"}]})", "parameters[0].type"},
      {R"({"parameters": [{"name": "p", "type": "Int", "default": 0.5}], "states": [{"name": "A"}]})",
       "parameters[0].default"},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "Z", "hasExitTime": true}]})",
       "transitions[0].to"},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}]})", "transitions[0]: needs conditions"},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "Any", "to": "A",
          "conditions": [{"parameter": "missing", "mode": "If"}]}]})",
       "transitions[0].conditions[0].parameter"},
      {R"({"parameters": [{"name": "t", "type": "Trigger"}], "states": [{"name": "A"}],
          "transitions": [{"from": "Any", "to": "A", "conditions": [{"parameter": "t", "mode": "Greater", "threshold": 1}]}]})",
       "transitions[0].conditions[0].mode"},
      {R"({"parameters": [{"name": "f", "type": "Float"}], "states": [{"name": "A"}],
          "transitions": [{"from": "Any", "to": "A", "conditions": [{"parameter": "f", "mode": "Less"}]}]})",
       "transitions[0].conditions[0].threshold"},
  };
  for (const Case& c : cases) {
    std::string error;
    // Clips named by states are resolved during parsing, so one that cannot be loaded fails the
    // whole controller.
    EXPECT_FALSE(AnimatorController::Parse(c.text, "anim/bad.controller.json", error)) << c.text;
    EXPECT_NE(error.find("anim/bad.controller.json: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.where), std::string::npos) << error;
  }
}

// Files through the asset registry, in a content folder of the test's own.
class AnimFiles : public ::testing::Test {
 protected:
  AnimFiles() {
    dir_ = folder_.path();
    std::filesystem::create_directories(dir_ / "anim");
    // The content root is global state, so the old value must be saved before the next line
    // replaces it.
    oldRoot_ = Assets::ContentRoot();
    Assets::SetContentRoot(dir_.string());
  }
  ~AnimFiles() override {
    // The destructor body runs before the members are destroyed, so the root has moved away from
    // the folder before folder_ goes.
    Assets::SetContentRoot(oldRoot_);
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before a later
  // load reads it. The folder in rel must already exist; the constructor makes only anim.
  void Write(const std::string& rel, const std::string& text) { std::ofstream(dir_ / rel) << text; }
  test::OwnFolder folder_{"qm-anim-files"};
  std::filesystem::path dir_;
  std::string oldRoot_;
};

TEST_F(AnimFiles, ControllerLoadsItsClipsByPath) {
  // The path given to Load carries no suffix. The asset type selects it: .clip.json for clips and
  // .controller.json for controllers.
  Write("anim/Close.clip.json", R"({"length": 1, "events": [{"time": 1, "function": "OnAnimationOver"}]})");
  Write("anim/Fade.controller.json", R"({"parameters": [{"name": "SceneClosing", "type": "Trigger"}],
      "states": [{"name": "Idle"}, {"name": "Closing", "clip": "anim/Close"}],
      "transitions": [{"from": "Any", "to": "Closing", "conditions": [{"parameter": "SceneClosing", "mode": "If"}]}]})");
  std::string error;
  Asset<AnimatorController> c = Assets::Load<AnimatorController>("anim/Fade", &error);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(c->name, "Fade");
  ASSERT_EQ(c->states.size(), 2u);
  ASSERT_TRUE(c->states[1].clip);
  EXPECT_EQ(c->states[1].clip->name, "Close");
  // The clip is the shared asset.
  EXPECT_EQ(c->states[1].clip.get(), Assets::Load<AnimationClip>("anim/Close").get());
}

TEST_F(AnimFiles, LoadErrorsNameTheFileAndTheBadEntry) {
  // The key [0] has a time but no value.
  Write("anim/Broken.clip.json", R"({"curves": [{"component": "AnimProbe", "property": "value", "keys": [[0]]}]})");
  Write("anim/UsesBroken.controller.json", R"({"states": [{"name": "A", "clip": "anim/Broken"}]})");
  std::string error;
  EXPECT_FALSE(Assets::Load<AnimationClip>("anim/Missing", &error));
  EXPECT_NE(error.find("anim/Missing.clip.json"), std::string::npos) << error;
  EXPECT_FALSE(Assets::Load<AnimatorController>("anim/UsesBroken", &error));
  EXPECT_NE(error.find("anim/UsesBroken.controller.json: states[0].clip"), std::string::npos) << error;
  // The controller's message carries the clip's own error inside it, so it shows both the state
  // that asked and the key that is broken.
  EXPECT_NE(error.find("anim/Broken.clip.json: curves[0].keys[0]"), std::string::npos) << error;
  // Scene data names only content.
  EXPECT_FALSE(Assets::Load<AnimationClip>("../etc/passwd", &error));
  EXPECT_NE(error.find("not a path inside the content folder"), std::string::npos) << error;
}

}  // namespace
}  // namespace qm::test
