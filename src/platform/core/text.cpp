#include "platform/core/text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace qm::Strings {
std::string FromFloat(float v) {
  if (v == 0.0f) return "0";  // also for -0
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}
std::string FromInt(long long v) { return std::to_string(v); }

bool ParseInt(std::string_view t, int& out) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  int v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  out = v;
  return true;
}
bool ParseFloat(std::string_view t, float& out) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  float v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  out = v;
  return true;
}
bool ParseDouble(std::string_view t, double& out) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  double v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  out = v;
  return true;
}
std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }
}  // namespace qm::Strings
