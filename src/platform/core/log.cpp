/*
 * Filters each line by level, prints it to stderr if echo is on, and appends a copy to every
 * registered LogCapture. The level, echo flag and capture list are shared by the whole process and
 * have no locking.
 */
#include "platform/core/log.h"

#include <algorithm>
#include <cstdio>

namespace qm {
namespace {
LogLevel g_level = LogLevel::Info;
bool g_echo = true;
std::vector<LogCapture*>& Captures() {
  // Built on first use, so a capture constructed during static initialization still finds a valid
  // list.
  static std::vector<LogCapture*> c;
  return c;
}
const char* Prefix(LogLevel l) {
  switch (l) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    default: return "";
  }
}
}  // namespace

namespace Log {
void Write(LogLevel level, std::string_view text) {
  if (level < g_level || level == LogLevel::Off) return;
  // The explicit length is needed because a string_view need not end in a null character.
  if (g_echo) std::fprintf(stderr, "[%s] %.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
  for (LogCapture* c : Captures()) c->entries_.push_back({level, std::string(text)});
}
void Info(std::string_view text) { Write(LogLevel::Info, text); }
void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Error(std::string_view text) { Write(LogLevel::Error, text); }
void SetLevel(LogLevel level) { g_level = level; }
LogLevel GetLevel() { return g_level; }
void SetEcho(bool echo) { g_echo = echo; }
// Matching is exact and case-sensitive; on failure out keeps its old value.
bool ParseLevel(std::string_view t, LogLevel& out) {
  if (t == "info") out = LogLevel::Info;
  else if (t == "warning") out = LogLevel::Warning;
  else if (t == "error") out = LogLevel::Error;
  else if (t == "off") out = LogLevel::Off;
  else return false;
  return true;
}
}  // namespace Log

LogCapture::LogCapture() { Captures().push_back(this); }
LogCapture::~LogCapture() {
  auto& c = Captures();
  // Removal is by pointer, so captures may end in any order.
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
}
// An empty fragment matches every entry, so this then tells whether anything was captured.
bool LogCapture::Contains(std::string_view f) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const LogEntry& e) { return e.text.find(f) != std::string::npos; });
}
bool LogCapture::Contains(LogLevel level, std::string_view f) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const LogEntry& e) { return e.level == level && e.text.find(f) != std::string::npos; });
}
int LogCapture::Count(std::string_view f) const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                        [&](const LogEntry& e) { return e.text.find(f) != std::string::npos; }));
}
}  // namespace qm
