// The --ads settings parser from hostile bytes: a refusal must leave the settings untouched.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ads/ad_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qm::AdSettings settings;
  std::string error;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!qm::ParseAdSettings(text, settings, error)) {
    const qm::AdSettings fresh;
    if (settings.fill != fresh.fill || settings.latency != fresh.latency || settings.seed != fresh.seed) __builtin_trap();
    if (error.empty() || error.find('\n') != std::string::npos) __builtin_trap();
  }
  return 0;
}
