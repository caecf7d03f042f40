#pragma once
// Outside text (a script line, a file name, a command-line value) made safe to put in a one-line
// message: control characters and bytes that are not valid UTF-8 become \xNN (tab \t, CR \r),
// and text longer than maxBytes is cut at a character boundary with "..." and the full length.

#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

inline constexpr std::size_t kMessageTextMax = 80;

std::string MessageText(std::string_view text, std::size_t maxBytes = kMessageTextMax);

// MessageText in single quotes: 'Garage'.
inline std::string QuotedText(std::string_view text, std::size_t maxBytes = kMessageTextMax) {
  return "'" + MessageText(text, maxBytes) + "'";
}

}  // namespace qm
