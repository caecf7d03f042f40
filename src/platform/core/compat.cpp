#include "platform/core/compat.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qm::compat_detail {

namespace {

template <class T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  // strtod takes a few forms that from_chars does not: leading white space, '+', and hex.
  if (p == last || *p == ' ' || (*p >= '\t' && *p <= '\r') || *p == '+') return {first, std::errc::invalid_argument};
  if (last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    value = first == p ? T(0) : -T(0);
    return {p + 1, std::errc()};  // from_chars reads the "0" and stops at the x
  }
  const std::string text(first, last);  // strtod needs the terminator the range lacks
  char* end = nullptr;
  errno = 0;
  const T v = [&] {
    if constexpr (std::is_same_v<T, float>) return std::strtof(text.c_str(), &end);
    else return std::strtod(text.c_str(), &end);
  }();
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  const char* ptr = first + (end - text.c_str());
  // Out of range when the text's value does not fit at all (overflow, or underflow to zero);
  // the value is left as it was, as from_chars does.
  if (errno == ERANGE && (std::isinf(v) || v == T(0))) return {ptr, std::errc::result_out_of_range};
  value = v;
  return {ptr, std::errc()};
}

template <class T>
T ReadBack(const char* s) {
  if constexpr (std::is_same_v<T, float>) return std::strtof(s, nullptr);
  else return std::strtod(s, nullptr);
}

template <class T>
std::to_chars_result ToChars(char* first, char* last, T value) {
  std::string out;
  if (std::isnan(value)) {
    out = std::signbit(value) ? "-nan" : "nan";
  } else if (std::isinf(value)) {
    out = value < 0 ? "-inf" : "inf";
  } else if (value == T(0)) {
    out = std::signbit(value) ? "-0" : "0";
  } else {
    // The fewest significant digits that read back to the same value; the correctly rounded
    // decimal of that length is then the one nearest the value, as the shortest form asks.
    constexpr int kMaxDigits = std::is_same_v<T, float> ? 9 : 17;
    char sci[64];
    for (int digits = 1; digits <= kMaxDigits; ++digits) {
      std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(value));
      if (ReadBack<T>(sci) == value) break;
    }
    // sci is [-]d[.ddd]e(+|-)xx: split into the digits and the decimal exponent.
    const char* s = sci;
    const bool negative = *s == '-';
    if (negative) ++s;
    std::string digits;
    for (; *s && *s != 'e'; ++s)
      if (*s != '.') digits += *s;
    const int exponent = std::atoi(s + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int n = static_cast<int>(digits.size());

    std::string scientific = digits.substr(0, 1);
    if (n > 1) scientific += "." + digits.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    scientific += exp;

    std::string fixed;
    if (exponent >= 0) {
      if (n <= exponent + 1) {
        // A whole number in fixed form is written exactly, as printf's %.0f does.
        char whole[400];
        std::snprintf(whole, sizeof whole, "%.0f", std::fabs(static_cast<double>(value)));
        fixed = whole;
      }
      else fixed = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." + digits.substr(static_cast<std::size_t>(exponent + 1));
    } else {
      fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    out = negative ? "-" : "";
    out += fixed.size() <= scientific.size() ? fixed : scientific;  // a tie goes to the fixed form
  }
  if (static_cast<std::ptrdiff_t>(out.size()) > last - first) return {last, std::errc::value_too_large};
  std::memcpy(first, out.data(), out.size());
  return {first + out.size(), std::errc()};
}

}  // namespace

std::from_chars_result FromCharsFallback(const char* first, const char* last, float& value) {
  return FromChars(first, last, value);
}
std::from_chars_result FromCharsFallback(const char* first, const char* last, double& value) {
  return FromChars(first, last, value);
}
std::to_chars_result ToCharsFallback(char* first, char* last, float value) { return ToChars(first, last, value); }
std::to_chars_result ToCharsFallback(char* first, char* last, double value) { return ToChars(first, last, value); }

}  // namespace qm::compat_detail
