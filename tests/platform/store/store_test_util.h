#pragma once
// Temporary folders and file helpers shared by the store tests.

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace qm::test {

// A fresh folder under the system temp folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-store-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Files in dir whose names start with prefix, sorted.
inline std::vector<std::string> FilesStartingWith(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Runs `body` in a child process whose failures are the lines it returns ("" = passed), with
// file writes limited as configured. Root ignores file permissions, so as root the child first
// becomes the unprivileged user 65534 (files it must use are handed to it with Chown).
struct Confined {
  bool unprivileged = false;  // drop root, so that permissions hold
  long maxFileBytes = -1;     // >= 0: files cannot grow past this (a full disk, as SQLite sees it)
  static constexpr uid_t kUser = 65534;

  // Gives a path (recursively) to the child's user, so that permissions apply to it.
  static void Chown(const std::string& path) {
    if (geteuid() != 0) return;
    for (const auto& e : std::filesystem::recursive_directory_iterator(path)) {
      if (lchown(e.path().c_str(), kUser, kUser) != 0) throw std::runtime_error("lchown failed");
    }
    if (lchown(path.c_str(), kUser, kUser) != 0) throw std::runtime_error("lchown failed");
  }

  std::string Run(const std::function<std::string()>& body) const {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
      close(fds[0]);
      std::string result;
      if (unprivileged && geteuid() == 0 && (setgid(kUser) != 0 || setuid(kUser) != 0)) result = "cannot drop root";
      if (maxFileBytes >= 0) {
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
        rlimit r{static_cast<rlim_t>(maxFileBytes), static_cast<rlim_t>(maxFileBytes)};
        if (setrlimit(RLIMIT_FSIZE, &r) != 0) result = "setrlimit failed";
      }
      if (result.empty()) result = body();
      std::size_t off = 0;
      while (off < result.size()) {
        const ssize_t n = write(fds[1], result.data() + off, result.size() - off);
        if (n <= 0) break;
        off += static_cast<std::size_t>(n);
      }
      _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) out += "child died with status " + std::to_string(status);
    return out;
  }
};

// For Confined bodies: records a failed condition as a line.
#define QM_CHILD_CHECK(failures, cond) \
  do {                                 \
    if (!(cond)) (failures) += std::string(__FILE__ ":") + std::to_string(__LINE__) + ": " #cond "\n"; \
  } while (0)

}  // namespace qm::test
