// Changes one input of a recording and writes it back, for the end-to-end runs that check a
// changed input is noticed. A range-coded file has no byte per input to flip by hand.
//   replay_edit IN OUT walk K Z   the figure's forward axis, K frames after it first walks, to Z
// Exit 0 when written, 2 when IN is not a recording or has no such frame.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "vehicle/replay_tape.h"

namespace Replay = Quillmoor::Replay;

int main(int argc, char** argv) {
  if (argc != 6 || std::string(argv[3]) != "walk") {
    std::fprintf(stderr, "usage: replay_edit IN OUT walk K Z\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file's own physics version: this tool edits, it does not run.
  const auto physics = bytes.size() >= 12 ? static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[10]) |
                                                                        static_cast<unsigned char>(bytes[11]) << 8)
                                          : std::uint16_t{0};
  Replay::DecodeResult r = Replay::Decode(bytes, physics);
  if (r.status != Replay::DecodeStatus::Ok) {
    std::fprintf(stderr, "replay_edit: %s\n", r.message.c_str());
    return 2;
  }
  auto& frames = r.tape.frames;
  std::size_t first = 0;
  while (first < frames.size() && frames[first].foot.moveZ == 0) ++first;
  const std::size_t at = first + std::strtoul(argv[4], nullptr, 10);
  if (at >= frames.size()) {
    std::fprintf(stderr, "replay_edit: no frame %zu frames after the figure first walks\n", at - first);
    return 2;
  }
  frames[at].foot.moveZ = std::strtof(argv[5], nullptr);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << Replay::Encode(r.tape);
  return out ? 0 : 2;
}
