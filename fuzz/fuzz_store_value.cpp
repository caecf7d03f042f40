// The save editor's value parser from hostile bytes: the first byte picks the type. An accepted
// int or float must print back as text that parses to the same value.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/store/store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto type = static_cast<qm::StoreType>(data[0] % 3);
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  qm::StoreValue value;
  if (!qm::ParseStoreValue(type, text, value)) return 0;
  if (value.index() != static_cast<std::size_t>(type)) __builtin_trap();
  qm::StoreValue again;
  if (!qm::ParseStoreValue(type, qm::StoreValueText(value), again)) __builtin_trap();
  if (type == qm::StoreType::Float) {
    const float a = std::get<float>(value), b = std::get<float>(again);
    if (std::memcmp(&a, &b, sizeof a) != 0 && !(a != a && b != b)) __builtin_trap();
  } else if (value != again) {
    __builtin_trap();
  }
  return 0;
}
