#pragma once
// Diagnostic log: information, warning and error lines to stderr, and to any active capture.
// Main thread only. Lines below the current level are dropped (default: Info, everything).

#include <string>
#include <string_view>
#include <vector>

namespace qm {

enum class LogLevel { Info = 0, Warning = 1, Error = 2, Off = 3 };

struct LogEntry {
  LogLevel level;
  std::string text;
};

namespace Log {
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(LogLevel level, std::string_view text);
void SetLevel(LogLevel level);
LogLevel GetLevel();
// Whether lines also go to stderr (default yes); tests that expect errors may switch it off.
void SetEcho(bool echo);
// "info", "warning", "error", "off"; false for any other text.
bool ParseLevel(std::string_view text, LogLevel& out);
}  // namespace Log

// Records every line written while it lives (regardless of the echo setting, but after the
// level filter). Captures nest: each active capture sees every line.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogEntry>& entries() const { return entries_; }
  bool Contains(std::string_view fragment) const;
  bool Contains(LogLevel level, std::string_view fragment) const;
  int Count(std::string_view fragment) const;
  void Clear() { entries_.clear(); }

 private:
  friend void Log::Write(LogLevel, std::string_view);
  std::vector<LogEntry> entries_;
};

}  // namespace qm
