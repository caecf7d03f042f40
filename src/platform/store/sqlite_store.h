#pragma once
// The persistent store over one SQLite file. Usually reached through OpenStore(), which also
// handles missing folders and corrupt files; open it directly only to control those cases.
//
// The whole table is read into memory at open. Writes are recorded and committed at Flush() in
// one transaction (WAL journal, synchronous=NORMAL: a committed flush survives the process being
// killed at any moment; a power cut may lose the last few flushes but never corrupts the file).
// The destructor flushes. Other processes writing the same file meanwhile are not seen by this
// store's memory copy, and keys this store writes overwrite theirs (the game takes the data
// folder's lock, DataFolderLock, so only the save editor ever writes beside it).
//
// The store follows its path: when the file is deleted or replaced while the game runs, the
// next flush writes everything the store holds to a fresh file at the path (a replacing file is
// kept aside as "<file>.replaced-<UTC time>") and the player is told once (PostPlayerNotice).
//
// A store opened read-only (the folder or file cannot be written, the disk is full) reads
// everything and keeps its writes pending; each Flush() then tries, at most once per
// reopenIntervalMs, to reopen the file for writing, and saves everything once it can.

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

  enum class Access {
    ReadWrite,  // creates the file and its table when missing
    ReadOnly,   // changes nothing on disk; falls back to reading the file as immutable when
                // SQLite cannot even set up its shared-memory index beside it
  };

  // Waits up to busyTimeoutMs for another process's write lock before a statement fails.
  static constexpr int kDefaultBusyTimeoutMs = 2000;
  static OpenResult Open(const std::string& file, int busyTimeoutMs = kDefaultBusyTimeoutMs,
                         Access access = Access::ReadWrite);

  // Last good copies beside the file: "<file>.good-1" (newest) to "<file>.good-<kGoodCopies>".
  static constexpr int kGoodCopies = 2;
  static std::string GoodCopyName(const std::string& file, int n);

  ~SqliteStore() override;

  bool Flush() override;
  bool IsPersistent() const override { return true; }
  bool CanSave() const override;
  // Checks the committed file and copies it (SQLite's online backup) to "<file>.good-1",
  // shifting the older copies down; a file that fails its check is not copied. False with a
  // logged warning when no copy was made.
  bool KeepGoodCopy() override;
  // The same on a thread of its own, with its own connections (the copy's file sync can take
  // long on a busy disk); skipped while the one before is still running. Its warning, if any,
  // is logged on the main thread at a later flush.
  void KeepGoodCopySoon() override;
  void NoteProgressReset() override;
  // Tells the player (PostPlayerNotice), once a run, that saving does not work.
  void CannotSave();
  // The player's line for a store that had to be started again: from a good copy, or empty.
  static constexpr const char* kRestoredNotice = "Your save file was damaged. The game started from its last good copy.";
  static constexpr const char* kLostNotice = "Your save file was damaged and could not be restored.";
  // How often a read-only store tries to reopen its file for writing (milliseconds).
  void SetReopenInterval(int ms);
  const std::string& file() const;
  // Writes recorded since the last successful flush (distinct keys).
  std::size_t PendingCount() const;

 protected:
  void OnChange(const std::string& key, const StoreValue* value) override;

 private:
  struct Impl;
  explicit SqliteStore(std::unique_ptr<Impl> impl);
  // Joins a background copy that has ended (or any, with wait) and logs its warning.
  void FinishBackgroundCopy(bool wait);
  // When the path no longer names the file the connection writes (deleted, or another file
  // put in its place), writes everything held to a fresh file there, keeping the other file
  // aside; the player is told once.
  void FollowPath();
  void QueueEverything();
  std::unique_ptr<Impl> impl_;
};

}  // namespace qm
