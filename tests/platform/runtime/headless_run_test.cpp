// Runs of the real game binary, headless, on the real content.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "test_folder.h"

namespace {

struct RunResult {
  int code = -1;
  std::string output;  // stdout and stderr
};

RunResult RunGame(const std::string& args) {
  std::string cmd = std::string(QM_GAME_BINARY) + " " + args + " 2>&1";
  RunResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  while (std::fgets(buf.data(), buf.size(), p)) r.output += buf.data();
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

class HeadlessRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(QM_GAME_BINARY)) GTEST_SKIP() << "game binary not built";
    // A data folder of its own: the same case may run at once in another build folder.
    folder = std::make_unique<qm::test::OwnFolder>("qm-run");
    dir = folder->path() / "data";
  }
  std::string DataDir() const { return "--data-dir '" + dir.string() + "'"; }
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
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.output.find("NoSuchScene"), std::string::npos) << r.output;
}

TEST_F(HeadlessRunTest, BadCommandLinesExitWithCodeTwo) {
  for (const char* args : {"--frobnicate", "--seconds x", "--log-level loud"}) {
    RunResult r = RunGame(args);
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  }
}

TEST_F(HeadlessRunTest, SaveEditorRoundTrip) {
  EXPECT_EQ(RunGame(DataDir() + " store set LevelID int 3").code, 0);
  EXPECT_EQ(RunGame(DataDir() + " store set Name string hello").code, 0);
  RunResult dump = RunGame(DataDir() + " store dump");
  EXPECT_EQ(dump.output, "LevelID\tint\t3\nName\tstring\thello\n");
  RunResult absent = RunGame(DataDir() + " store get Missing");
  EXPECT_EQ(absent.code, 1);
  EXPECT_EQ(absent.output, "");
  EXPECT_EQ(RunGame(DataDir() + " store delete LevelID").code, 0);
  EXPECT_EQ(RunGame(DataDir() + " store get LevelID").code, 1);
}

}  // namespace
