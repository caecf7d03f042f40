// The engine's JSON reader from hostile bytes: parse, then walk every value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/scene/json_tree.h"

namespace {
std::size_t Walk(const qm::jt::Value& v, int depth) {
  std::size_t n = 1;
  if (depth > 10000) return n;
  if (v.is_array() || v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (v.is_object()) n += it.key().size();
      n += Walk(*it, depth + 1);
    }
  } else {
    n += v.str().size() + static_cast<std::size_t>(v.get<double>() != 0);
  }
  return n;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qm::jt::Tree tree;
  std::string error;
  if (tree.Parse(std::string_view(reinterpret_cast<const char*>(data), size), error)) {
    volatile std::size_t n = Walk(tree.root(), 0);
    (void)n;
  }
  return 0;
}
