#pragma once
// Number-to-text helpers in the invariant culture (point as decimal separator).

#include <cstddef>
#include <string>
#include <string_view>

namespace qm::Strings {
// Shortest text that reads back as the same float, no trailing zeros or point:
// 0 -> "0", 1.0 -> "1", 2.5 -> "2.5", 0.1 -> "0.1".
std::string FromFloat(float v);
std::string FromInt(long long v);
// Strict parses: the whole text must be a number; false otherwise (out untouched).
bool ParseInt(std::string_view text, int& out);
bool ParseFloat(std::string_view text, float& out);
bool ParseDouble(std::string_view text, double& out);
// Outside text made safe for a one-line message: control characters and bytes that are not
// valid UTF-8 become \xNN (tab \t, CR \r), and text longer than maxBytes is cut at a character
// boundary with "..." and its full length.
std::string Printable(std::string_view text, std::size_t maxBytes = 200);
// The text in single quotes, for messages, as Printable: 'Garage'.
std::string Quoted(std::string_view text);
}  // namespace qm::Strings
