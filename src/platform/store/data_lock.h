#pragma once
// One game per data folder: the game holds an exclusive lock for its whole run (advisory
// flocks, released by the system however the process ends, kill -9 included). The lock is held
// on the data folder itself and on "<data folder>/game.lock", whose text is the holder's process
// id so that a second start can say who holds it. A lock on a file belongs to the file's inode,
// not to its name: once the file is deleted, a new "game.lock" is a new inode that anyone can
// lock. The folder cannot be removed while it holds the store, so its lock is the one that
// keeps a second game (or the save editor) out when "game.lock" was deleted under a running
// game. The save editor takes the same lock around a write, and reads without it.

#include <string>

namespace qm {

class DataFolderLock {
 public:
  enum class State {
    Held,         // this process holds the lock
    Busy,         // another process holds it (holderPid() says which, when it wrote its id)
    Unavailable,  // no lock file can be opened (read-only folder without one, say)
  };

  DataFolderLock() = default;
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  // Tries once, without waiting. The folder is created when missing.
  State Take(const std::string& dataDir);
  void Release();

  int holderPid() const { return holderPid_; }
  // Why the lock is unavailable, or who holds it, as one line without a trailing newline.
  const std::string& message() const { return message_; }

 private:
  int fd_ = -1;        // game.lock
  int folderFd_ = -1;  // the data folder
  int holderPid_ = 0;
  std::string message_;
};

inline constexpr const char* kLockFileName = "game.lock";

}  // namespace qm
