#include "platform/store/data_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace qm {

DataFolderLock::~DataFolderLock() { Release(); }

void DataFolderLock::Release() {
  if (fd_ < 0) return;
  // Clear the id first: a file left behind names no process that is gone.
  (void)!ftruncate(fd_, 0);
  close(fd_);  // drops the lock
  fd_ = -1;
}

DataFolderLock::State DataFolderLock::Take(const std::string& dataDir) {
  Release();
  holderPid_ = 0;
  message_.clear();
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  const std::string file = (std::filesystem::path(dataDir) / kLockFileName).string();

  int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  bool canWrite = fd >= 0;
  if (fd < 0) fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);  // read-only folder: a lock still works
  if (fd < 0) {
    message_ = "cannot open the lock file '" + file + "': " + std::strerror(errno);
    return State::Unavailable;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EWOULDBLOCK) {
      char buf[32] = {};
      const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
      if (n > 0) holderPid_ = std::atoi(buf);
      message_ = "the data folder '" + dataDir + "' is in use by another game (" +
                 (holderPid_ > 0 ? "process " + std::to_string(holderPid_) : std::string("a process that has not said its id yet")) +
                 " holds '" + file + "')";
      close(fd);
      return State::Busy;
    }
    message_ = "cannot lock '" + file + "': " + std::strerror(err);
    close(fd);
    return State::Unavailable;
  }
  if (canWrite) {
    const std::string pid = std::to_string(getpid()) + "\n";
    // A failed write leaves the lock held all the same; only a second start's message is poorer.
    (void)!ftruncate(fd, 0);
    (void)!pwrite(fd, pid.data(), pid.size(), 0);
  }
  fd_ = fd;
  return State::Held;
}

}  // namespace qm
