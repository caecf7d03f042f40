// What a process killed with SIGKILL leaves behind: every flush it completed, whole, in a
// database that passes its integrity check; nothing of a frame it had not flushed.

#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/store/store.h"
#include "store_test_util.h"

namespace qm {
namespace {

std::string Payload(int frame) { return std::string(3000 + frame % 500, static_cast<char>('a' + frame % 26)); }

// The child's frame loop: several keys per frame (one of them spanning pages), flushed, then
// acknowledged on the pipe. It runs until it is killed.
[[noreturn]] void WriterChild(const std::string& dir, int firstFrame, int ackFd) {
  auto store = OpenStore(dir);
  if (!store->IsPersistent()) _exit(2);
  for (int frame = firstFrame;; ++frame) {
    store->SetInt("Counter", frame);
    store->SetString("CounterText", std::to_string(frame));
    store->SetString("Payload", Payload(frame));
    store->SetFloat("CounterHalf", static_cast<float>(frame) * 0.5f);
    if (!store->Flush()) _exit(3);
    if (write(ackFd, &frame, sizeof frame) != static_cast<ssize_t>(sizeof frame)) _exit(4);
  }
}

// Kills the child however the test leaves its scope.
struct Child {
  pid_t pid = -1;
  int status = 0;
  void Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    pid = -1;
  }
  ~Child() { Kill(); }
};

std::string IntegrityCheck(const std::string& file) {
  sqlite3* db = nullptr;
  std::string verdict = "cannot open";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
      verdict = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return verdict;
}

TEST(StoreKill, KilledWriterLeavesEveryCompletedFlushWhole) {
  test::TempDir dir;
  int next = 1;
  // Kill points: after 1 flush, then further in, so kills land in fresh, growing and
  // checkpointing WAL files; the spin varies where inside a frame the kill lands.
  const int rounds[][2] = {{1, 0}, {25, 3000}, {120, 50}, {400, 20000}, {60, 700}};
  for (const auto& [flushes, spin] : rounds) {
    SCOPED_TRACE("round from frame " + std::to_string(next));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    Child child;
    child.pid = fork();
    ASSERT_GE(child.pid, 0);
    if (child.pid == 0) {
      close(fds[0]);
      WriterChild(dir.path(), next, fds[1]);
    }
    close(fds[1]);

    int acked = next - 1;
    pollfd p{fds[0], POLLIN, 0};
    while (acked < next - 1 + flushes) {
      // Only a guard against a stuck child: acknowledgements arrive within microseconds.
      ASSERT_GT(poll(&p, 1, 20000), 0) << "no progress from the writer";
      int frame = 0;
      ASSERT_EQ(read(fds[0], &frame, sizeof frame), static_cast<ssize_t>(sizeof frame))
          << "the writer died";
      acked = frame;
    }
    volatile int spun = 0;
    while (spun < spin) spun = spun + 1;
    child.Kill();
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(child.status) && WTERMSIG(child.status) == SIGKILL);

    const std::string file = dir / "prefs.sqlite3";
    EXPECT_EQ(IntegrityCheck(file), "ok");
    auto store = OpenStore(dir.path());
    ASSERT_TRUE(store->IsPersistent());
    const int counter = store->GetInt("Counter");
    EXPECT_GE(counter, acked);
    EXPECT_EQ(store->GetString("CounterText"), std::to_string(counter));
    EXPECT_EQ(store->GetString("Payload"), Payload(counter));
    EXPECT_EQ(store->GetFloat("CounterHalf"), static_cast<float>(counter) * 0.5f);
    next = counter + 1;
  }

  // The game's own save editor reads the same folder, when the game binary has been built.
  const std::string game = QM_GAME_BINARY;
  if (!std::filesystem::exists(game)) {
    std::printf("note: %s not built; its 'store dump' is not checked\n", game.c_str());
    return;
  }
  const std::string command = "'" + game + "' --data-dir '" + dir.path() + "' store dump";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  const std::string counter = std::to_string(next - 1);
  EXPECT_NE(out.find("Counter\tint\t" + counter + "\n"), std::string::npos) << out.substr(0, 300);
  EXPECT_NE(out.find("CounterText\tstring\t" + counter + "\n"), std::string::npos);
}

TEST(StoreKill, UnflushedFrameIsNotInTheFileAfterAKill) {
  test::TempDir dir;
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto store = OpenStore(dir.path());
    store->SetInt("Flushed", 1);
    if (!store->Flush()) _exit(3);
    store->SetInt("Unflushed", 1);
    store->SetInt("Flushed", 2);
    kill(getpid(), SIGKILL);
    _exit(4);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);

  auto store = OpenStore(dir.path());
  EXPECT_EQ(store->GetInt("Flushed"), 1);
  EXPECT_FALSE(store->HasKey("Unflushed"));
}

}  // namespace
}  // namespace qm
