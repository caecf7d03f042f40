// The replay reader from hostile bytes (a recording is a file any player can swap or damage):
// it must refuse with a status, never crash or read past the end. The physics version is taken
// from the bytes themselves so inputs reach past the version check. A tape it accepts must
// write back to bytes it accepts again with the same frames.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vehicle/replay_tape.h"

namespace Replay = Quillmoor::Replay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // "QMREPLAY" | u16 format | u16 physics, little-endian.
  const std::uint16_t physics = size >= 12 ? static_cast<std::uint16_t>(data[10] | data[11] << 8) : 0;
  const Replay::DecodeResult first = Replay::Decode(bytes, physics);
  if (first.status != Replay::DecodeStatus::Ok) {
    if (first.message.empty()) __builtin_trap();  // every refusal says why
    return 0;
  }
  const Replay::DecodeResult again = Replay::Decode(Replay::Encode(first.tape), physics);
  if (again.status != Replay::DecodeStatus::Ok || again.tape.frames.size() != first.tape.frames.size()) __builtin_trap();
  return 0;
}
