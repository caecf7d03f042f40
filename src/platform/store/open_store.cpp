#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/core/log.h"
#include "platform/store/sqlite_store.h"
#include "platform/store/store.h"

namespace qm {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAppFolder = "quillmoor-parking";

std::string Getenv(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &utc);
  return buf;
}

bool Taken(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec)) ||
         fs::exists(fs::symlink_status(p.string() + "-wal", ec));
}

// Moves the database and its WAL to a fresh backup name (an older backup is never replaced;
// the WAL must go too, or SQLite would replay it into the new file). The shared-memory index
// is rebuilt from the WAL, so it is removed. Returns the backup path, empty on failure.
std::string MoveAside(const fs::path& file, std::string& why) {
  const std::string base = file.string() + ".corrupt-" + UtcStamp();
  fs::path backup = base;
  for (int n = 2; Taken(backup); ++n) backup = base + "-" + std::to_string(n);

  std::error_code ec;
  fs::rename(file, backup, ec);
  if (ec) {
    why = ec.message();
    return {};
  }
  const fs::path wal = file.string() + "-wal";
  if (fs::exists(fs::symlink_status(wal, ec))) {
    fs::rename(wal, backup.string() + "-wal", ec);
    if (ec) {
      why = "cannot move its WAL file: " + ec.message();
      return {};
    }
  }
  fs::remove(file.string() + "-shm", ec);
  return backup.string();
}

std::unique_ptr<Store> InMemory(const std::string& why) {
  Log::Error("store: " + why + "; progress cannot be saved: settings and progress will NOT be saved this run");
  auto store = std::make_unique<MemoryStore>();
  store->PostPlayerNotice("Your progress cannot be saved on this device this time.");
  return store;
}

}  // namespace

std::string DefaultDataDir() {
  // The XDG rules: an empty or relative XDG_DATA_HOME is ignored.
  std::string base = Getenv("XDG_DATA_HOME");
  if (base.empty() || !fs::path(base).is_absolute()) {
    const std::string home = Getenv("HOME");
    if (home.empty()) return (fs::path(".") / kAppFolder).string();
    base = (fs::path(home) / ".local" / "share").string();
  }
  return (fs::path(base) / kAppFolder).string();
}

namespace {

void RemoveWithSidecars(const fs::path& file) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix, ec);
}

// After the damaged file was moved aside: the newest last good copy that opens becomes the
// store. Null (and the file left absent) when none does.
std::unique_ptr<SqliteStore> FromGoodCopy(const fs::path& file, std::string& used) {
  for (int n = 1; n <= SqliteStore::kGoodCopies; ++n) {
    const std::string copy = SqliteStore::GoodCopyName(file.string(), n);
    std::error_code ec;
    if (!fs::is_regular_file(copy, ec)) continue;
    RemoveWithSidecars(file);
    fs::copy_file(copy, file, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      Log::Warning("store: cannot restore the last good copy '" + copy + "': " + ec.message());
      continue;
    }
    SqliteStore::OpenResult r = SqliteStore::Open(file.string());
    if (r.error == SqliteStore::OpenError::None) {
      used = copy;
      return std::move(r.store);
    }
    Log::Warning("store: the last good copy '" + copy + "' is unusable too (" + r.message + ")");
    RemoveWithSidecars(file);
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<Store> OpenStore(const std::string& dataDir) {
  if (dataDir.empty()) return InMemory("no data folder given");
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  if (!fs::is_directory(dataDir, ec)) {
    return InMemory("cannot create the data folder '" + dataDir +
                    "': " + (ec ? ec.message() : "not a folder"));
  }

  const fs::path file = fs::path(dataDir) / kStoreFileName;

  bool lost = false;  // the player's progress could not be recovered: they are told on screen
  // Missing, empty (a kill during the very first write, a file emptied by hand) or a link to
  // nothing: with good copies beside it, that is a damaged store, not a first start; starting
  // empty would overwrite the copies at the next scene switches.
  {
    const fs::file_status link = fs::symlink_status(file, ec);
    const bool dangling = fs::is_symlink(link) && !fs::exists(file, ec);
    const bool missing = !fs::exists(link);
    // A WAL with frames beside an empty file is a store whose pages are all still in its WAL.
    auto noBytes = [&](const fs::path& p) { return !fs::exists(p, ec) || (fs::is_regular_file(p, ec) && fs::file_size(p, ec) == 0); };
    const bool empty = !missing && !dangling && fs::is_regular_file(file, ec) && fs::file_size(file, ec) == 0 &&
                       noBytes(file.string() + "-wal");
    bool anyCopy = false;
    for (int n = 1; n <= SqliteStore::kGoodCopies; ++n)
      anyCopy = anyCopy || fs::is_regular_file(SqliteStore::GoodCopyName(file.string(), n), ec);
    if (dangling || (anyCopy && (missing || empty))) {
      const std::string state = dangling ? "a link to nothing ('" + fs::read_symlink(file, ec).string() + "')"
                                         : missing ? "missing" : "empty";
      std::string backup, why;
      if (!missing) {
        backup = MoveAside(file, why);
        if (backup.empty()) return InMemory("the database '" + file.string() + "' is " + state + " and could not be moved aside: " + why);
      }
      const std::string moved = backup.empty() ? "" : "; moved it to '" + backup + "'";
      std::string copy;
      if (std::unique_ptr<SqliteStore> restored = FromGoodCopy(file, copy)) {
        Log::Error("store: the database '" + file.string() + "' is " + state + moved +
                   " and started from its last good copy '" + copy + "' (progress made since that copy is lost)");
        restored->PostPlayerNotice(SqliteStore::kRestoredNotice);
        return restored;
      }
      Log::Error("store: the database '" + file.string() + "' is " + state + moved +
                 (anyCopy ? " and no good copy opens" : "") + "; starting with an empty store");
      lost = true;
    }
  }

  SqliteStore::OpenResult r = SqliteStore::Open(file.string());
  if (r.error == SqliteStore::OpenError::Corrupt) {
    std::string why;
    const std::string backup = MoveAside(file, why);
    if (backup.empty()) {
      return InMemory("the database '" + file.string() + "' is unusable (" + r.message +
                      ") and could not be moved aside: " + why);
    }
    std::string copy;
    if (std::unique_ptr<SqliteStore> restored = FromGoodCopy(file, copy)) {
      Log::Error("store: the database '" + file.string() + "' is unusable (" + r.message +
                 "); moved it to '" + backup + "' and started from its last good copy '" + copy +
                 "' (progress made since that copy is lost)");
      restored->PostPlayerNotice(SqliteStore::kRestoredNotice);
      return restored;
    }
    Log::Error("store: the database '" + file.string() + "' is unusable (" + r.message +
               "); moved it to '" + backup + "' and, with no good copy to start from, starting with an empty store");
    lost = true;
    r = SqliteStore::Open(file.string());
  }
  if (r.error == SqliteStore::OpenError::Unavailable && fs::exists(file, ec)) {
    // It cannot be written (read-only folder or file, full disk), but what it holds is the
    // player's progress: read it, and keep trying to save.
    const std::string writeError = r.message;
    SqliteStore::OpenResult ro = SqliteStore::Open(file.string(), SqliteStore::kDefaultBusyTimeoutMs,
                                                   SqliteStore::Access::ReadOnly);
    if (ro.error == SqliteStore::OpenError::None) {
      Log::Error("store: progress cannot be saved: '" + file.string() + "' cannot be written (" + writeError +
                 "); the saved progress is loaded, and saving is retried while the game runs");
      ro.store->CannotSave();
      return std::move(ro.store);
    }
    r = std::move(ro);
  }
  if (r.error != SqliteStore::OpenError::None) {
    return InMemory("cannot open the database '" + file.string() + "': " + r.message);
  }
  if (lost) r.store->PostPlayerNotice(SqliteStore::kLostNotice);
  return std::move(r.store);
}

}  // namespace qm
