// Test binaries of the game register every component type through the game's own list
// (src/game_types.cpp), as the game does at start-up, before any test runs.
#include <gtest/gtest.h>

#include "game_types.h"

namespace {
class GameTypes : public ::testing::Environment {
 public:
  void SetUp() override { Quillmoor::RegisterGameTypes(); }
};
[[maybe_unused]] ::testing::Environment* const kGameTypes = ::testing::AddGlobalTestEnvironment(new GameTypes);
}  // namespace
