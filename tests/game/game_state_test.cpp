// Game state belongs to a World: a second World (a planner, a replay, a test) starts clean and
// leaves the first one's as it was.

#include <gtest/gtest.h>

#include "game/game_state.h"
#include "platform/core/world.h"

namespace Quillmoor::Core {
namespace {

TEST(GameState, EachWorldHasItsOwnAutopilotSwitch) {
  qm::World game;
  AutopilotSwitch::Set(true);
  {
    qm::World planner;  // current while it lives
    EXPECT_FALSE(AutopilotSwitch::On());
    AutopilotSwitch::Set(false);
    qm::World::Scope back(game);
    EXPECT_TRUE(AutopilotSwitch::On());
  }
  qm::World::Scope back(game);
  EXPECT_TRUE(AutopilotSwitch::On());
}

}  // namespace
}  // namespace Quillmoor::Core
