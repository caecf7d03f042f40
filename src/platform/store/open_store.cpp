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
  Log::Error("store: " + why + "; settings and progress will NOT be saved this run");
  return std::make_unique<MemoryStore>();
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

std::unique_ptr<Store> OpenStore(const std::string& dataDir) {
  if (dataDir.empty()) return InMemory("no data folder given");
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  if (ec || !fs::is_directory(dataDir, ec)) {
    return InMemory("cannot create the data folder '" + dataDir +
                    "': " + (ec ? ec.message() : "not a folder"));
  }
  if (::access(dataDir.c_str(), W_OK | X_OK) != 0) {
    return InMemory("the data folder '" + dataDir + "' is not writable");
  }

  const fs::path file = fs::path(dataDir) / kStoreFileName;
  SqliteStore::OpenResult r = SqliteStore::Open(file.string());
  if (r.error == SqliteStore::OpenError::Corrupt) {
    std::string why;
    const std::string backup = MoveAside(file, why);
    if (backup.empty()) {
      return InMemory("the database '" + file.string() + "' is unusable (" + r.message +
                      ") and could not be moved aside: " + why);
    }
    Log::Error("store: the database '" + file.string() + "' is unusable (" + r.message +
               "); moved it to '" + backup + "' and starting with an empty store");
    r = SqliteStore::Open(file.string());
  }
  if (r.error != SqliteStore::OpenError::None) {
    return InMemory("cannot open the database '" + file.string() + "': " + r.message);
  }
  return std::move(r.store);
}

}  // namespace qm
