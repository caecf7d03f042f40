// The scripted-run parser from hostile bytes; an accepted script's commands and a failure's
// message are touched so that a bad length or pointer shows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/message_text.h"
#include "platform/runtime/script_runner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  std::vector<qm::ScriptCommand> commands;
  std::string error;
  std::size_t n = 0;
  if (qm::ParseScript(source, commands, error)) {
    for (const qm::ScriptCommand& c : commands) n += c.text.size() + c.words.size() + qm::MessageText(c.text).size();
  } else {
    n += error.size();
  }
  // Messages made from outside text stay short whatever comes in.
  if (qm::MessageText(source).size() > qm::kMessageTextMax * 4 + 32) __builtin_trap();
  volatile std::size_t sink = n;
  (void)sink;
  return 0;
}
