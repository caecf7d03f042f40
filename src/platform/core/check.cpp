#include "platform/core/check.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/log.h"

namespace qm::detail {

bool CheckFailed(const char* cond, const char* file, int line) {
  Log::Error(std::string(file) + ":" + std::to_string(line) + ": check failed: " + cond);
  return false;
}

void FatalCheckFailed(const char* cond, const char* file, int line) {
  CheckFailed(cond, file, line);
  // Also when the log's echo is off: this is the last line the process writes.
  std::fprintf(stderr, "%s:%d: fatal check failed: %s\n", file, line, cond);
  std::abort();
}

}  // namespace qm::detail
