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

class OnlyStatic final : public Component {
  QM_COMPONENT(OnlyStatic)

 public:
  template <class V>
  void Reflect(V&) {}
};
QM_REGISTER_COMPONENT(OnlyStatic);

TEST(Registration, ATypeNoModuleListsIsReportedUntilItsModuleListsIt) {
  auto unlisted = [] {
    for (const TypeInfo* t : TypeRegistry::Unlisted())
      if (t->name == "OnlyStatic") return true;
    return false;
  };
  ASSERT_NE(TypeRegistry::Find("OnlyStatic"), nullptr) << "the static registrar still registers it";
  EXPECT_TRUE(unlisted());
  QmRegisterComponent_OnlyStatic();  // what its module's registration function calls
  EXPECT_FALSE(unlisted());
  EXPECT_EQ(TypeRegistry::Find("OnlyStatic"), &OnlyStatic::StaticType());
}

}  // namespace
}  // namespace qm
