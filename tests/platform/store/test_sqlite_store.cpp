// The SQLite store's own guarantees: when writes reach the file, what happens to corrupt or
// foreign files, unusable folders and failing commits.

#include <sqlite3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/log.h"
#include "platform/store/sqlite_store.h"
#include "platform/store/store.h"
#include "platform/store/store_subsystem.h"
#include "store_test_util.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Runs SQL on its own connection, as another process would.
void RawExec(const std::string& file, const std::string& sql) {
  // ASSERT_EQ returns from this helper alone, so after a failed open the calling test still
  // carries on, with a failure recorded.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  // On an error SQLite allocates the message, and the caller has to release it with sqlite3_free,
  // which accepts null when there was none.
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// GoogleTest builds a new fixture object for each test, so no test sees another's folder. Stores
// held in a test body are destroyed before the fixture's dir, so a flush in a store's destructor
// still finds its folder.
class SqliteStoreTest : public ::testing::Test {
 protected:
  // Several tests spell the name out as "prefs.sqlite3", so a change of kStoreFileName has to be
  // carried over to them.
  std::string File() const { return dir / std::string(kStoreFileName); }
  std::unique_ptr<SqliteStore> OpenDirect() {
    SqliteStore::OpenResult r = SqliteStore::Open(File());
    EXPECT_EQ(r.error, SqliteStore::OpenError::None) << r.message;
    return std::move(r.store);
  }
  test::TempDir dir;
};

TEST_F(SqliteStoreTest, WritesReachTheFileTogetherAtFlush) {
  auto writer = OpenDirect();
  writer->SetInt("Coins", 120);
  writer->SetInt("LevelXP", 40);
  writer->DeleteKey("Absent");
  // Two and not three: deleting a key that was never stored leaves nothing to write.
  EXPECT_EQ(writer->PendingCount(), 2u);
  EXPECT_EQ(writer->GetInt("Coins"), 120);  // visible to this store at once

  // The temporary store is a second view of the same file. It is gone at the end of the statement,
  // before the writer flushes.
  EXPECT_FALSE(OpenDirect()->HasKey("Coins"));  // but not yet in the file
  ASSERT_TRUE(writer->Flush());
  EXPECT_EQ(writer->PendingCount(), 0u);
  // A store opened afresh has to take its values from the file, so these checks cannot be met from
  // the writer's memory.
  auto reader = OpenDirect();
  EXPECT_EQ(reader->GetInt("Coins"), 120);
  EXPECT_EQ(reader->GetInt("LevelXP"), 40);

  // Rewriting what is already stored is no write at all.
  writer->SetInt("Coins", 120);
  EXPECT_EQ(writer->PendingCount(), 0u);
}

TEST_F(SqliteStoreTest, DestructorFlushes) {
  // The temporary dies at the semicolon with its write still pending. The next line therefore
  // finds "Night" only if the destructor committed it.
  OpenDirect()->SetString("CurrentScene", "Night");
  EXPECT_EQ(OpenDirect()->GetString("CurrentScene"), "Night");
}

TEST_F(SqliteStoreTest, MissingFolderIsCreatedWithItsParents) {
  const std::string nested = dir / "a/b/c";
  {
    // The inner block ends the store's life before the checks below, so the value has been flushed
    // and the file closed without an explicit Flush.
    auto store = OpenStore(nested);
    ASSERT_TRUE(store->IsPersistent());
    store->SetInt("LevelID", 2);
  }
  EXPECT_TRUE(fs::is_regular_file(nested + "/prefs.sqlite3"));
  EXPECT_EQ(OpenStore(nested)->GetInt("LevelID"), 2);
}

TEST_F(SqliteStoreTest, UnusableFolderFallsBackToMemoryAndSaysSo) {
  test::WriteFile(dir / "plainfile", "x");
  // Three ways to be unusable: a folder below a plain file, a plain file where the folder should
  // be, and an empty path.
  for (const std::string& bad : {dir / "plainfile/sub", dir / "plainfile", std::string()}) {
    SCOPED_TRACE(bad);
    LogCapture log;
    auto store = OpenStore(bad);
    EXPECT_FALSE(store->IsPersistent());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "NOT be saved"));
    // An empty path has no text that could be looked for in the log, so just the two real paths
    // must be named there.
    if (!bad.empty()) {
      EXPECT_TRUE(log.Contains(LogLevel::Error, bad));
    }
    store->SetInt("Coins", 5);  // still works for this run
    EXPECT_EQ(store->GetInt("Coins"), 5);
  }
}

// make receives the path where the store expects its file and leaves something unusable there.
// That may be a folder instead of a file, so users of a case must not assume they can read it.
struct CorruptCase {
  const char* name;
  std::function<void(const std::string& file)> make;
};

// The store is destroyed on return, which flushes and closes it, so callers can cut or overwrite a
// finished file. With 2000 keys the values alone take 600,000 bytes, enough to reach well past the
// offsets that the cases damage.
void MakeValidStore(const std::string& file, int keys) {
  SqliteStore::OpenResult r = SqliteStore::Open(file);
  ASSERT_TRUE(r.store);
  for (int i = 0; i < keys; ++i) r.store->SetString("Key" + std::to_string(i), std::string(300, 'v'));
}

const CorruptCase kCorruptCases[] = {
    {"garbage", [](const std::string& f) {
       std::string bytes;
       // A fixed pattern, so that each run tests the same bytes: it starts 0, 239, 222. As 7919 is
       // odd, the low byte goes through all 256 values before it repeats.
       for (int i = 0; i < 8192; ++i) bytes += static_cast<char>((i * 7919) & 0xff);
       test::WriteFile(f, bytes);
     }},
    {"text", [](const std::string& f) { test::WriteFile(f, "LevelID=3\nCoins=100\n"); }},
    {"truncated", [](const std::string& f) {
       MakeValidStore(f, 2000);
       // Cutting the file in half leaves its header intact, so the damage cannot be seen from the
       // first bytes alone.
       fs::resize_file(f, fs::file_size(f) / 2);
     }},
    {"damaged page", [](const std::string& f) {
       MakeValidStore(f, 2000);
       std::string bytes = test::ReadFile(f);
       // Overwrites bytes 12288 to 12887 and leaves the start of the file alone, so it still looks
       // like a SQLite database and the fault lies further in.
       for (std::size_t i = 3 * 4096; i < 3 * 4096 + 600; ++i) bytes[i] = '\x5a';
       test::WriteFile(f, bytes);
     }},
    {"foreign prefs table", [](const std::string& f) { RawExec(f, "CREATE TABLE prefs(a, b)"); }},
    {"foreign database", [](const std::string& f) {
       // A sound SQLite database that belongs to something else: nothing in it is damaged, yet it
       // has no prefs table and must be kept like the others.
       RawExec(f, "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('x', 1)");
     }},
    {"folder in the way", [](const std::string& f) { fs::create_directory(f); }},
};

TEST_F(SqliteStoreTest, CorruptFileIsMovedAsideAndAFreshStoreStarts) {
  for (const CorruptCase& c : kCorruptCases) {
    SCOPED_TRACE(c.name);
    // A folder per case keeps the count of backups at one; in a shared folder the earlier cases'
    // backups would be counted too.
    test::TempDir caseDir;
    const std::string file = caseDir / "prefs.sqlite3";
    c.make(file);
    // Type and contents are noted before OpenStore runs, because it moves whatever is at this
    // path. A folder has no bytes to compare, so for that case only the existence of the backup is
    // checked.
    const bool isFile = fs::is_regular_file(file);
    const std::string original = isFile ? test::ReadFile(file) : "";

    {
      LogCapture log;
      auto store = OpenStore(caseDir.path());
      ASSERT_TRUE(store->IsPersistent());
      EXPECT_TRUE(store->Keys().empty());
      EXPECT_TRUE(log.Contains(LogLevel::Error, file));
      EXPECT_TRUE(log.Contains(LogLevel::Error, "moved it to"));
      // This write is committed when the block ends, and the second opening below reads it back.
      // That shows the fresh store is really on disk.
      store->SetInt("LevelID", 7);
    }

    const auto backups = test::FilesStartingWith(caseDir.path(), "prefs.sqlite3.corrupt-");
    // Has to be an ASSERT, as backups[0] is read next.
    ASSERT_EQ(backups.size(), 1u);
    if (isFile) {
      // Comparing inside EXPECT_TRUE keeps hundreds of kilobytes of file contents out of the
      // failure message.
      EXPECT_TRUE(test::ReadFile(caseDir / backups[0]) == original) << "backup differs";
    }

    LogCapture log;
    auto store = OpenStore(caseDir.path());
    EXPECT_EQ(store->GetInt("LevelID"), 7);
    // The second opening must be silent: recovery happened once and left a file that opens
    // normally.
    EXPECT_TRUE(log.entries().empty());
  }
}

TEST_F(SqliteStoreTest, OlderBackupIsNeverOverwritten) {
  test::WriteFile(File(), "first broken file");
  OpenStore(dir.path());
  // Takes the fresh store away, so that the second broken file stands where the first one stood.
  // The WAL goes too, since it belongs to the removed database; remove just returns false if there
  // is none.
  fs::remove(File());
  fs::remove(File() + "-wal");
  test::WriteFile(File(), "second broken file");
  OpenStore(dir.path());

  const auto backups = test::FilesStartingWith(dir.path(), "prefs.sqlite3.corrupt-");
  ASSERT_EQ(backups.size(), 2u);
  std::vector<std::string> contents;
  for (const auto& b : backups) contents.push_back(test::ReadFile(dir / b));
  // Sorted by content, so the test does not depend on which backup name comes first.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first broken file", "second broken file"}));
}

TEST_F(SqliteStoreTest, UnreadableRowsAreSkippedWithAWarning) {
  MakeValidStore(File(), 1);
  // The second column is the type: 0 is read as an int and 1 as a float. So 9 matches no type,
  // 'three' is not a number, and 5000000000 is above the int maximum of 2147483647. The last row
  // is sound.
  RawExec(File(),
          "INSERT INTO prefs VALUES('BadType', 9, 1);"
          "INSERT INTO prefs VALUES('IntAsText', 0, 'three');"
          "INSERT INTO prefs VALUES('IntTooWide', 0, 5000000000);"
          "INSERT INTO prefs VALUES('GoodFloat', 1, 2.5);");
  LogCapture log;
  auto store = OpenDirect();
  // The sound rows must load although bad ones share the table with them.
  EXPECT_EQ(store->GetString("Key0"), std::string(300, 'v'));
  EXPECT_EQ(store->GetFloat("GoodFloat"), 2.5f);
  for (const char* key : {"BadType", "IntAsText", "IntTooWide"}) {
    EXPECT_FALSE(store->HasKey(key)) << key;
    EXPECT_TRUE(log.Contains(LogLevel::Warning, key)) << key;
  }
  // Bad rows cost only themselves: the file stays in its place and is not treated as corrupt.
  EXPECT_TRUE(fs::exists(File()));
  EXPECT_TRUE(test::FilesStartingWith(dir.path(), "prefs.sqlite3.corrupt-").empty());
}

TEST_F(SqliteStoreTest, FailedFlushKeepsWritesPendingAndRetries) {
  // With a timeout of 0 a flush against a locked file fails at once, so the test does not have to
  // wait for the lock.
  SqliteStore::OpenResult r = SqliteStore::Open(File(), /*busyTimeoutMs=*/0);
  ASSERT_TRUE(r.store);
  SqliteStore& store = *r.store;

  // Another connection holds the write lock, as a second process in mid-commit would.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock without changing anything, so the store's commits fail
  // until this connection ends its transaction.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  LogCapture log;
  store.SetInt("Coins", 10);
  store.SetInt("LevelXP", 3);
  EXPECT_FALSE(store.Flush());
  store.SetInt("Coins", 11);
  EXPECT_FALSE(store.Flush());
  // Three calls to SetInt but two keys: the second value for Coins replaces the first while both
  // flushes fail, so 11 is what gets saved later.
  EXPECT_EQ(store.PendingCount(), 2u);
  EXPECT_EQ(store.GetInt("Coins"), 11);
  EXPECT_EQ(log.Count("could not save"), 1);  // once per failure streak, not once a frame
  EXPECT_NE(store.TakePlayerNotice().find("cannot be saved"), std::string::npos) << "told on screen, not only logged";
  EXPECT_EQ(store.TakePlayerNotice(), "") << "once";

  // Ending the empty transaction releases the lock, and the next Flush can succeed with no new
  // write.
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  EXPECT_TRUE(store.Flush());
  EXPECT_TRUE(log.Contains(LogLevel::Info, "works again"));
  auto reader = OpenDirect();
  EXPECT_EQ(reader->GetInt("Coins"), 11);
  EXPECT_EQ(reader->GetInt("LevelXP"), 3);
}

TEST_F(SqliteStoreTest, FlushSubsystemCommitsTheFrameAtItsEnd) {
  auto store = OpenDirect();
  // Prefs is given a plain pointer and the store stays owned here, so it has to be uninstalled
  // below before the store is destroyed.
  Prefs::Install(store.get());
  {
    World world;
    world.AddSubsystem(std::make_unique<StoreFlushSubsystem>());
    Prefs::SetInt("Coins", 5);
    EXPECT_EQ(store->PendingCount(), 1u);
    world.Step(0.02);
    EXPECT_EQ(store->PendingCount(), 0u);
  }
  Prefs::Install(nullptr);
  // The first store is still open at this point, so the value was committed by Step and not by a
  // destructor.
  EXPECT_EQ(OpenDirect()->GetInt("Coins"), 5);
}

// Remembers a variable when constructed and puts it back when destroyed, so a test can change it
// freely without affecting later ones. It keeps the name's pointer, so the name has to outlive the
// object; string literals do.
class EnvVar {
 public:
  explicit EnvVar(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) saved_ = v;
  }
  // An empty optional means the variable was unset, which differs from set to "", so it is removed
  // again and not set to an empty string.
  ~EnvVar() { saved_ ? setenv(name_, saved_->c_str(), 1) : unsetenv(name_); }
  void Set(const char* value) { value ? setenv(name_, value, 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(DefaultDataDir, FollowsXdgThenHome) {
  EnvVar xdg("XDG_DATA_HOME"), home("HOME");
  struct Case {
    // Null stands for an unset variable, as in EnvVar::Set.
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/data/xdg", "/home/p", "/data/xdg/quillmoor-parking"},
      {nullptr, "/home/p", "/home/p/.local/share/quillmoor-parking"},
      {"", "/home/p", "/home/p/.local/share/quillmoor-parking"},
      {"relative/dir", "/home/p", "/home/p/.local/share/quillmoor-parking"},
  };
  // An absolute XDG_DATA_HOME wins. Unset, empty and relative values all fall back to .local/share
  // under HOME, in line with the XDG rule that such paths must be absolute.
  for (const Case& c : cases) {
    xdg.Set(c.xdg);
    home.Set(c.home);
    EXPECT_EQ(DefaultDataDir(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// A data folder holding saved progress, handed to the confined child's user.
std::string SavedFolder(const test::TempDir& root) {
  // mkdtemp creates the folder with access for its owner only. If the child drops root it becomes
  // another user and could not reach data inside it, so others get read and search rights (0755).
  fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  const std::string data = root / "data";
  {
    // The block closes the store before Chown, so both values are committed and the files handed
    // over are the ones the child will find.
    auto store = OpenStore(data);
    store->SetInt("Coins", 120);
    store->SetString("CurrentScene", "Night");
  }
  test::Confined::Chown(data);
  return data;
}

TEST(StoreUnwritable, SavedProgressIsReadAndSavingIsRetriedUntilItWorks) {
  struct Case {
    const char* name;
    test::Confined confined;
    bool folderReadOnly;
  };
  // The first case takes away the right to create files in the folder. The second keeps the rights
  // but sets the file size limit to 0, so a write that would make a file grow fails.
  const Case cases[] = {
      {"read-only folder", {.unprivileged = true}, true},
      {"full disk", {.unprivileged = true, .maxFileBytes = 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir root;
    const std::string data = SavedFolder(root);
    // The body runs in a forked child, where a failed EXPECT would be lost to the parent. So
    // checks are collected in f, and Run brings the text back. The child leaves through _exit, so
    // its copy of root does not delete the folder.
    const std::string failures = c.confined.Run([&] {
      std::string f;
      // Done in the child, after it has dropped root, because root would ignore these permissions.
      if (c.folderReadOnly) fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
      LogCapture log;
      auto store = OpenStore(data);
      QM_CHILD_CHECK(f, store->IsPersistent());
      // Persistent and able to save are separate answers: the store is backed by the file and
      // reads from it, although nothing can be written now.
      QM_CHILD_CHECK(f, !store->CanSave());
      QM_CHILD_CHECK(f, store->GetInt("Coins") == 120);
      QM_CHILD_CHECK(f, store->GetString("CurrentScene") == "Night");
      QM_CHILD_CHECK(f, log.Contains(LogLevel::Error, "progress cannot be saved"));
      store->SetInt("Coins", 125);
      QM_CHILD_CHECK(f, !store->Flush());
      QM_CHILD_CHECK(f, store->GetInt("Coins") == 125);
      // Only the folder case can recover here. Run lowers the hard size limit as well, and an
      // unprivileged process cannot raise that again.
      if (c.folderReadOnly) {
        // The folder becomes writable again: the next retry saves what was pending.
        auto* sqlite = dynamic_cast<SqliteStore*>(store.get());
        QM_CHILD_CHECK(f, sqlite != nullptr);
        if (!sqlite) return f;
        // With an interval of 0 the next Flush tries to reopen straight away, so the test needs no
        // waiting.
        sqlite->SetReopenInterval(0);
        fs::permissions(data, fs::perms::owner_all);
        QM_CHILD_CHECK(f, store->Flush());
        QM_CHILD_CHECK(f, store->CanSave());
        // The old store is destroyed first, so 125 has to come from the file.
        store.reset();
        QM_CHILD_CHECK(f, OpenStore(data)->GetInt("Coins") == 125);
      }
      return f;
    });
    EXPECT_EQ(failures, "");
  }
}

TEST(StoreGoodCopy, DamagedFileStartsFromTheNewestGoodCopyThatOpens) {
  test::TempDir dir;
  const std::string file = dir / std::string(kStoreFileName);
  {
    auto store = OpenStore(dir.path());
    store->SetInt("Coins", 100);
    ASSERT_TRUE(store->Flush());
    // Copies move along by one: the first two both hold 100. After the copy at 120, good-1 holds
    // 120 and good-2 holds 100, the two values expected below.
    store->KeepGoodCopySoon();            // in the background
    ASSERT_TRUE(store->KeepGoodCopy());  // waits for that one, then copies again: good-2 below
    store->SetInt("Coins", 120);
    ASSERT_TRUE(store->Flush());
    ASSERT_TRUE(store->KeepGoodCopy());  // good-1
    store->SetInt("Coins", 130);         // after the last copy: lost with the file
  }
  EXPECT_TRUE(fs::exists(SqliteStore::GoodCopyName(file, 2)));

  std::string noise(20000, '\0');
  std::uint32_t x = 12345;
  // A small generator with a fixed seed gives the same noise in each run; the first byte is 211.
  // Unsigned arithmetic wraps by definition, and the high byte is taken because the low bits of
  // such a generator repeat quickly.
  for (char& b : noise) b = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  test::WriteFile(file, noise);
  {
    LogCapture log;
    auto store = OpenStore(dir.path());
    EXPECT_TRUE(store->CanSave());
    // 120 and not 130: the last value was set after the newest copy, so it existed only in the
    // file that is now noise.
    EXPECT_EQ(store->GetInt("Coins"), 120);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "started from its last good copy")) << "the player is told";
    EXPECT_EQ(test::FilesStartingWith(dir.path(), "prefs.sqlite3.corrupt-").size(), 1u);
  }

  // With the newest copy damaged as well, the older one is used.
  test::WriteFile(file, noise);
  test::WriteFile(SqliteStore::GoodCopyName(file, 1), "not a database either");
  LogCapture log;
  // The first recovery left good-2 usable, so with good-1 ruined the search goes on to the copy
  // that holds 100.
  EXPECT_EQ(OpenStore(dir.path())->GetInt("Coins"), 100);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, ".good-1"));
}

TEST(StoreGoodCopy, ADamagedFileIsNeverCopiedOverAGoodCopy) {
  test::TempDir dir;
  const std::string file = dir / std::string(kStoreFileName);
  auto store = OpenStore(dir.path());
  // Fills many pages, so that the offset damaged below lies inside the database and not past its
  // end.
  for (int i = 0; i < 2000; ++i) store->SetString("Key" + std::to_string(i), std::string(300, 'v'));
  ASSERT_TRUE(store->Flush());
  ASSERT_TRUE(store->KeepGoodCopy());
  const std::string good = test::ReadFile(SqliteStore::GoodCopyName(file, 1));
  {
    // Checkpoint the WAL into the file, then damage pages of it under the open store.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // Moves the committed pages into the main file and empties the WAL. Otherwise pages could
    // still be read from the WAL, and the damage below would go unseen.
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // Opening for both reading and writing keeps the existing contents, whereas out alone would
    // truncate. The stream closes with the block, so the bytes are in the file before KeepGoodCopy
    // runs.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(3 * 4096);
    f.write(std::string(600, '\x5a').data(), 600);
  }
  LogCapture log;
  EXPECT_FALSE(store->KeepGoodCopy());
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "no last good copy"));
  // Compared byte for byte: the refused copy must leave the earlier one exactly as it was.
  EXPECT_EQ(test::ReadFile(SqliteStore::GoodCopyName(file, 1)), good);
}

// A store with a good copy holding Coins 100, then Coins 120 committed after it.
void StoreWithAGoodCopy(const std::string& dir) {
  // The two amounts tell the sources apart: reading 100 later means the copy was used, and 120
  // means the original file was.
  auto store = OpenStore(dir);
  store->SetInt("Coins", 100);
  ASSERT_TRUE(store->Flush());
  ASSERT_TRUE(store->KeepGoodCopy());
  store->SetInt("Coins", 120);
  ASSERT_TRUE(store->Flush());
}

TEST(StoreGoodCopy, AMissingEmptyOrDanglingFileIsDamagedWhenGoodCopiesExist) {
  // Each name is both the trace label and the wording expected in the log after "is ", so the two
  // have to change together.
  const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> damages = {
      {"missing", [](const std::string& file) { fs::remove(file); }},
      {"empty", [](const std::string& file) { test::WriteFile(file, ""); }},
      {"a link to nothing", [](const std::string& file) {
         // The link's target lies in a folder that does not exist, so opening through the link
         // cannot simply create a file there.
         fs::remove(file);
         fs::create_symlink(file + ".gone/prefs", file);
       }},
  };
  for (const auto& [state, damage] : damages) {
    SCOPED_TRACE(state);
    test::TempDir dir;
    const std::string file = dir / std::string(kStoreFileName);
    StoreWithAGoodCopy(dir.path());
    // The commit of 120 may still sit in the WAL, so the sidecars go too and leave the good copy
    // as the one source.
    for (const char* sidecar : {"-wal", "-shm"}) fs::remove(file + sidecar);
    damage(file);
    {
      LogCapture log;
      auto store = OpenStore(dir.path());
      EXPECT_TRUE(store->CanSave());
      EXPECT_EQ(store->GetInt("Coins"), 100);
      EXPECT_TRUE(log.Contains(LogLevel::Error, "is " + state)) << "the player is told";
      EXPECT_TRUE(log.Contains(LogLevel::Error, "started from its last good copy"));
      EXPECT_EQ(store->TakePlayerNotice(), SqliteStore::kRestoredNotice) << "on screen too";
      // The scene switches that follow keep copies of the restored store, not of an empty one.
      ASSERT_TRUE(store->KeepGoodCopy());
      // Two more copies move the older ones along. The loop below then finds 100 in each kept
      // copy, which would fail had an empty store been copied.
      ASSERT_TRUE(store->KeepGoodCopy());
    }
    EXPECT_EQ(OpenStore(dir.path())->GetInt("Coins"), 100);
    for (int n = 1; n <= SqliteStore::kGoodCopies; ++n) {
      // Read-only access, so that looking at a copy does not change it.
      SqliteStore::OpenResult copy = SqliteStore::Open(SqliteStore::GoodCopyName(file, n), 0, SqliteStore::Access::ReadOnly);
      ASSERT_TRUE(copy.store) << copy.message;
      EXPECT_EQ(copy.store->GetInt("Coins"), 100) << "copy " << n;
    }
  }

  // A link to nothing and no copy at all: a store on disk all the same, never one in memory.
  test::TempDir dir;
  const std::string file = dir / std::string(kStoreFileName);
  fs::create_symlink(dir / "nowhere/prefs", file);
  LogCapture log;
  auto store = OpenStore(dir.path());
  EXPECT_TRUE(store->IsPersistent());
  EXPECT_TRUE(store->CanSave());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "a link to nothing"));
  // Without a copy the progress is gone, so the notice differs from the one shown after a restore.
  EXPECT_EQ(store->TakePlayerNotice(), SqliteStore::kLostNotice);
}

TEST(StoreGoodCopy, AGoodCopyIsNeverReplacedByLessProgressUnlessTheProgressWasReset) {
  // A measure of the kind the game registers: here, how many "Won" keys and "Car" keys.
  Store::SetProgressMeasure([](const Store& s) {
    // For the keys written first, Won1, Won2 and Car0, the measure gives (2, 1).
    Store::ProgressCounts counts{0, 0};
    for (const StoreEntry& e : s.Keys()) {
      if (e.key.rfind("Won", 0) == 0) ++counts[0];
      if (e.key.rfind("Car", 0) == 0) ++counts[1];
    }
    return counts;
  });
  test::TempDir dir;
  const std::string file = dir / std::string(kStoreFileName);
  auto store = OpenStore(dir.path());
  store->SetInt("Won1", 1);
  store->SetInt("Won2", 1);
  store->SetInt("Car0", 1);
  ASSERT_TRUE(store->Flush());
  ASSERT_TRUE(store->KeepGoodCopy());
  const std::string good = test::ReadFile(SqliteStore::GoodCopyName(file, 1));

  // One count lower is less progress, even with more of the other.
  store->DeleteKey("Won2");
  // The counts go from (2, 1) to (1, 2). The sum is unchanged, but the first count fell, and that
  // alone makes it less progress.
  store->SetInt("Car1", 1);
  ASSERT_TRUE(store->Flush());
  {
    LogCapture log;
    EXPECT_FALSE(store->KeepGoodCopy());
    store->KeepGoodCopySoon();
    EXPECT_FALSE(store->KeepGoodCopy());  // waits for the background one, which logs as well
    // Three refusals: the direct call, the background one and the direct one after it.
    EXPECT_EQ(log.Count("holds less progress (1, 2) than its good copy"), 3) << "both ways refuse";
  }
  EXPECT_EQ(test::ReadFile(SqliteStore::GoodCopyName(file, 1)), good);
  // A refusal must not move the existing copies along either, so no second copy appears.
  EXPECT_FALSE(fs::exists(SqliteStore::GoodCopyName(file, 2)));

  // Equal or more progress is copied; so is less, once the player has reset their progress.
  store->SetInt("Won3", 1);
  ASSERT_TRUE(store->Flush());
  // Won3 brings the counts to (2, 2), which is lower than the good copy in neither place.
  EXPECT_TRUE(store->KeepGoodCopy());
  store->DeleteKey("Won1");
  store->DeleteKey("Won3");
  ASSERT_TRUE(store->Flush());
  // The deletions leave (0, 2), which would be refused; the noted reset lets this one copy
  // through.
  store->NoteProgressReset();
  EXPECT_TRUE(store->KeepGoodCopy());
  EXPECT_FALSE(store->KeepGoodCopy()) << "the reset allows one copy, not every later one";
  // The measure is static and would otherwise stay in force for tests that run later in this
  // process.
  Store::SetProgressMeasure({});
}

// Deleted or replaced under a running game: the next flush writes everything anew at the path,
// a replacing file is kept aside, and the player is told once.
TEST(StoreFollowsItsPath, AFileRemovedOrReplacedWhileRunningIsWrittenAnewAndNothingIsLost) {
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replaced" : "removed");
    test::TempDir dir;
    const std::string file = dir / std::string(kStoreFileName);
    {
      auto store = OpenStore(dir.path());
      store->SetInt("Coins", 5);
      store->SetString("Name", "Ada");
      ASSERT_TRUE(store->Flush());
      LogCapture log;
      if (replace) {
        const std::string other = dir / "other.sqlite3";
        // The replacing file has a proper prefs table, so it is a usable store with other contents
        // and not a corrupt one. Its Coins value of 1 identifies it later.
        RawExec(other, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;"
                       "INSERT INTO prefs VALUES('Coins', 0, 1)");
        // The rename puts another file at the path, while the open connection still holds the old
        // one, so writes through it would no longer reach the path.
        fs::rename(other, file);
        store->SetInt("Coins", 6);
      } else {
        fs::remove(file);  // the WAL and its index stay, as after a plain rm
      }
      // In the removed case nothing has been set since the last flush, so Flush has to notice the
      // missing file even with no write pending.
      EXPECT_TRUE(store->Flush());
      EXPECT_TRUE(log.Contains(LogLevel::Error, replace ? "was replaced" : "was removed"));
      EXPECT_NE(store->TakePlayerNotice().find("saved again"), std::string::npos);
      EXPECT_EQ(store->TakePlayerNotice(), "");
      // Later writes go to the new file as usual, and saying it again is not needed.
      store->SetInt("LevelXP", 7);
      EXPECT_TRUE(store->Flush());
      EXPECT_EQ(store->TakePlayerNotice(), "");
    }
    auto reopened = OpenStore(dir.path());
    EXPECT_EQ(reopened->GetInt("Coins"), replace ? 6 : 5);
    // Name was written only before the file went away, so finding it shows that the whole store
    // was written again and not just the latest changes.
    EXPECT_EQ(reopened->GetString("Name"), "Ada");
    EXPECT_EQ(reopened->GetInt("LevelXP"), 7);
    const std::vector<std::string> aside = test::FilesStartingWith(dir.path(), "prefs.sqlite3.replaced-");
    // A removed file leaves nothing to set aside; only a replacing one is kept.
    ASSERT_EQ(aside.size(), replace ? 1u : 0u);
    if (replace) {
      SqliteStore::OpenResult kept = SqliteStore::Open(dir / aside[0], 0, SqliteStore::Access::ReadOnly);
      ASSERT_TRUE(kept.store) << kept.message;
      EXPECT_EQ(kept.store->GetInt("Coins"), 1) << "the other file is kept as it was";
    }
  }
}

}  // namespace
}  // namespace qm
