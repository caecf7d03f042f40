/*
 * Writes and reads whole files, reporting failure as false plus a message in error. Writing goes
 * through a temporary file that is synced and then renamed over the target, in that order; reading
 * checks the kind and size of the file before loading it. On success error is left as it was, so
 * callers must go by the return value.
 */
#include "platform/system/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qm::Files {

namespace fs = std::filesystem;

bool WriteAtomically(const std::string& path, std::string_view bytes, std::string& error) {
  std::error_code ec;
  const fs::path target(path);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // The comma form, used throughout, sets the message and then returns false.
  if (ec) return error = "cannot create " + target.parent_path().string() + ": " + ec.message(), false;
  // The process id keeps two processes from writing to the same temporary file: process 412 saving
  // a.bin uses a.bin.tmp-412. Two threads of one process saving the same path would still share
  // it.
  const std::string tmp = path + ".tmp-" + std::to_string(::getpid());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return error = "cannot create " + tmp + ": " + std::strerror(errno), false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "cannot write " + tmp + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    // write may take only part of the bytes, so the loop goes on from where it stopped.
    done += static_cast<std::size_t>(n);
  }
  // The sync must come before the rename, or a power cut could leave the new name on a file whose
  // contents never reached the disk.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    error = "cannot save " + tmp + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  fs::rename(tmp, target, ec);
  if (ec) {
    ::unlink(tmp.c_str());
    return error = "cannot move " + tmp + " into place: " + ec.message(), false;
  }
  // The rename itself reaches the disk with the folder's own sync.
  if (const int dir = ::open(target.has_parent_path() ? target.parent_path().c_str() : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool ReadAll(const std::string& path, std::size_t maxBytes, std::string& out, std::string& error) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return error = "there is no file " + path, false;
  if (!fs::is_regular_file(path, ec)) return error = path + " is not a file", false;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return error = "cannot read " + path + ": " + ec.message(), false;
  if (size > maxBytes) return error = path + " is larger than " + std::to_string(maxBytes) + " bytes", false;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  // The check is on the input stream only: copying an empty file sets the fail bit on text, not on
  // in, so it reads as an empty string and succeeds.
  if (!in || in.bad()) return error = "cannot read " + path, false;
  out = std::move(text).str();
  return true;
}

}  // namespace qm::Files
