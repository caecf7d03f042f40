#pragma once
// Names of enum values, for scene files that write an enum by name ("alignment": "MiddleCenter")
// instead of by number. Declared once after the enum, in the enum's namespace, with every value
// qualified:
//
//   enum class TextAnchor : int { UpperLeft = 0, UpperCenter, ... };
//   QM_ENUM_NAMES(TextAnchor, TextAnchor::UpperLeft, TextAnchor::UpperCenter, ...)
//
// The names are taken from the macro's own text, so the table cannot drift from the values
// listed; the table is built on first use. Enums without names still read as numbers.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

struct EnumInfo {
  std::vector<std::pair<std::string, int>> values;  // in the order listed
  // The value of a name, or null.
  const int* Find(std::string_view name) const {
    for (const auto& [n, v] : values)
      if (n == name) return &v;
    return nullptr;
  }
  std::string Names() const {
    std::string s;
    for (const auto& [n, v] : values) s += (s.empty() ? "" : ", ") + n;
    return s;
  }
};

namespace detail {
// "TextAnchor::UpperLeft, TextAnchor::UpperCenter" with the values, into a table.
inline EnumInfo ParseEnumNames(std::string_view text, std::vector<int> values) {
  EnumInfo info;
  std::size_t i = 0;
  for (int v : values) {
    std::size_t end = text.find(',', i);
    if (end == std::string_view::npos) end = text.size();
    std::string_view item = text.substr(i, end - i);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\n')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\n')) item.remove_suffix(1);
    if (std::size_t q = item.rfind("::"); q != std::string_view::npos) item.remove_prefix(q + 2);
    info.values.emplace_back(std::string(item), v);
    i = end + 1;
  }
  return info;
}
template <class E>
EnumInfo MakeEnumInfo(std::string_view text, std::initializer_list<E> values) {
  std::vector<int> ints;
  for (E e : values) ints.push_back(static_cast<int>(e));
  return ParseEnumNames(text, std::move(ints));
}
}  // namespace detail

}  // namespace qm

#define QM_ENUM_NAMES(E, ...)                                                                        \
  [[maybe_unused]] inline const ::qm::EnumInfo& QmEnumInfo(E*) {                                    \
    static const ::qm::EnumInfo info = ::qm::detail::MakeEnumInfo<E>(#__VA_ARGS__, {__VA_ARGS__}); \
    return info;                                                                                     \
  }
