#include "platform/store/sqlite_store.h"

#include "platform/core/compat.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>

#include "platform/core/log.h"

namespace qm {

namespace {

// Table layout: one row per key; type is the StoreType number; value is an INTEGER for ints,
// a REAL for floats (NULL for a NaN float, which SQLite cannot hold as a REAL) and TEXT for
// strings. Keys are always bound as parameters.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";

SqliteStore::OpenError Classify(int rc) {
  rc &= 0xff;  // primary code of an extended one
  return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB ? SqliteStore::OpenError::Corrupt
                                                     : SqliteStore::OpenError::Unavailable;
}

struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt); }
};

std::string ColumnText(sqlite3_stmt* s, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
  int bytes = sqlite3_column_bytes(s, column);
  return text ? std::string(text, static_cast<std::size_t>(bytes)) : std::string();
}

// One row's value, or nothing when the stored type and storage class do not fit together.
std::optional<StoreValue> RowValue(sqlite3_stmt* s) {
  const sqlite3_int64 type = sqlite3_column_int64(s, 1);
  const int storage = sqlite3_column_type(s, 2);
  switch (type) {
    case static_cast<int>(StoreType::Int): {
      if (storage != SQLITE_INTEGER) return std::nullopt;
      const sqlite3_int64 v = sqlite3_column_int64(s, 2);
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        return std::nullopt;
      }
      return StoreValue(std::in_place_index<0>, static_cast<int>(v));
    }
    case static_cast<int>(StoreType::Float):
      if (storage == SQLITE_NULL) {
        return StoreValue(std::in_place_index<1>, std::numeric_limits<float>::quiet_NaN());
      }
      if (storage != SQLITE_FLOAT && storage != SQLITE_INTEGER) return std::nullopt;
      return StoreValue(std::in_place_index<1>, static_cast<float>(sqlite3_column_double(s, 2)));
    case static_cast<int>(StoreType::String):
      if (storage != SQLITE_TEXT) return std::nullopt;
      return StoreValue(std::in_place_index<2>, ColumnText(s, 2));
    default:
      return std::nullopt;
  }
}

// A file name as an SQLite URI path: '%', '?' and '#' would end or escape it.
std::string UriPath(const std::string& file) {
  std::string out = "file:";
  for (char c : file) {
    if (c == '%' || c == '?' || c == '#') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

// Which file a path names now (device and inode), so that a file deleted or replaced under
// an open store is noticed. False when nothing is at the path.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId&) const = default;
};
bool IdOf(const std::string& path, FileId& out) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  out = {st.st_dev, st.st_ino};
  return true;
}

std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &utc);
  return buf;
}

constexpr const char* kRemovedNotice =
    "Your save file was removed or replaced while you played. Your progress has been saved again.";
constexpr const char* kCannotSaveNotice = "Your progress cannot be saved right now. The game keeps trying.";

}  // namespace

struct SqliteStore::Impl {
  std::string file;
  int busyTimeoutMs = kDefaultBusyTimeoutMs;
  sqlite3* db = nullptr;
  bool readOnly = false;
  bool hasTable = false;  // a read-only open of an empty database has none yet
  Statement begin, commit, rollback, upsert, erase;
  // Latest write per key since the last successful flush; nullopt is a deletion.
  detail::KeyMap<std::optional<StoreValue>> pending;
  bool failing = false;  // the last flush failed (its error was logged once)
  bool toldCannotSave = false, toldRemoved = false;  // the player's notices, once a run each
  FileId id;              // the file the connection writes; checked against the path at each flush
  bool rewriteAll = false;  // a fresh file must receive every value at the next reopen
  bool allowLessProgress = false;  // the player reset progress since the last good copy
  bool copyAllowedLess = false;    // the background copy under way was made with that allowance
  int reopenIntervalMs = 1000;
  std::chrono::steady_clock::time_point nextReopen{};
  // A last good copy made off the main thread (its file syncs can take long on a busy disk).
  std::thread copier;
  std::atomic<bool> copyDone{false};
  std::mutex copyMutex;
  std::string copyError;  // under copyMutex

  ~Impl() {
    if (copier.joinable()) copier.join();
    Close();
  }

  void Close() {
    // Statements must be finalised before the connection closes.
    for (Statement* s : {&begin, &commit, &rollback, &upsert, &erase}) {
      sqlite3_finalize(s->stmt);
      s->stmt = nullptr;
    }
    sqlite3_close_v2(db);
    db = nullptr;
  }

  // Takes over other's connection and statements (a successful reopen).
  void TakeConnection(Impl& other) {
    Close();
    db = std::exchange(other.db, nullptr);
    for (auto [mine, theirs] : {std::pair{&begin, &other.begin}, {&commit, &other.commit},
                                {&rollback, &other.rollback}, {&upsert, &other.upsert},
                                {&erase, &other.erase}}) {
      mine->stmt = std::exchange(theirs->stmt, nullptr);
    }
    readOnly = other.readOnly;
    hasTable = other.hasTable;
  }

  std::string Error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

  int Prepare(Statement& s, const char* sql) {
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s.stmt, nullptr);
  }

  // Runs a prepared statement to its end; the error text (if any) goes to *error.
  int Run(sqlite3_stmt* s, std::string* error) {
    int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW && error) *error = Error();
    sqlite3_reset(s);
    return rc;
  }

  bool Write(const std::string& key, const std::optional<StoreValue>& value, std::string* error) {
    sqlite3_stmt* s = value ? upsert.stmt : erase.stmt;
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (value) {
      sqlite3_bind_int(s, 2, static_cast<int>(value->index()));
      if (const int* i = std::get_if<int>(&*value)) {
        sqlite3_bind_int(s, 3, *i);
      } else if (const float* f = std::get_if<float>(&*value)) {
        if (std::isnan(*f)) {
          sqlite3_bind_null(s, 3);
        } else {
          sqlite3_bind_double(s, 3, static_cast<double>(*f));
        }
      } else {
        const std::string& text = std::get<std::string>(*value);
        sqlite3_bind_text(s, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
      }
    }
    const bool ok = Run(s, error) == SQLITE_DONE;
    sqlite3_clear_bindings(s);
    return ok;
  }

  // The first row of a one-row check ("ok" when the file is sound), or nothing on an error.
  std::optional<std::string> Check(const char* pragma, int& rc) {
    Statement check;
    rc = Prepare(check, pragma);
    if (rc == SQLITE_OK) rc = sqlite3_step(check.stmt);
    if (rc != SQLITE_ROW) return std::nullopt;
    std::string verdict = ColumnText(check.stmt, 0);
    for (char& c : verdict) c = c == '\n' ? ' ' : c;
    return verdict;
  }

  struct Failure {
    OpenError error = OpenError::None;
    std::string message;
  };

  // Opens the connection and checks that the file is ours; for writing also creates the table,
  // switches to the WAL journal and prepares the write statements.
  Failure Connect(Access access) {
    auto fail = [&](OpenError error, std::string message) {
      // Something other than a file at the path (a folder, say) is in the way like a bad file.
      std::error_code ec;
      if (std::filesystem::exists(file, ec) && !std::filesystem::is_regular_file(file, ec)) {
        error = OpenError::Corrupt;
        message = "the path is not a regular file";
      }
      return Failure{error, std::move(message)};
    };
    readOnly = access == Access::ReadOnly;

    auto open = [&](bool immutable) {
      Close();
      const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
      const std::string name = immutable ? UriPath(file) + "?immutable=1" : file;
      int rc = sqlite3_open_v2(name.c_str(), &db, flags | (immutable ? SQLITE_OPEN_URI : 0), nullptr);
      if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, busyTimeoutMs);
      }
      return rc;
    };

    // Reads only, until the file is known to be ours: a foreign or broken file is moved aside
    // exactly as it was found. The first statement reads the header, so a file that is not a
    // database fails here.
    int rc = open(false);
    std::optional<std::string> verdict;
    if (rc == SQLITE_OK) verdict = Check("PRAGMA integrity_check(1)", rc);
    if (!verdict && readOnly && Classify(rc) == OpenError::Unavailable && std::filesystem::exists(file)) {
      // A WAL file needs its shared-memory index, which a read-only folder or a full disk cannot
      // hold; read the file as it stands instead (what its WAL still holds is not seen).
      rc = open(true);
      if (rc == SQLITE_OK) verdict = Check("PRAGMA integrity_check(1)", rc);
    }
    if (!verdict) return fail(Classify(rc), Error());
    if (*verdict != "ok") return fail(OpenError::Corrupt, "integrity check failed: " + *verdict);
    // SQLite quietly opens a write-protected file for reading only.
    if (!readOnly && sqlite3_db_readonly(db, "main") == 1) {
      return fail(OpenError::Unavailable, "the file is write-protected");
    }

    // Either our table with our columns, or an empty database to create it in.
    {
      Statement info;
      rc = Prepare(info, "SELECT name, pk FROM pragma_table_info('prefs') ORDER BY cid");
      if (rc != SQLITE_OK) return fail(Classify(rc), Error());
      std::string columns;
      while ((rc = sqlite3_step(info.stmt)) == SQLITE_ROW) {
        columns += ColumnText(info.stmt, 0) + ":" + std::to_string(sqlite3_column_int(info.stmt, 1)) + " ";
      }
      if (rc != SQLITE_DONE) return fail(Classify(rc), Error());
      if (columns.empty()) {
        Statement objects;
        rc = Prepare(objects, "SELECT count(*) FROM sqlite_schema");
        if (rc == SQLITE_OK) rc = sqlite3_step(objects.stmt);
        if (rc != SQLITE_ROW) return fail(Classify(rc), Error());
        if (sqlite3_column_int(objects.stmt, 0) != 0) {
          return fail(OpenError::Corrupt, "the database holds other tables and no 'prefs' table");
        }
        hasTable = false;
        if (readOnly) return {};
        rc = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(Classify(rc), Error());
      } else if (columns != "key:1 type:0 value:0 ") {
        return fail(OpenError::Corrupt, "table 'prefs' has unexpected columns: " + columns);
      }
      hasTable = true;
    }
    if (readOnly) return {};

    // Only now that the file is known to be ours may it be changed (WAL mode is kept in its header).
    {
      Statement mode;
      rc = Prepare(mode, "PRAGMA journal_mode=WAL");
      if (rc == SQLITE_OK) rc = sqlite3_step(mode.stmt);
      if (rc != SQLITE_ROW) return fail(Classify(rc), Error());
      if (ColumnText(mode.stmt, 0) != "wal") {
        Log::Warning("store: '" + file + "' could not switch to the WAL journal; using '" +
                     ColumnText(mode.stmt, 0) + "'");
      }
    }
    rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(Classify(rc), Error());

    for (auto [stmt, sql] : {std::pair{&begin, "BEGIN IMMEDIATE"}, {&commit, "COMMIT"},
                             {&rollback, "ROLLBACK"}, {&upsert, kUpsert}, {&erase, kDelete}}) {
      rc = Prepare(*stmt, sql);
      if (rc != SQLITE_OK) return fail(Classify(rc), Error());
    }
    return {};
  }
};

SqliteStore::SqliteStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SqliteStore::OpenResult SqliteStore::Open(const std::string& file, int busyTimeoutMs, Access access) {
  auto impl = std::make_unique<Impl>();
  impl->file = file;
  impl->busyTimeoutMs = busyTimeoutMs;
  auto fail = [](OpenError error, std::string message) {
    OpenResult r;
    r.error = error;
    r.message = std::move(message);
    return r;
  };
  if (Impl::Failure f = impl->Connect(access); f.error != OpenError::None) {
    return fail(f.error, std::move(f.message));
  }

  std::unique_ptr<SqliteStore> store(new SqliteStore(std::move(impl)));
  Impl& d = *store->impl_;
  if (d.hasTable) {
    Statement rows;  // finalised before the store (and its connection) goes
    int rc = d.Prepare(rows, "SELECT key, type, value FROM prefs");
    if (rc != SQLITE_OK) return fail(Classify(rc), d.Error());
    while ((rc = sqlite3_step(rows.stmt)) == SQLITE_ROW) {
      std::string key = ColumnText(rows.stmt, 0);
      if (std::optional<StoreValue> value = RowValue(rows.stmt)) {
        store->Preload(std::move(key), std::move(*value));
      } else {
        // Left in the file untouched; a later set of the key replaces it.
        Log::Warning("store: '" + file + "': key '" + key + "' has an unreadable value; ignored");
      }
    }
    if (rc != SQLITE_DONE) return fail(Classify(rc), d.Error());
  }

  if (!d.readOnly) IdOf(file, d.id);
  OpenResult r;
  r.store = std::move(store);
  return r;
}

std::string SqliteStore::GoodCopyName(const std::string& file, int n) {
  return file + ".good-" + std::to_string(n);
}

SqliteStore::~SqliteStore() {
  if (impl_->pending.empty()) return;
  if (!Flush()) {
    Log::Error("store: " + std::to_string(impl_->pending.size()) + " unsaved change(s) to '" +
               impl_->file + "' are lost");
  }
}

const std::string& SqliteStore::file() const { return impl_->file; }
std::size_t SqliteStore::PendingCount() const { return impl_->pending.size(); }
bool SqliteStore::CanSave() const { return !impl_->readOnly; }
void SqliteStore::SetReopenInterval(int ms) {
  impl_->reopenIntervalMs = ms;
  impl_->nextReopen = {};
}

void SqliteStore::OnChange(const std::string& key, const StoreValue* value) {
  auto& slot = impl_->pending[key];
  if (value) {
    slot = *value;
  } else {
    slot.reset();
  }
}

void SqliteStore::NoteProgressReset() { impl_->allowLessProgress = true; }

void SqliteStore::CannotSave() {
  Impl& d = *impl_;
  if (d.toldCannotSave) return;
  d.toldCannotSave = true;
  PostPlayerNotice(kCannotSaveNotice);
}

void SqliteStore::QueueEverything() {
  for (const auto& [key, value] : Values()) impl_->pending[key] = value;
}

void SqliteStore::FollowPath() {
  Impl& d = *impl_;
  FileId now;
  const bool present = IdOf(d.file, now);
  if (present && now == d.id) return;
  namespace fs = std::filesystem;
  // What this connection commits from here on would reach a file nobody can open again.
  FinishBackgroundCopy(true);  // its connections read the path
  d.Close();
  std::error_code ec;
  std::string aside;
  if (present) {
    // Someone else's file: kept, never overwritten.
    const std::string base = d.file + ".replaced-" + UtcStamp();
    aside = base;
    for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n)
      aside = base + "-" + std::to_string(n);
    fs::rename(d.file, aside, ec);
  }
  // A WAL left beside the path is the old file's (a file moved into place brings none), and
  // SQLite would replay it into the new one; all it holds is in memory and written again.
  std::error_code ignored;
  fs::remove(d.file + "-wal", ignored);
  fs::remove(d.file + "-shm", ignored);
  const std::string what = present ? "replaced by another file (kept as '" + aside + "')" : "removed";
  Impl::Failure f = ec ? Impl::Failure{OpenError::Unavailable, ec.message()} : d.Connect(Access::ReadWrite);
  if (f.error != OpenError::None) {
    // Saving stops here; the read-only retry below writes everything once a file can be made.
    Log::Error("store: the store file '" + d.file + "' was " + what + " while the game ran, and no new file can be made (" +
               f.message + "); progress cannot be saved until this works");
    d.Close();
    d.readOnly = true;
    d.rewriteAll = true;
    d.failing = true;
    d.nextReopen = {};
    CannotSave();
    return;
  }
  IdOf(d.file, d.id);
  QueueEverything();
  Log::Error("store: the store file '" + d.file + "' was " + what +
             " while the game ran; everything the game holds is saved again to a new file");
  if (!d.toldRemoved) {
    d.toldRemoved = true;
    PostPlayerNotice(kRemovedNotice);
  }
}

bool SqliteStore::Flush() {
  Impl& d = *impl_;
  FinishBackgroundCopy(false);  // reports a finished background copy on the main thread
  if (!d.readOnly) FollowPath();
  if (d.pending.empty() && !d.rewriteAll) return true;
  std::string error;
  if (d.readOnly) {
    const auto now = std::chrono::steady_clock::now();
    if (now < d.nextReopen) return false;
    d.nextReopen = now + std::chrono::milliseconds(d.reopenIntervalMs);
    Impl fresh;
    fresh.file = d.file;
    fresh.busyTimeoutMs = d.busyTimeoutMs;
    Impl::Failure f = fresh.Connect(Access::ReadWrite);
    if (f.error != OpenError::None) return false;  // still read-only; said so at the open
    d.TakeConnection(fresh);
    d.failing = true;  // so that success says saving works again
    IdOf(d.file, d.id);
    if (d.rewriteAll) QueueEverything();
    d.rewriteAll = false;
  }
  bool ok = d.Run(d.begin.stmt, &error) == SQLITE_DONE;
  for (auto it = d.pending.begin(); ok && it != d.pending.end(); ++it) {
    ok = d.Write(it->first, it->second, &error);
  }
  if (ok) ok = d.Run(d.commit.stmt, &error) == SQLITE_DONE;
  if (!ok) {
    // Nothing of this flush is kept on disk; the writes stay pending for the next one.
    if (!sqlite3_get_autocommit(d.db)) d.Run(d.rollback.stmt, nullptr);
    if (!d.failing) {
      Log::Error("store: could not save to '" + d.file + "': " + error +
                 "; progress cannot be saved until this works; will retry at the next flush");
      d.failing = true;
      CannotSave();
    }
    return false;
  }
  d.pending.clear();
  if (d.failing) {
    Log::Info("store: saving to '" + d.file + "' works again");
    d.failing = false;
  }
  return true;
}

namespace {

// A store filled from a file, for measuring progress off the main thread (no log lines).
class ScratchStore final : public Store {
 public:
  void Load(std::string key, StoreValue value) { Preload(std::move(key), std::move(value)); }
  bool Flush() override { return true; }
  bool IsPersistent() const override { return false; }

 protected:
  void OnChange(const std::string&, const StoreValue*) override {}
};

// The progress held by a store file; empty when it cannot be read (a damaged copy holds
// nothing that must be kept).
Store::ProgressCounts ProgressOfFile(const std::string& path, const Store::ProgressMeasure& measure) {
  sqlite3* db = nullptr;
  ScratchStore store;
  // Immutable: the copies carry the WAL mark of the file they were made from, and a plain
  // read-only open would leave a WAL and its index beside them.
  const std::string uri = UriPath(path) + "?immutable=1";
  bool ok = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK;
  sqlite3_stmt* rows = nullptr;
  if (ok) ok = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &rows, nullptr) == SQLITE_OK;
  int rc = SQLITE_DONE;
  while (ok && (rc = sqlite3_step(rows)) == SQLITE_ROW)
    if (std::optional<StoreValue> v = RowValue(rows)) store.Load(ColumnText(rows, 0), std::move(*v));
  sqlite3_finalize(rows);
  sqlite3_close_v2(db);
  if (!ok || rc != SQLITE_DONE) return {};
  return measure(store);
}

std::string CountsText(const Store::ProgressCounts& counts) {
  std::string out = "(";
  for (std::size_t i = 0; i < counts.size(); ++i) out += (i ? ", " : "") + std::to_string(counts[i]);
  return out + ")";
}

// Checks the committed file on a connection of its own and copies it (SQLite's online backup)
// to "<file>.good-1", shifting the older copies down. With a progress measure, a copy holding
// less progress than a good copy already there is not made, unless allowLess (the player reset
// their progress). Empty on success, else why not. Safe on any thread: it touches nothing but
// its own connections and files.
std::string CopyGoodFile(const std::string& file, const Store::ProgressMeasure& measure, bool allowLess) {
  namespace fs = std::filesystem;
  sqlite3* source = nullptr;
  std::string why;
  int rc = sqlite3_open_v2(file.c_str(), &source, SQLITE_OPEN_READONLY, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(source, SqliteStore::kDefaultBusyTimeoutMs);
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(source, "PRAGMA quick_check(1)", -1, &check, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(check);
    if (rc != SQLITE_ROW) {
      why = sqlite3_errmsg(source);
    } else {
      std::string verdict = ColumnText(check, 0);
      for (char& c : verdict) c = c == '\n' ? ' ' : c;
      if (verdict != "ok") why = "the file fails its check: " + verdict;
    }
    sqlite3_finalize(check);
  } else {
    why = source ? sqlite3_errmsg(source) : "out of memory";
  }

  const std::string fresh = file + ".good-new";
  std::error_code ec;
  if (why.empty()) {
    fs::remove(fresh, ec);
    sqlite3* target = nullptr;
    rc = sqlite3_open_v2(fresh.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
      // The copy is a fresh file renamed into place only when whole, so it needs no journal and
      // no syncs of its own; one fsync below makes it durable before the rename.
      sqlite3_exec(target, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
      sqlite3_backup* b = sqlite3_backup_init(target, "main", source, "main");
      if (b) {
        rc = sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE) why = sqlite3_errstr(rc);
      } else {
        why = sqlite3_errmsg(target);
      }
    } else {
      why = target ? sqlite3_errmsg(target) : "out of memory";
    }
    sqlite3_close_v2(target);
  }
  sqlite3_close_v2(source);
  if (why.empty()) {
    const int fd = ::open(fresh.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) why = "cannot sync the copy";
    if (fd >= 0) ::close(fd);
  }
  if (why.empty() && measure && !allowLess) {
    const Store::ProgressCounts mine = ProgressOfFile(fresh, measure);
    for (int n = 1; n <= SqliteStore::kGoodCopies && why.empty(); ++n) {
      const std::string copy = SqliteStore::GoodCopyName(file, n);
      if (!fs::is_regular_file(copy, ec)) continue;
      const Store::ProgressCounts theirs = ProgressOfFile(copy, measure);
      if (Store::HasLessProgress(mine, theirs))
        why = "the store holds less progress " + CountsText(mine) + " than its good copy '" + copy + "' " +
              CountsText(theirs) + "; the copy is kept";
    }
  }
  if (!why.empty()) {
    fs::remove(fresh, ec);
    return why;
  }
  // Shift the older copies down, then put the new one first; each rename is atomic, so a kill
  // in between leaves at worst one copy fewer, never a half-written one under a good name.
  for (int n = SqliteStore::kGoodCopies; n > 1; --n) {
    const std::string older = SqliteStore::GoodCopyName(file, n - 1);
    if (fs::exists(older, ec)) fs::rename(older, SqliteStore::GoodCopyName(file, n), ec);
  }
  fs::rename(fresh, SqliteStore::GoodCopyName(file, 1), ec);
  return ec ? ec.message() : std::string();
}

}  // namespace

bool SqliteStore::KeepGoodCopy() {
  FinishBackgroundCopy(true);
  Impl& d = *impl_;
  const std::string why = CopyGoodFile(d.file, Store::RegisteredProgressMeasure(), d.allowLessProgress);
  if (why.empty()) d.allowLessProgress = false;
  if (!why.empty()) Log::Warning("store: no last good copy of '" + d.file + "' made: " + why);
  return why.empty();
}

void SqliteStore::KeepGoodCopySoon() {
#if !QM_THREADS
  // One thread only: the copy is made at once (the browser's file system is in memory, so the
  // file syncs that made it slow on a disk cost nothing there).
  KeepGoodCopy();
  return;
#endif
  Impl& d = *impl_;
  FinishBackgroundCopy(false);
  if (d.copier.joinable()) return;  // the one before is still at work: this moment is skipped
  d.copyDone = false;
  d.copyAllowedLess = std::exchange(d.allowLessProgress, false);
  d.copier = std::thread([&d, file = d.file, measure = Store::RegisteredProgressMeasure(), allowLess = d.copyAllowedLess] {
    std::string why = CopyGoodFile(file, measure, allowLess);
    std::lock_guard<std::mutex> lock(d.copyMutex);
    d.copyError = std::move(why);
    d.copyDone = true;
  });
}

void SqliteStore::FinishBackgroundCopy(bool wait) {
  Impl& d = *impl_;
  if (!d.copier.joinable() || (!wait && !d.copyDone.load())) return;
  d.copier.join();
  std::string why;
  {
    std::lock_guard<std::mutex> lock(d.copyMutex);
    why = std::move(d.copyError);
  }
  if (why.empty()) return;
  if (d.copyAllowedLess) d.allowLessProgress = true;  // the reset still stands for the next copy
  Log::Warning("store: no last good copy of '" + d.file + "' made: " + why);
}

}  // namespace qm
