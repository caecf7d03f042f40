// Every component type the game's sources define is registered by the game's one registration
// function: a type left out of its module's list would be "unknown" to every scene that names
// it, in the game as in the tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game_types.h"
#include "platform/core/reflect.h"

namespace Quillmoor::testing {
namespace {

TEST(Registration, EveryComponentTypeOfTheSourcesIsListed) {
  RegisterGameTypes();
  const std::filesystem::path src = std::filesystem::path(QM_CONTENT_DIR).parent_path() / "src";
  const std::string use = "\nQM_REGISTER_COMPONENT(";  // at the start of a line, as the macro is used
  int seen = 0;
  std::vector<std::string> missing;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    if (entry.path().extension() != ".cpp") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = "\n" + text.str();
    for (std::size_t at = s.find(use); at != std::string::npos; at = s.find(use, at + 1)) {
      const std::size_t from = at + use.size();
      const std::size_t to = s.find(')', from);
      if (to == std::string::npos) break;
      ++seen;
      const std::string name = s.substr(from, to - from);
      if (!qm::TypeRegistry::Find(name))
        missing.push_back(name + " (" + entry.path().lexically_relative(src).string() + ")");
    }
  }
  EXPECT_GT(seen, 100) << "the sources were found";
  EXPECT_TRUE(missing.empty()) << "listed in no module's registration function: " << ::testing::PrintToString(missing);
}

}  // namespace
}  // namespace Quillmoor::testing
