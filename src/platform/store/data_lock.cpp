#include "platform/store/data_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/store/shown_path.h"

namespace qm {

using store_detail::ShownPath;

DataFolderLock::~DataFolderLock() { Release(); }

void DataFolderLock::Release() {
  if (fd_ >= 0) {
    // Clear the id first: a file left behind names no process that is gone.
    (void)!ftruncate(fd_, 0);
    close(fd_);  // drops the lock
    fd_ = -1;
  }
  if (folderFd_ >= 0) {
    close(folderFd_);
    folderFd_ = -1;
  }
}

namespace {

// The holder's id as it wrote it in the lock file; 0 when unknown (the file is gone, say).
int ReadHolder(const std::string& file) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[32] = {};
  const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
  close(fd);
  return n > 0 ? std::atoi(buf) : 0;
}

}  // namespace

DataFolderLock::State DataFolderLock::Take(const std::string& dataDir) {
  Release();
  holderPid_ = 0;
  message_.clear();
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  const std::string file = (std::filesystem::path(dataDir) / kLockFileName).string();
  auto busy = [&] {
    holderPid_ = ReadHolder(file);
    message_ = "the data folder " + ShownPath(dataDir) + " is in use by another game (" +
               (holderPid_ > 0 ? "process " + std::to_string(holderPid_) : std::string("a process that has not said its id yet")) +
               " holds " + ShownPath(file) + ")";
    return State::Busy;
  };

  // The folder first: it stays locked when game.lock is deleted under its holder.
  const int folderFd = open(dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0 && flock(folderFd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    close(folderFd);
    if (err == EWOULDBLOCK) return busy();
    message_ = "cannot lock the data folder " + ShownPath(dataDir) + ": " + std::strerror(err);
    return State::Unavailable;
  }
  // A folder that cannot be opened is caught by the file below (it cannot be opened either).
  folderFd_ = folderFd;

  int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  bool canWrite = fd >= 0;
  if (fd < 0) fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);  // read-only folder: a lock still works
  if (fd < 0) {
    // A read-only folder without a lock file: the folder's own lock keeps others out.
    if (folderFd_ >= 0) return State::Held;
    message_ = "cannot open the lock file " + ShownPath(file) + ": " + std::strerror(errno);
    return State::Unavailable;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    close(fd);
    Release();
    if (err == EWOULDBLOCK) return busy();
    message_ = "cannot lock " + ShownPath(file) + ": " + std::strerror(err);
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
