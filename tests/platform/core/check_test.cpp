// Checks for programmer errors: what they log, what they return, and the entry points that
// use them.

#include <gtest/gtest.h>

#include "platform/core/check.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/world.h"

namespace qm {
namespace {

int Half(int* p) {
  QM_CHECK_OR_RETURN(p != nullptr, -1);
  return *p / 2;
}

TEST(Checks, AFailedCheckLogsFileLineAndConditionAndReturns) {
  LogCapture log;
  int four = 4;
  EXPECT_EQ(Half(&four), 2);
  EXPECT_TRUE(log.entries().empty());
  EXPECT_EQ(Half(nullptr), -1);
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].level, LogLevel::Error);
  EXPECT_NE(log.entries()[0].text.find("check_test.cpp:"), std::string::npos) << log.entries()[0].text;
  EXPECT_NE(log.entries()[0].text.find("check failed: p != nullptr"), std::string::npos) << log.entries()[0].text;
  EXPECT_FALSE(QM_CHECK(1 + 1 == 3));
  EXPECT_TRUE(QM_CHECK(1 + 1 == 2));
}

struct Counter final : Subsystem {
  int n = 0;
};

TEST(Checks, ASecondSubsystemOfATypeIsRefusedAndTheFirstStays) {
  World world;
  LogCapture log;
  Counter* first = world.AddSubsystem(std::make_unique<Counter>());
  first->n = 7;
  Counter* second = world.AddSubsystem(std::make_unique<Counter>());
  EXPECT_EQ(second, first);
  EXPECT_EQ(world.GetSubsystem<Counter>()->n, 7);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "already installed"));
}

TEST(ChecksDeathTest, TheCurrentWorldWithNoWorldAliveStopsWithItsReason) {
  ASSERT_EQ(World::CurrentOrNull(), nullptr);
  EXPECT_DEATH(World::Current(), "World::Current\\(\\) with no World alive");
}

#ifndef NDEBUG
TEST(ChecksDeathTest, DebugBuildsStopAtADestroyedReferenceDereferenced) {
  World world;
  GameObject* go = GameObject::Create("gone");
  Ref<GameObject> ref = go;
  world.DestroyImmediate(go);
  EXPECT_DEATH(static_cast<void>(ref->name()), "dereferenced a null or destroyed Ref");
}
#endif

}  // namespace
}  // namespace qm

namespace qm {
namespace {

class Unlisted final : public Component {
  QM_COMPONENT(Unlisted)

 public:
  template <class V>
  void Reflect(V&) {}
};
QM_REGISTER_COMPONENT(Unlisted);

// Linking a type registers nothing: only its module's registration function does, in the game
// and in the tests alike.
TEST(Registration, ATypeIsKnownOnlyOnceItsModuleListsIt) {
  EXPECT_EQ(TypeRegistry::Find("Unlisted"), nullptr);
  QmRegisterComponent_Unlisted();  // what its module's registration function calls
  EXPECT_EQ(TypeRegistry::Find("Unlisted"), &Unlisted::StaticType());
  QmRegisterComponent_Unlisted();  // a second listing is harmless
  EXPECT_EQ(TypeRegistry::Find("Unlisted"), &Unlisted::StaticType());
}

}  // namespace
}  // namespace qm
