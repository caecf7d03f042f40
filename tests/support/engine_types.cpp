// Test binaries of the engine's modules register the engine's component types through the
// engine's own list, as the game does at start-up, before any test runs.
#include <gtest/gtest.h>

#include "platform/runtime/register_engine_types.h"

namespace {
class EngineTypes : public ::testing::Environment {
 public:
  void SetUp() override { qm::RegisterEngineTypes(); }
};
[[maybe_unused]] ::testing::Environment* const kEngineTypes = ::testing::AddGlobalTestEnvironment(new EngineTypes);
}  // namespace
