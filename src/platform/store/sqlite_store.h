#pragma once
// The persistent store over one SQLite file. Usually reached through OpenStore(), which also
// handles missing folders and corrupt files; open it directly only to control those cases.
//
// The whole table is read into memory at open. Writes are recorded and committed at Flush() in
// one transaction (WAL journal, synchronous=NORMAL: a committed flush survives the process being
// killed at any moment; a power cut may lose the last few flushes but never corrupts the file).
// The destructor flushes. Other processes writing the same file meanwhile are not seen by this
// store's memory copy, and keys this store writes overwrite theirs.

#include <memory>
#include <string>

#include "platform/store/store.h"

namespace qm {

class SqliteStore final : public Store {
 public:
  enum class OpenError {
    None,
    Corrupt,      // not a database, integrity check failed or foreign schema: move it aside
    Unavailable,  // could not be opened or used (locked, I/O error, no permission): leave it
  };
  struct OpenResult {
    std::unique_ptr<SqliteStore> store;  // null unless error is None
    OpenError error = OpenError::None;
    std::string message;  // why, when it failed
  };

  // Waits up to busyTimeoutMs for another process's write lock before a statement fails.
  static constexpr int kDefaultBusyTimeoutMs = 2000;
  static OpenResult Open(const std::string& file, int busyTimeoutMs = kDefaultBusyTimeoutMs);

  ~SqliteStore() override;

  bool Flush() override;
  bool IsPersistent() const override { return true; }
  const std::string& file() const;
  // Writes recorded since the last successful flush (distinct keys).
  std::size_t PendingCount() const;

 protected:
  void OnChange(const std::string& key, const StoreValue* value) override;

 private:
  struct Impl;
  explicit SqliteStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qm
