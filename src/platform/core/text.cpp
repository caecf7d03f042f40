/*
 * Converts numbers to and from text and makes arbitrary bytes printable for messages. The parsers
 * share one pattern: drop a leading plus, convert into a local, and store the result only if the
 * whole text was consumed. Printable walks its input one character at a time, asking Utf8Length
 * whether a high byte starts a sequence it can copy whole. Nothing here keeps state between calls.
 */
#include "platform/core/text.h"

#include "platform/core/compat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace qm::Strings {
std::string FromFloat(float v) {
  if (v == 0.0f) return "0";  // also for -0
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto r = qm::ToChars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}
std::string FromInt(long long v) { return std::to_string(v); }

bool ParseInt(std::string_view t, int& out) {
  // std::from_chars does not accept a leading plus sign, so "+5" is handed on as "5".
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  int v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // "12px" stops at the p, so r.ptr falls short of the end; "3000000000" sets an out-of-range
  // error for a 32-bit int.
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  out = v;
  return true;
}
bool ParseFloat(std::string_view t, float& out) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  float v = 0;
  auto r = qm::FromChars(t.data(), t.data() + t.size(), v);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  out = v;
  return true;
}
bool ParseDouble(std::string_view t, double& out) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  double v = 0;
  auto r = qm::FromChars(t.data(), t.data() + t.size(), v);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  out = v;
  return true;
}
namespace {
// Length of the valid UTF-8 sequence starting at s[i] (no overlongs, surrogates or values
// above U+10FFFF), or 0.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  std::size_t n = 0;
  // Only the second byte's range depends on the lead byte: E0 80 80 fails because 80 is below A0,
  // and ED A0 80 because A0 is above 9F.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // Must come before b(1) and later bytes are read, as a sequence may be cut off by the end of the
  // text.
  if (i + n > s.size()) return 0;
  if (b(1) < lo || b(1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (b(k) < 0x80 || b(k) > 0xBF) return 0;
  return n;
}
}  // namespace

std::string Printable(std::string_view text, std::size_t maxBytes) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    // The limit counts input bytes and is tested between characters, so with a limit of 200 a
    // two-byte character starting at byte 199 is still copied whole.
    if (i >= maxBytes) {
      out += "... (" + std::to_string(text.size()) + " bytes)";
      break;
    }
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
    } else if (c == '\t') {
      out += "\\t";
      ++i;
    } else if (c == '\r') {
      out += "\\r";
      ++i;
    } else if (std::size_t n = c >= 0x80 ? Utf8Length(text, i) : 0; n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
      // Only one byte is skipped, so the byte after a bad one is judged afresh.
      ++i;
    }
  }
  return out;
}

std::string Quoted(std::string_view text) { return "'" + Printable(text) + "'"; }
}  // namespace qm::Strings
