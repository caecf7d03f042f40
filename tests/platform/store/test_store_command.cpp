// The save editor: output formats, exit codes, and that bad input changes nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/store/data_lock.h"
#include "platform/store/sqlite_store.h"
#include "platform/store/store.h"
#include "platform/store/store_command.h"
#include "store_test_util.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Runs the save editor's command function inside the test process, with string streams in place of
// the terminal, and checks exit code, output and error text together. State passes from one
// command to the next only through the store in the data folder, so a get after a set reads what
// really reached the disk. The later tests put that folder into awkward states: a path that cannot
// exist, a corrupt database, read-only permissions, and a lock held by this process or by a forked
// one.
struct Result {
  int code;
  std::string out;
  std::string err;
};

class StoreCommandTest : public ::testing::Test {
 protected:
  Result Run(const std::vector<std::string>& args) { return RunIn(dir.path(), args); }
  // Takes the folder as an argument so a test can aim at a path that does not exist yet or cannot
  // be created; Run is the shorthand for the fixture's own folder.
  static Result RunIn(const std::string& dataDir, const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = RunStoreCommand(args, dataDir, out, err);
    return {code, out.str(), err.str()};
  }
  test::TempDir dir;
};

TEST_F(StoreCommandTest, DumpListsEveryKeySortedWithTypeAndText) {
  {
    // The block destroys this store before the dump opens the same folder. Flush is not called, so
    // the values have to reach the disk by the time the store is gone.
    auto store = OpenStore(dir.path());
    store->SetFloat("Minutes0", 0.1f);
    store->SetInt("Coins", 250);
    store->SetString("LastSavedTime", "12/29/2026 11:05:00 PM");
    store->SetFloat("Seconds0", 12.0f);
    // A raw tab or newline would split the tab-separated line, so both must come out as backslash
    // escapes, and the backslash itself doubled.
    store->SetString("odd\tkey", "two\nlines \\ here");
  }
  const Result r = Run({"dump"});
  EXPECT_EQ(r.code, kStoreCmdOk);
  // Order is by byte, not by insertion, so the lower-case "odd" comes after the capitals. 12.0f
  // prints as plain 12, which leaves the type column as the only sign that it is a float.
  EXPECT_EQ(r.out,
            "Coins\tint\t250\n"
            "LastSavedTime\tstring\t12/29/2026 11:05:00 PM\n"
            "Minutes0\tfloat\t0.1\n"
            "Seconds0\tfloat\t12\n"
            "odd\\tkey\tstring\ttwo\\nlines \\\\ here\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(StoreCommandTest, SetThenGetRoundTrips) {
  struct Case {
    const char* type;
    const char* value;
    const char* shown;
  } cases[] = {
      {"int", "-5", "-5"},          {"int", "+7", "7"},          {"int", "2147483647", "2147483647"},
      {"float", "2.50", "2.5"},     {"float", "1e3", "1000"},    {"float", "-0.1", "-0.1"},
      {"string", "", ""},           {"string", "Levels", "Levels"},
      {"string", "a b 'c'; --", "a b 'c'; --"},
      {"int", "3", "3"},  // back to int from string: the type is replaced
  };
  // The cases share the key K on purpose: the dump must stay a single line, so a row left behind
  // under the previous type would fail the comparison.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.value);
    EXPECT_EQ(Run({"set", "K", c.type, c.value}).code, kStoreCmdOk);
    const Result got = Run({"get", "K"});
    EXPECT_EQ(got.code, kStoreCmdOk);
    EXPECT_EQ(got.out, std::string(c.shown) + "\n");
    EXPECT_EQ(Run({"dump"}).out, "K\t" + std::string(c.type) + "\t" + c.shown + "\n");
  }
}

TEST_F(StoreCommandTest, GetOfAnAbsentKeyExitsOneSilently) {
  const Result r = Run({"get", "LevelID"});
  EXPECT_EQ(r.code, kStoreCmdAbsent);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST_F(StoreCommandTest, DeleteRemovesAndIgnoresAbsentKeys) {
  Run({"set", "Completed0", "int", "1"});
  EXPECT_EQ(Run({"delete", "Completed0"}).code, kStoreCmdOk);
  EXPECT_EQ(Run({"get", "Completed0"}).code, kStoreCmdAbsent);
  // Deleting the key a second time still succeeds; only get reports absence through its exit code.
  EXPECT_EQ(Run({"delete", "Completed0"}).code, kStoreCmdOk);
}

TEST_F(StoreCommandTest, BadCommandsAndValuesAreRejectedAndChangeNothing) {
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"frobnicate"},
      {"DUMP"},
      {"dump", "extra"},
      {"get"},
      {"get", "a", "b"},
      {"delete"},
      {"set", "K", "int"},
      {"set", "K", "bool", "1"},
      {"set", "K", "int", "1.5"},
      {"set", "K", "int", "abc"},
      {"set", "K", "int", ""},
      {"set", "K", "int", " 5"},
      {"set", "K", "int", "5 "},
      {"set", "K", "int", "2147483648"},
      {"set", "K", "float", "1e40"},
      {"set", "K", "float", "0,5"},
      {"set", "K", "float", ""},
      {"set", "K", "string", "v", "extra"},
      {"set", "K", "int", "1\n2"},  // echoed escaped, still one line
      {"frob\nnicate"},
      {"set", "", "int", "5"},
      {"delete", ""},
  };
  // The folder is never created here, so its absence after the loop proves that arguments are
  // checked before the store is opened.
  const std::string fresh = dir / "fresh";
  for (const auto& args : bad) {
    std::string joined;
    // Brackets keep empty and padded arguments visible in a failure: the empty int case reads
    // [set][K][int][].
    for (const auto& a : args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    const Result r = RunIn(fresh, args);
    EXPECT_EQ(r.code, kStoreCmdUsage);
    EXPECT_EQ(r.out, "");
    // Must stop here on empty text: find would give npos and size() - 1 would wrap round to the
    // same value, so the next check would pass.
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(fresh)) << "a rejected command must not touch the folder";
}

TEST_F(StoreCommandTest, UnusableStoreIsAnErrorNotASilentSuccess) {
  // A regular file stands where a parent folder is needed, so "file/sub" cannot be created
  // whatever the user's privileges.
  test::WriteFile(dir / "file", "x");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"set", "Coins", "int", "5"}, {"dump"}, {"get", "Coins"}}) {
    const Result r = RunIn(dir / "file/sub", args);
    EXPECT_EQ(r.code, kStoreCmdStoreError) << args[0];
    EXPECT_NE(r.err, "");
  }
}

TEST_F(StoreCommandTest, ACorruptStoreIsReportedAndLeftForTheGameToRecover) {
  const std::string file = dir / std::string(kStoreFileName);
  // These bytes lack the header that starts an SQLite database, so the file exists but cannot be
  // read as one.
  test::WriteFile(file, std::string(9000, '\x7f'));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"dump"}, {"get", "Coins"}, {"set", "Coins", "int", "5"}}) {
    const Result r = Run(args);
    EXPECT_EQ(r.code, kStoreCmdCorrupt) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_NE(r.err.find("corrupt"), std::string::npos) << r.err;
  }
  // Compared after all three commands, so it covers the set as well as the two reads.
  EXPECT_EQ(test::ReadFile(file), std::string(9000, '\x7f')) << "the editor must not move or repair it";
}

TEST_F(StoreCommandTest, ReadsAReadOnlyStore) {
  // The unprivileged user needs to pass through the parent folder to reach the data folder inside
  // it.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  const std::string data = dir / "data";
  ASSERT_EQ(RunIn(data, {"set", "Coins", "int", "120"}).code, kStoreCmdOk);
  test::Confined::Chown(data);
  // Root ignores permission bits, so the checks have to run unprivileged. Their failures come back
  // as text, and an empty string means they all held.
  const std::string failures = test::Confined{.unprivileged = true}.Run([&] {
    std::string f;
    // Without the write bit no file can be created in the folder: reads must manage without one,
    // and set must report a store error.
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
    const Result dump = RunIn(data, {"dump"});
    QM_CHILD_CHECK(f, dump.code == kStoreCmdOk);
    QM_CHILD_CHECK(f, dump.out == "Coins\tint\t120\n");
    QM_CHILD_CHECK(f, RunIn(data, {"get", "Coins"}).out == "120\n");
    const Result set = RunIn(data, {"set", "Coins", "int", "5"});
    QM_CHILD_CHECK(f, set.code == kStoreCmdStoreError);
    QM_CHILD_CHECK(f, !set.err.empty());
    return f;
  });
  EXPECT_EQ(failures, "");
}

TEST_F(StoreCommandTest, WritesAreRefusedWhileAGameHoldsTheFolderAndReadsAreNot) {
  ASSERT_EQ(Run({"set", "Coins", "int", "120"}).code, kStoreCmdOk);
  DataFolderLock game;
  ASSERT_EQ(game.Take(dir.path()), DataFolderLock::State::Held);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"set", "Coins", "int", "5"}, {"delete", "Coins"}}) {
    const Result r = Run(args);
    EXPECT_EQ(r.code, kStoreCmdInUse) << args[0];
    // The lock is held by this very process, so the message has to name its own id.
    EXPECT_NE(r.err.find("process " + std::to_string(getpid())), std::string::npos) << r.err;
  }
  // Shows two things at once: reading works under the lock, and the refused set and delete left
  // 120 in place.
  EXPECT_EQ(Run({"get", "Coins"}).out, "120\n");
  game.Release();
  EXPECT_EQ(Run({"set", "Coins", "int", "5"}).code, kStoreCmdOk);
}

// The game in another process, as in play: deleting "game.lock" under it must not let a
// second game or the save editor onto its folder.
TEST_F(StoreCommandTest, ALockHeldByAnotherProcessSurvivesTheDeletionOfItsFile) {
  // "ready" carries the child's lock state to the parent; "done" carries no data, and closing it
  // tells the child to end.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t game = fork();
  ASSERT_GE(game, 0);
  if (game == 0) {
    close(ready[0]);
    // The child must drop its own copy of the write end, or its read below would never see end of
    // file.
    close(done[1]);
    DataFolderLock lock;
    const char state = lock.Take(dir.path()) == DataFolderLock::State::Held ? 'H' : 'x';
    (void)!write(ready[1], &state, 1);
    char c;
    (void)!read(done[0], &c, 1);  // until the parent closes its end
    // Skips destructors, so the lock ends with the process itself, and the child does not run the
    // fixture's cleanup on the shared folder.
    _exit(0);
  }
  // With the parent's copy closed, a child that dies early makes the read below return 0 instead
  // of blocking.
  close(ready[1]);
  close(done[0]);
  char state = 0;
  ASSERT_EQ(read(ready[0], &state, 1), 1);
  ASSERT_EQ(state, 'H');
  ASSERT_TRUE(fs::remove(dir / kLockFileName));

  DataFolderLock second;
  EXPECT_EQ(second.Take(dir.path()), DataFolderLock::State::Busy) << second.message();
  const Result edit = Run({"set", "CarIndex", "int", "3"});
  EXPECT_EQ(edit.code, kStoreCmdInUse) << edit.err;

  close(done[1]);
  int status = 0;
  // The wait has to come before the next Take, since the lock is sure to be free only once the
  // child is gone.
  waitpid(game, &status, 0);
  close(ready[0]);
  EXPECT_EQ(second.Take(dir.path()), DataFolderLock::State::Held) << "free once the game has ended";
  // The editor would otherwise be refused because of this lock.
  second.Release();
  EXPECT_EQ(Run({"set", "CarIndex", "int", "3"}).code, kStoreCmdOk);
}

TEST_F(StoreCommandTest, HelpDocumentsTheExitCodes) {
  const Result r = Run({"help"});
  EXPECT_EQ(r.code, kStoreCmdOk);
  EXPECT_NE(r.out.find("exit 0 also when it was absent"), std::string::npos);
  EXPECT_NE(r.out.find("exit codes"), std::string::npos);
}

}  // namespace
}  // namespace qm
