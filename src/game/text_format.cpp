/*
 * Expands two small format languages into strings. Durations go through one walker,
 * WalkDurationFormat, which splits a format into specifiers and literal text; FormatCountdown
 * first walks the format to see whether days are shown, then hands over to Duration to write the
 * text. FormatComposite is a separate scan that replaces each valid item and copies a malformed
 * one as it stands, so a bad format shows up as text rather than failing.
 */
#include "game/text_format.h"

#include <cstdlib>

#include "platform/core/text.h"

namespace Quillmoor {
namespace {

// Pads on the left and never cuts: 7 in two digits is 07, 125 stays 125. The zeros go before any
// sign, so the value should be non-negative.
std::string Padded(std::int64_t value, std::size_t digits) {
  std::string s = std::to_string(value);
  if (s.size() < digits) s.insert(0, digits - s.size(), '0');
  return s;
}

std::size_t RunLength(std::string_view f, std::size_t i) {
  std::size_t n = 1;
  while (i + n < f.size() && f[i + n] == f[i]) ++n;
  return n;
}

}  // namespace

namespace {

// Calls spec(letter, run length) for each specifier of a custom duration format, and
// literal(text) for the text between them.
template <class Spec, class Literal>
void WalkDurationFormat(std::string_view format, Spec spec, Literal literal) {
  for (std::size_t i = 0; i < format.size();) {
    const char c = format[i];
    if (c == '\\') {
      if (i + 1 < format.size()) literal(format.substr(i + 1, 1));
      // A backslash at the very end yields nothing, and the step of two then ends the loop.
      i += 2;
    } else if (c == '\'' || c == '"') {
      const std::size_t end = format.find(c, i + 1);
      // A quote left open takes the rest of the format as its text.
      const std::size_t stop = end == std::string_view::npos ? format.size() : end;
      literal(format.substr(i + 1, stop - i - 1));
      i = stop + 1;
    } else if (c == '%') {
      ++i;  // "%h" is "h" on its own
    } else if (c == 'd' || c == 'h' || c == 'm' || c == 's' || c == 'f' || c == 'F') {
      const std::size_t n = RunLength(format, i);
      spec(c, n);
      i += n;
    } else {
      literal(format.substr(i, 1));
      ++i;
    }
  }
}

std::string Duration(std::int64_t seconds, std::string_view format, bool hoursCarryDays) {
  const std::int64_t total = seconds < 0 ? -seconds : seconds;
  const std::int64_t days = total / 86400;
  // 89597 seconds is 1 day and 0:53:17; with hoursCarryDays the hours are 24 instead of 0.
  const std::int64_t hours = hoursCarryDays ? total / 3600 : (total / 3600) % 24;
  const std::int64_t minutes = (total / 60) % 60;
  const std::int64_t secs = total % 60;
  if (format.empty()) {
    std::string out = days > 0 ? std::to_string(days) + "." : std::string();
    return out + Padded(hours, 2) + ":" + Padded(minutes, 2) + ":" + Padded(secs, 2);
  }
  std::string out;
  WalkDurationFormat(
      format,
      [&](char c, std::size_t n) {
        switch (c) {
          case 'd': out += Padded(days, n); break;
          case 'h': out += Padded(hours, n); break;
          case 'm': out += Padded(minutes, n); break;
          case 's': out += Padded(secs, n); break;
          case 'f': out.append(n, '0'); break;
          default: break;  // 'F': whole seconds have no fraction to show
        }
      },
      [&](std::string_view text) { out.append(text); });
  return out;
}

}  // namespace

std::string FormatDuration(std::int64_t seconds, std::string_view format) { return Duration(seconds, format, false); }

std::string FormatCountdown(std::int64_t seconds, std::string_view format) {
  bool showsDays = format.empty();  // the default form has its days
  // Using the same walker means a d that is quoted or escaped does not count as showing days.
  WalkDurationFormat(format, [&](char c, std::size_t) { showsDays = showsDays || c == 'd'; }, [](std::string_view) {});
  return Duration(seconds, format, !showsDays);
}

std::string FormatComposite(std::string_view format, int arg) {
  std::string out;
  for (std::size_t i = 0; i < format.size();) {
    const char c = format[i];
    if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c) {
      out.push_back(c);
      i += 2;
      continue;
    }
    if (c != '{') {
      out.push_back(c);
      ++i;
      continue;
    }
    const std::size_t close = format.find('}', i);
    if (close == std::string_view::npos) {
      out.append(format.substr(i));
      break;
    }
    const std::string_view item = format.substr(i + 1, close - i - 1);
    std::string_view index = item, align, spec;
    // The colon is split off before the comma, so a comma inside the spec is not taken for an
    // alignment: 0,6:D3 gives index 0, align 6 and spec D3.
    if (std::size_t colon = index.find(':'); colon != std::string_view::npos) {
      spec = index.substr(colon + 1);
      index = index.substr(0, colon);
    }
    if (std::size_t comma = index.find(','); comma != std::string_view::npos) {
      align = index.substr(comma + 1);
      index = index.substr(0, comma);
    }
    int width = 0;
    bool valid = index == "0" && (align.empty() || qm::Strings::ParseInt(align, width));
    std::size_t digits = 0;
    if (valid && !spec.empty()) {
      int d = 0;
      // A bare D asks for no minimum; in a pattern of 0 and #, only the zeros count, so #00 means
      // at least two digits.
      if ((spec[0] == 'D' || spec[0] == 'd') && (spec.size() == 1 || qm::Strings::ParseInt(spec.substr(1), d)) && d >= 0)
        digits = static_cast<std::size_t>(d);
      else if (spec.find_first_not_of("0#") == std::string_view::npos)
        for (char s : spec) digits += s == '0' ? 1 : 0;
      else
        valid = false;
    }
    if (!valid) {
      out.append(format.substr(i, close - i + 1));
      i = close + 1;
      continue;
    }
    // Widening first keeps the absolute value of the lowest int in range. The sign goes on after
    // the zeros, so -5 with D3 becomes -005.
    std::string value = std::to_string(std::abs(static_cast<long long>(arg)));
    if (value.size() < digits) value.insert(0, digits - value.size(), '0');
    if (arg < 0) value.insert(0, 1, '-');
    const std::size_t w = static_cast<std::size_t>(std::abs(width));
    if (value.size() < w) {
      if (width > 0) value.insert(0, w - value.size(), ' ');
      else value.append(w - value.size(), ' ');
    }
    out += value;
    i = close + 1;
  }
  return out;
}

}  // namespace Quillmoor
