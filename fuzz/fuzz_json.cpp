// The engine's JSON reader from hostile bytes: parse, then walk every value. The quick reader
// and the full parser must agree on every input: the same answer, error and tree.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// Same kinds, keys, strings and number bits (compared as deep as Walk goes).
bool Same(const qm::jt::Value& a, const qm::jt::Value& b, int depth) {
  if (a.type() != b.type() || a.size() != b.size() || a.str() != b.str() || a.get<bool>() != b.get<bool>())
    return false;
  if (a.type() == qm::jt::Type::Int && a.get<std::int64_t>() != b.get<std::int64_t>()) return false;
  if (a.type() == qm::jt::Type::UInt && a.get<std::uint64_t>() != b.get<std::uint64_t>()) return false;
  if (a.type() == qm::jt::Type::Float) {
    const double x = a.get<double>(), y = b.get<double>();
    if (std::memcmp(&x, &y, sizeof x) != 0) return false;
  }
  if (depth > 10000) return true;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
    if (i.key() != j.key() || !Same(*i, *j, depth + 1)) return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  qm::jt::Tree tree, full;
  std::string error, fullError;
  const bool ok = tree.Parse(text, error);
  if (ok != full.Parse(text, fullError, /*quick=*/false) || error != fullError) std::abort();
  if (ok) {
    if (!Same(tree.root(), full.root(), 0)) std::abort();
    volatile std::size_t n = Walk(tree.root(), 0);
    (void)n;
  }
  return 0;
}
