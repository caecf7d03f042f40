/*
 * Runs short scripts through ScriptRunner inside a World and checks the exit code, the failure
 * text and what reached the store and the hooks. ScriptRun parses the source, installs a
 * MemoryStore behind Prefs and adds the runner as a subsystem; RunFrames then steps the World
 * until the runner finishes or the frames run out. Values, objects and further hooks are set
 * between those two calls, before the World's first step. The last test checks how MessageText
 * escapes and cuts outside text.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/runtime/message_text.h"
#include "platform/runtime/script_runner.h"
#include "platform/store/store.h"

namespace qm {
namespace {

struct ScriptRun {
  World world;
  MemoryStore store;
  ScriptHooks hooks;
  // Borrowed: AddSubsystem takes over the unique_ptr, so this pointer is good only while world
  // lives.
  ScriptRunner* runner = nullptr;
  std::vector<std::string> clicks;

  explicit ScriptRun(const std::string& source) {
    Log::SetEcho(false);
    Prefs::Install(&store);
    hooks.click = [this](const std::string& name, std::string& error) {
      // The comma expression stores the message and then returns false. That text ends up behind
      // the command in the runner's failure, as the click Ghost case below expects.
      if (!GameObject::Find(name)) return error = "no active object named '" + name + "'", false;
      clicks.push_back(name);
      return true;
    };
    std::vector<ScriptCommand> commands;
    std::string error;
    EXPECT_TRUE(ParseScript(source, commands, error)) << error;
    runner = world.AddSubsystem(std::make_unique<ScriptRunner>("test.script", std::move(commands), hooks, nullptr));
  }
  ~ScriptRun() {
    // Prefs is static and would otherwise keep the address of a store that dies with this object.
    Prefs::Install(nullptr);
    Log::SetEcho(true);
  }
  // Steps 0.02 s at a time and stops early once the script ends. Returns the script's exit code,
  // or -1 if it is still running after n frames, so a test can tell waiting from success (0) and
  // failure (1).
  int RunFrames(int n) {
    for (int i = 0; i < n && !runner->finished(); ++i) world.Step(0.02);
    return runner->finished() ? runner->exitCode() : -1;
  }
};

TEST(ScriptRunnerTest, ParseErrorsNameTheLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"wait 1\nfly away\n", "line 2: unknown command 'fly'"},
      {"# c\n\nclick\n", "line 3: 'click' takes 1 argument(s), found 0"},
      {"key Space down now\n", "line 1: 'key' takes 2 argument(s), found 3"},
  };
  for (const auto& [source, message] : cases) {
    std::vector<ScriptCommand> out;
    std::string error;
    EXPECT_FALSE(ParseScript(source, out, error));
    EXPECT_EQ(error, message);
  }
}

TEST(ScriptRunnerTest, WaitsAtTheRunPaceAndExpectationsPass) {
  ScriptRun run("wait 0.1   # five frames\nexpect-store Coins 25\nexpect-store Missing -\nquit\n");
  Prefs::SetInt("Coins", 25);
  // Four frames make 0.08 s, short of the 0.1 s wait; two more make 0.12 s, enough for the wait
  // and the commands after it.
  EXPECT_EQ(run.RunFrames(4), -1);  // still waiting
  EXPECT_EQ(run.RunFrames(2), 0);
}

TEST(ScriptRunnerTest, FailuresReportLineExpectedAndFound) {
  struct Case {
    std::string script;
    std::string fragment;
  };
  // Every script here must fail with exit code 1, and fragment may stand anywhere in the failure
  // text. Coins is 25 in all of them, which is where the found '25' comes from.
  const std::vector<Case> cases = {
      {"expect-store Coins 30\n", "script test.script:1: expect-store Coins 30: expected '30', found '25'"},
      {"expect-store Name x\n", "expected 'x', found the key absent"},
      {"expect-store Coins -\n", "expected the key absent, found '25'"},
      {"expect-active Ghost\n", "expected an active object 'Ghost', found none"},
      {"wait 0.02\nclick Ghost\n", "script test.script:2: click Ghost: no active object named 'Ghost'"},
      {"wait-active Ghost 0.1\n", "expected active object 'Ghost' within 0.1 s"},
      {"wait-scene Garage 0.05\n", "expected scene 'Garage' within 0.05 s, found"},
      {"key Space sideways\n", "expected down or up"},
      {"ads close\n", "this build has no ad network"},
      {"autopilot on\n", "this build has no autopilot"},
      {"set-store Coins bool 1\n", "expected int, float or string, found 'bool'"},
      {"set-store Coins int many\n", "expected an int, found 'many'"},
      {"mouse-move 10 up\n", "expected a finite number, found 'up'"},
      // Numbers that would leave the car's pose NaN for the rest of the run.
      {"wait 0.02\naxis Vertical nan\n", "script test.script:2: axis Vertical nan: expected a finite number or '-', found 'nan'"},
      {"axis Horizontal -inf\n", "found '-inf'"},
      {"touch move 0 nan 0.5\n", "script test.script:1: touch move 0 nan 0.5: expected a finite number, found 'nan'"},
      {"touch begin 0 0.5 inf\n", "expected a finite number, found 'inf'"},
      {"axis Vertcal 1\n", "expected an axis name (Horizontal or Vertical), found 'Vertcal'"},
      {"expect-distance Ghost Ghost nan 5\n", ":1: expect-distance Ghost Ghost nan 5: expected a number, found 'nan'"},
      {"mouse-move 10 0\n", "this build has no mouse input"},
      {"touch press 0 0.5 0.5\n", "expected begin, move or end, found 'press'"},
      {"touch begin 12 0.5 0.5\n", "expected a finger 0..9, found '12'"},
      {"expect-distance Ghost Ghost 0 1\n", "expected active objects 'Ghost' and 'Ghost', found no 'Ghost'"},
  };
  for (const Case& c : cases) {
    ScriptRun run(c.script);
    Prefs::SetInt("Coins", 25);
    // Fifty frames are 1 s, well past the longest wait in the table (0.1 s), so a -1 here means a
    // script that hangs.
    EXPECT_EQ(run.RunFrames(50), 1) << c.script;
    EXPECT_NE(run.runner->failure().find(c.fragment), std::string::npos) << run.runner->failure();
  }
}

TEST(ScriptRunnerTest, PointerCommandsReachTheirHooksAndDistancesAreChecked) {
  ScriptRun run("mouse-move 120 -30\ntouch begin 1 0.25 0.5\ntouch end 1 0.75 0.5\n"
                "expect-distance A B 4.9 5.1\nexpect-distance A B 0 4\n");
  std::vector<std::string> seen;
  // These hooks are assigned after the runner was built and are still expected to be called, so
  // the test relies on the runner seeing this ScriptHooks object and not an earlier copy.
  run.hooks.mouseMove = [&](Vector2 d, std::string&) {
    seen.push_back("mouse " + std::to_string(static_cast<int>(d.x)) + " " + std::to_string(static_cast<int>(d.y)));
    return true;
  };
  run.hooks.touch = [&](const std::string& phase, int finger, Vector2 at, std::string&) {
    seen.push_back(phase + " " + std::to_string(finger) + " " + std::to_string(static_cast<int>(at.x * 100)));
    return true;
  };
  GameObject::Create("A")->transform()->SetPosition({1, 2, 3});
  GameObject::Create("B")->transform()->SetPosition({4, 6, 3});
  EXPECT_EQ(run.RunFrames(3), 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"mouse 120 -30", "begin 1 25", "end 1 75"}));
  EXPECT_NE(run.runner->failure().find(":5: expect-distance A B 0 4: expected 0 to 4 m, found 5 m"), std::string::npos)
      << run.runner->failure();
}

TEST(ScriptRunnerTest, ANaNDistanceFailsAndAnOpenUpperBoundPasses) {
  ScriptRun run("expect-distance A B 2 inf\nexpect-distance A C 0 1000\n");
  GameObject::Create("A")->transform()->SetPosition({0, 0, 0});
  GameObject::Create("B")->transform()->SetPosition({0, 0, 30});
  // Comparisons with NaN are false, so a check that asks only whether the distance is below 0 or
  // above 1000 would let this one pass.
  GameObject::Create("C")->transform()->SetPosition({std::nanf(""), 0, 0});
  EXPECT_EQ(run.RunFrames(3), 1);
  EXPECT_NE(run.runner->failure().find(":2: expect-distance A C 0 1000: expected 0 to 1000 m, found NaN m"), std::string::npos)
      << run.runner->failure();
}

TEST(ScriptRunnerTest, ClickAndWaitActiveSeeObjectsAsTheyAppear) {
  ScriptRun run("wait-active Button 1\nclick Button\n");
  // Three frames are 0.06 s of the 1 s limit, so the script still waits and the click on the next
  // line has not run.
  run.RunFrames(3);
  EXPECT_TRUE(run.clicks.empty());
  GameObject::Create("Button");
  EXPECT_EQ(run.RunFrames(3), 0);
  EXPECT_EQ(run.clicks, (std::vector<std::string>{"Button"}));
}

TEST(ScriptRunnerTest, SetStoreWritesTypedValuesAndAutopilotReachesTheGame) {
  ScriptRun run("set-store Coins int 40\nset-store Volume float 0.5\nset-store CurrentScene string Levels\n"
                "autopilot on\nautopilot off\nautopilot maybe\n");
  std::vector<bool> switched;
  run.hooks.autopilot = [&](bool on, std::string&) {
    switched.push_back(on);
    return true;
  };
  EXPECT_EQ(run.RunFrames(3), 1);  // the last line is not a switch position
  EXPECT_NE(run.runner->failure().find("expected on or off, found 'maybe'"), std::string::npos);
  EXPECT_EQ(switched, (std::vector<bool>{true, false}));
  EXPECT_EQ(Prefs::GetInt("Coins"), 40);
  // 0.5 is exact in binary, so plain equality holds after the trip through text and store.
  EXPECT_EQ(Prefs::GetFloat("Volume"), 0.5f);
  EXPECT_EQ(Prefs::GetString("CurrentScene"), "Levels");
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST(ScriptRunnerTest, StoreSetWritesOneFramesCommandsTogether) {
  ScriptRun run("store-set Coins int 40\nstore-set Name string Ada\nstore-set Half float 0.5\n"
                "expect-store Coins 40\nexpect-store Half 0.5\nstore-set Coins int many\n");
  EXPECT_EQ(run.RunFrames(2), 1);
  EXPECT_EQ(Prefs::GetString("Name"), "Ada");
  EXPECT_NE(run.runner->failure().find("test.script:6: store-set Coins int many: 'many' is not a valid int"),
            std::string::npos)
      << run.runner->failure();
}

TEST(MessageTextTest, OutsideTextIsEscapedAndCut) {
  // The 0x7F literal is split before ELF because E is a hex digit and would be read as part of the
  // escape. The length 6 keeps the zero byte, which would otherwise end the string. In the last
  // check 79 + 2 + 2 bytes make 83; the two-byte character straddles the limit of 80 and is kept
  // whole.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Garage", "Garage"},
      {"a\tb\rc\nd", "a\\tb\\rc\\x0Ad"},
      {std::string("\x7f" "ELF\0x", 6), "\\x7FELF\\x00x"},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},       // valid UTF-8 stays
      {"bad \xc3 \xed\xa0\x80 \xff", "bad \\xC3 \\xED\\xA0\\x80 \\xFF"},  // lone, surrogate, never valid
      {std::string(100, 'x'), std::string(80, 'x') + "... (100 bytes)"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(MessageText(in), out) << in;
  // A cut never splits a character.
  EXPECT_EQ(MessageText(std::string(79, 'x') + "\xc3\xa9" + "yy"), std::string(79, 'x') + "\xc3\xa9... (83 bytes)");
}

}  // namespace
}  // namespace qm
