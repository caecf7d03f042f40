// Runs of the real game binary, headless, on the real content.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include <array>
#include <chrono>
#include <thread>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "test_folder.h"

namespace {

// A code of -1 means that the shell could not be started or that the command did not exit
// normally, for instance because a signal ended it.
struct RunResult {
  int code = -1;
  std::string output;  // stdout and stderr
};

// `env` is a prefix for the shell (such as "env HOME=... "), empty for none.
RunResult RunGameWith(const std::string& env, const std::string& args) {
  // Both strings are pasted into a shell command as they are, so env must end with a space and
  // callers quote their own paths. Stderr is merged into stdout, which lets the tests count every
  // line the game prints.
  std::string cmd = env + std::string(QM_GAME_BINARY) + " " + args + " 2>&1";
  RunResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  while (std::fgets(buf.data(), buf.size(), p)) r.output += buf.data();
  // pclose waits for the command to end, so its files and locks can be checked as soon as this
  // returns.
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

RunResult RunGame(const std::string& args) { return RunGameWith("", args); }

// Every test gets a fresh folder, and the helpers put the data folder, scripts and altered content
// inside it. The game runs as a separate process, so tests see only its exit code, its output and
// the files it leaves.
class HeadlessRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so no test meets the null folder
    // pointer.
    if (!std::filesystem::exists(QM_GAME_BINARY)) GTEST_SKIP() << "game binary not built";
    // A data folder of its own: the same case may run at once in another build folder.
    folder = std::make_unique<qm::test::OwnFolder>("qm-run");
    // Only named here, not created: the game makes it on its first run. A test that needs it
    // earlier creates it itself.
    dir = folder->path() / "data";
  }
  std::string DataDir() const { return "--data-dir '" + dir.string() + "'"; }
  // A file of the test's own, written with `bytes`.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = (folder->path() / name).string();
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the game is started.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // A copy of the shipped content whose scene `scene` holds `bytes`.
  std::string ContentWith(const std::string& scene, const std::string& bytes) const {
    // The scene name is part of the folder name, so one test can hold copies for two scenes.
    // Asking twice for the same scene would throw, as the copy does not overwrite existing files.
    const std::filesystem::path content = folder->path() / ("content-" + scene);
    std::filesystem::copy(QM_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
    std::ofstream(content / "scenes" / (scene + ".json"), std::ios::binary) << bytes;
    return content.string();
  }
  std::unique_ptr<qm::test::OwnFolder> folder;
  std::filesystem::path dir;
};

TEST_F(HeadlessRunTest, StartsInTheLaunchSceneAndQuitsAfterTheGivenSeconds) {
  RunResult r = RunGame("--headless --seconds 1 " + DataDir());
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("scene 'Launch' activated"), std::string::npos) << r.output;
  EXPECT_TRUE(std::filesystem::exists(dir / "prefs.sqlite3"));
}

TEST_F(HeadlessRunTest, AMissingSceneIsNamedAndFails) {
  RunResult r = RunGame("--headless --scene NoSuchScene --seconds 1 " + DataDir());
  EXPECT_EQ(r.code, 2) << "a bad command-line value";
  EXPECT_NE(r.output.find("NoSuchScene"), std::string::npos) << r.output;
}

TEST_F(HeadlessRunTest, BadCommandLinesExitWithCodeTwo) {
  // An unknown flag, a value that is not a number, an unknown level name, and two time steps that
  // are too small. Each must give exactly one line of output, so no usage text may follow the
  // error.
  for (const char* args : {"--frobnicate", "--seconds x", "--log-level loud", "--fixed-dt 0.00005", "--fixed-dt 0"}) {
    RunResult r = RunGame(args);
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  }
}

// Any real frame takes longer than a microsecond: the first one past the launch scene's first
// second fails the run, and both it and the closing line name it.
TEST_F(HeadlessRunTest, AFrameOverMaxFrameMsFailsTheRunNamingIt) {
  // With stats every 0.5 s, a line is printed while the first second is still exempt; it has no
  // worst frame to show yet and says worst_ms=none.
  RunResult r = RunGame("--headless --seconds 3 --max-frame-ms 0.001 --stats-every 0.5 " + DataDir());
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("--max-frame-ms: frame took "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" in 'Launch')"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("worst frame "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("worst_ms=none"), std::string::npos) << "stats lines of the first second" << r.output;
}

TEST_F(HeadlessRunTest, SaveEditorRoundTrip) {
  // Each call is a process of its own, so a value read back has been through the file on disk.
  EXPECT_EQ(RunGame(DataDir() + " store set LevelID int 3").code, 0);
  EXPECT_EQ(RunGame(DataDir() + " store set Name string hello").code, 0);
  RunResult dump = RunGame(DataDir() + " store dump");
  EXPECT_EQ(dump.output, "LevelID\tint\t3\nName\tstring\thello\n");
  // A missing key is told by exit code 1 and no output, which a calling script can tell apart from
  // an empty value.
  RunResult absent = RunGame(DataDir() + " store get Missing");
  EXPECT_EQ(absent.code, 1);
  EXPECT_EQ(absent.output, "");
  EXPECT_EQ(RunGame(DataDir() + " store delete LevelID").code, 0);
  EXPECT_EQ(RunGame(DataDir() + " store get LevelID").code, 1);
}

TEST_F(HeadlessRunTest, BadScriptsAndFoldersGetOneClearLineNamingTheFileAndPlace) {
  struct Case {
    const char* name;
    std::string bytes;  // empty: the script path is a folder
    // 2 when the path cannot be taken as a script at all (a folder, or too large), 1 when the
    // script is read but a command in it is bad.
    int code;
    std::string says;
  };
  // In the binary case the literal is split after \x7f because a hex escape would swallow the E as
  // another digit, and the length is given because the bytes contain a NUL. The huge case is 17
  // MiB of newlines, just over the limit.
  const Case cases[] = {
      {"folder", "", 2, "is a folder"},
      {"long line", "wait 1\n" + std::string(2'000'000, 'x') + "\n", 1, "line 2: unknown command 'xxxx"},
      {"binary", std::string("\x7f" "ELF\x02\x01\x01\0\xff\xfe\n", 12), 1, "unknown command '\\x7FELF\\x02"},
      {"huge", std::string(17u << 20, '\n'), 2, "is larger than 16 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path;
    if (c.bytes.empty()) {
      path = (dir / "scripts-folder").string();
      std::filesystem::create_directories(path);
    } else {
      path = Write(std::string(c.name) + ".script", c.bytes);
    }
    const RunResult r = RunGame("--headless --log-level warning " + DataDir() + " --script '" + path + "'");
    EXPECT_EQ(r.code, c.code) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output.substr(0, 500);
    EXPECT_NE(r.output.find(path), std::string::npos) << "names the file: " << r.output.substr(0, 500);
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output.substr(0, 500);
    EXPECT_LT(r.output.size(), 600u) << "long or binary text is cut";
    // The cast matters where char is signed: bytes from 0x80 up would be negative and slip past
    // the second comparison.
    EXPECT_TRUE(std::none_of(r.output.begin(), r.output.end(), [](char ch) {
      const auto u = static_cast<unsigned char>(ch);
      return (u < 0x20 && ch != '\n') || u >= 0x80;
    })) << "control and broken bytes are escaped";
  }
}

TEST_F(HeadlessRunTest, AByteOrderMarkIsNotACommandAndAMissingContentFolderIsNamed) {
  // The mark sits directly before the first command, so if it were not skipped, wait-scene would
  // be an unknown command and the run would not exit with 0.
  const std::string script = Write("bom.script", "\xEF\xBB\xBFwait-scene Launch 1\nquit\n");
  RunResult r = RunGame("--headless --log-level warning " + DataDir() + " --script " + script);
  EXPECT_EQ(r.code, 0) << r.output;

  r = RunGame("--headless --content " + (dir / "no-such-content").string() + " --seconds 1 " + DataDir());
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.output.find("--content"), std::string::npos) << r.output;
  // The one error must name the option at fault, and not a later complaint about adverts that
  // follows from the missing folder.
  EXPECT_EQ(r.output.find("--ads"), std::string::npos) << r.output;

  // A folder, but not one of game content (a typo for the data folder, say).
  std::filesystem::create_directories(dir / "not-content");
  r = RunGame("--headless --content " + (dir / "not-content").string() + " --seconds 1 " + DataDir());
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.output.find("is not a content folder"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("ads config"), std::string::npos) << r.output;
}

TEST_F(HeadlessRunTest, AScriptCutShortBySecondsFailsNamingTheLineNotReached) {
  const std::string script = Write("short.script", "wait-scene Garage 8\nexpect-store IsFirstLaunch 5\nquit\n");
  const RunResult r = RunGame("--headless --log-level warning --seconds 1 " + DataDir() + " --script " + script);
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find(script + ":1: wait-scene Garage 8: not reached"), std::string::npos) << r.output;
}

TEST_F(HeadlessRunTest, SecondsCountTheRunsClockWhileAnAdvertFreezesTheGame) {
  // The switch to the driving scene shows an interstitial that nobody closes: game time stands
  // still behind it, while the run's clock (and the script's wait) goes on.
  const std::string script = Write("advert.script",
                                   "wait-scene Garage 8\nwait 6\nclick PlayButton\nwait-active FreeDriveButton 1\n"
                                   "click FreeDriveButton\nwait 100000\nquit\n");
  const RunResult r = RunGame("--headless --log-level warning --seconds 20 --ads fill=1,latency=0,length=100000,interstitial_min_gap=0,interstitial_after_first_win=0 " +
                              DataDir() + " --script " + script);
  // The 6 is the line of "wait 100000" in the script above, so adding or removing a script line
  // changes this number. The advert's length of 100000 keeps it open well past the 20 seconds.
  EXPECT_NE(r.output.find(script + ":6: wait 100000: not reached: the run ended at --seconds 20"), std::string::npos)
      << r.output;
  EXPECT_EQ(r.code, 1);
}

TEST_F(HeadlessRunTest, AClickCannotReachAButtonUnderAFullScreenAdvert) {
  const std::string script = Write("covered.script",
                                   "wait-scene Garage 8\nwait 6\nclick PlayButton\nwait-active FreeDriveButton 1\n"
                                   "click FreeDriveButton\nwait 3\nclick FreeDriveButton\nquit\n");
  // The advert comes up at the end of the closing animation, after the garage's launch delay.
  const RunResult r = RunGame("--headless --log-level warning --seconds 20 --ads fill=1,latency=0,length=100000,interstitial_min_gap=0,interstitial_after_first_win=0 " +
                              DataDir() + " --script " + script);
  EXPECT_NE(r.output.find(script + ":7: click FreeDriveButton: 'FreeDriveButton' is under a full-screen advert"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.code, 1);
}

TEST_F(HeadlessRunTest, TheDemoWithoutADataFolderPlaysOnATemporaryOneAndRemovesIt) {
  // The player's data folder and the temporary folders both point into the test's own folder.
  const std::filesystem::path home = folder->path() / "home";
  const std::filesystem::path tmp = folder->path() / "tmp";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(tmp);
  // XDG_DATA_HOME is unset so that HOME alone decides where the player's folder would be; a value
  // from the tester's own environment would make the empty-home check below meaningless.
  const std::string env = "env -u XDG_DATA_HOME HOME='" + home.string() + "' TMPDIR='" + tmp.string() + "' ";
  const RunResult demo = RunGameWith(env, "--headless --log-level info --seconds 20 --demo");
  EXPECT_NE(demo.output.find("demo: playing on the temporary data folder " + tmp.string() + "/quillmoor-demo-"),
            std::string::npos)
      << demo.output;
  // Shows that the demo got as far as winning a level, so the empty folders below are not just the
  // result of a run that failed early.
  EXPECT_NE(demo.output.find("level 1: won"), std::string::npos) << "the demo played: " << demo.output;
  EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "the temporary folder is removed";
  EXPECT_TRUE(std::filesystem::is_empty(home)) << "the player's data folder is never made or touched";
  // An explicit folder is the caller's: kept.
  const RunResult kept = RunGameWith(env, "--headless --seconds 2 --demo " + DataDir());
  EXPECT_TRUE(std::filesystem::exists(dir / "prefs.sqlite3")) << kept.output;
}

TEST_F(HeadlessRunTest, DeletingTheLockFileOfARunningGameLetsNoSecondGameNorTheSaveEditorIn) {
  const std::filesystem::path lockFile = dir / "game.lock";
  const std::string folder = dir.string();
  // Started with fork and exec instead of the shell helper, so the child's id is the game's own.
  // The test compares that id with the lock file and later sends the signal to it.
  const pid_t game = fork();
  ASSERT_GE(game, 0);
  if (game == 0) {
    const int devnull = ::open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execl(QM_GAME_BINARY, QM_GAME_BINARY, "--headless", "--data-dir", folder.c_str(), "--seconds", "1000000", "--ads",
          "fill=0", static_cast<char*>(nullptr));
    // Reached only if exec fails. _exit leaves at once, without running the test program's exit
    // handlers a second time in the child.
    _exit(127);
  }
  // Until the game has taken the folder (its id is in the lock file).
  const std::string pid = std::to_string(game) + "\n";
  bool held = false;
  // Waits up to 10 seconds (200 tries of 50 ms). The whole text including the newline is compared,
  // so a half-written id does not count as held.
  for (int i = 0; i < 200 && !held; ++i) {
    std::ifstream in(lockFile);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    held = text == pid;
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(held) << "the game did not start";
  // With the file gone, a second game could create and lock a new one of the same name; the checks
  // below require it to be refused all the same.
  ASSERT_TRUE(std::filesystem::remove(lockFile));

  const RunResult second = RunGame("--headless --seconds 1 " + DataDir());
  EXPECT_EQ(second.code, 2) << second.output;
  EXPECT_NE(second.output.find("in use by another game"), std::string::npos) << second.output;
  const RunResult edit = RunGame(DataDir() + " store set Coins int 99999");
  // The save editor reports a folder in use with 5, where a second game exits with 2.
  EXPECT_EQ(edit.code, 5) << edit.output;

  kill(game, SIGTERM);
  int status = 0;
  // The signal only asks the game to stop. Waiting here makes sure the process has ended and given
  // up the folder before the editor tries again.
  waitpid(game, &status, 0);
  EXPECT_EQ(RunGame(DataDir() + " store set Coins int 5").code, 0) << "free once the game has gone";
}

TEST_F(HeadlessRunTest, OneGamePerDataFolder) {
  // This process takes the folder's lock the way a running game does.
  const std::filesystem::path lockFile = dir / "game.lock";
  // No game has run yet, so the folder does not exist and fopen would fail without this.
  std::filesystem::create_directories(dir);
  FILE* holder = std::fopen(lockFile.c_str(), "w");
  ASSERT_NE(holder, nullptr);
  // LOCK_NB makes this fail at once, instead of hanging the test, if something else holds the
  // lock.
  ASSERT_EQ(flock(fileno(holder), LOCK_EX | LOCK_NB), 0);
  std::fprintf(holder, "%d\n", static_cast<int>(getpid()));
  // The id would otherwise stay in the stdio buffer, and the game could not read from the file
  // which process to name.
  std::fflush(holder);
  const RunResult r = RunGame("--headless --seconds 1 " + DataDir());
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.output.find("process " + std::to_string(getpid())), std::string::npos) << r.output;
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  // Closing the file also releases the lock, so the next run must succeed even though game.lock
  // still exists with an old id in it.
  std::fclose(holder);
  EXPECT_EQ(RunGame("--headless --seconds 1 " + DataDir()).code, 0);
}

TEST_F(HeadlessRunTest, ARefusedSwitchFromTheCityGivesTheLeaveButtonBack) {
  // The garage cannot be loaded: each press of the Leave pop-up's confirm button is refused,
  // and the button must take the next press (else the city could only be left by quitting).
  const std::string content = ContentWith("Garage", "{ broken");
  const std::string script = Write("leave.script",
                                   "wait-scene City 8\nwait 1\nclick PauseButton\nwait-active LeaveConfirmButton 1\n"
                                   "click LeaveConfirmButton\nwait 3\nexpect-interactable LeaveConfirmButton true\n"
                                   "click LeaveConfirmButton\nwait 3\nexpect-interactable LeaveConfirmButton true\n"
                                   "expect-active LeaveConfirmButton\nquit\n");
  const RunResult r = RunGame("--headless --log-level error --ads fill=0 --seconds 60 --scene City --content " + content +
                              " " + DataDir() + " --script " + script);
  // The run ends with 0 although errors were logged: a refused switch does not fail the run, and
  // the script gets to its quit.
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("switch to scene 'Garage' refused"), std::string::npos) << r.output;
  std::filesystem::remove_all(content);
}

TEST_F(HeadlessRunTest, ARefusedSwitchLeavesTheGameUsableAndABrokenMenuEndsTheRun) {
  // A broken driving scene: every press of Play is refused again, with the same line. Each
  // press loads after the garage's one-second launch delay.
  {
    const std::string content = ContentWith("City", "{ broken");
    const std::string script = Write("play.script",
                                     "wait-scene Garage 8\nwait 1\nclick PlayButton\n"
                                     "wait-active FreeDriveButton 1\nclick FreeDriveButton\nwait 3\n"
                                     "click FreeDriveButton\nwait 3\nclick FreeDriveButton\nwait 3\n"
                                     "expect-active FreeDriveButton\nquit\n");
    const RunResult r = RunGame("--headless --log-level error --ads fill=0 --content " + content + " " + DataDir() +
                                " --script " + script);
    EXPECT_EQ(r.code, 0) << r.output;
    std::size_t refusals = 0;
    // Counts occurrences: each search starts one character past the last hit and ends at npos. The
    // script clicks FreeDriveButton three times, so three refusals show that each press was
    // accepted and tried again.
    for (std::size_t at = 0; (at = r.output.find("switch to scene 'City' refused", at)) != std::string::npos; ++at)
      ++refusals;
    EXPECT_EQ(refusals, 3u) << r.output;
    std::filesystem::remove_all(content);
  }
  // A broken menu cannot be left for: the run ends with its error.
  const std::string content = ContentWith("Garage", "[]");
  // There is no script to quit the run, so --seconds 30 is only a ceiling; the failed menu must
  // end it with code 1.
  const RunResult r = RunGame("--headless --log-level error --ads fill=0 --seconds 30 --content " + content + " " + DataDir());
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("menu scene 'Garage' could not be loaded"), std::string::npos) << r.output;
}

}  // namespace
