/*
 * Drives a SceneLoader in a bare world and reads back what it writes to an in-memory store: the
 * chosen mode, the level and the first-online flag. Most cases depend on the component having
 * started, which takes one world step after it is added. Requests also reach it through the static
 * SceneEvents, so the fixture resets those and the transition's statics to keep one test's
 * subscribers out of the next.
 */
#include <gtest/gtest.h>

#include "game/scene_events.h"
#include "app/scene_id.h"
#include "app/scene_loader.h"
#include "app/scene_transition.h"
#include "platform/store/store.h"

namespace Quillmoor::Scenes {
namespace {

class SceneLoaderTest : public ::testing::Test {
 protected:
  SceneLoaderTest() {
    qm::Prefs::Install(&store);
    SceneEvents::Reset();
    SceneTransition::ResetStatics();
  }
  ~SceneLoaderTest() override {
    SceneEvents::Reset();
    qm::Prefs::Install(nullptr);
  }
  SceneLoader* MakeLoader() {
    auto* l = qm::GameObject::Create("loader")->AddComponent<SceneLoader>();
    world.Step(0.02);  // starts
    return l;
  }
  qm::MemoryStore store;
  qm::World world;
};

TEST_F(SceneLoaderTest, ModeOperationsStoreTheModeAndLevel) {
  SceneLoader* l = MakeLoader();
  l->ActivateLevel(1);
  // Levels are asked for counting from 1 and stored counting from 0: 1 becomes 0 here, and 4
  // becomes 3 below.
  EXPECT_EQ(store.GetInt("LevelID", -1), 0);
  EXPECT_EQ(store.GetString("CurrentScene"), "Levels");
  l->ActivateTraffic();
  EXPECT_EQ(store.GetString("CurrentScene"), "City");
  l->ActivateNightTraffic();
  EXPECT_EQ(store.GetString("CurrentScene"), "Night");
  SceneEvents::SendActivateLevels(4);  // the levels window's buttons reach the loader
  EXPECT_EQ(store.GetInt("LevelID", -1), 3);
}

TEST_F(SceneLoaderTest, FirstOnlineLoadHappensOncePerInstallationAndNotBeforeStart) {
  auto* early = qm::GameObject::Create("early")->AddComponent<SceneLoader>();
  early->FirstOnlineLoad();  // not started yet
  EXPECT_FALSE(store.HasKey("CurrentScene"));
  world.Step(0.02);
  early->FirstOnlineLoad();
  EXPECT_EQ(store.GetString("CurrentScene"), "Online");
  qm::Destroy(early->gameObject());
  world.Step(0.02);
  EXPECT_EQ(store.GetInt("FirstOnline"), 1);

  // A different mode is put in as a marker, so a second first-online load would show by
  // overwriting it with "Online".
  store.SetString("CurrentScene", "Levels");
  SceneLoader* next = MakeLoader();  // a later visit reads the flag
  next->FirstOnlineLoad();
  EXPECT_EQ(store.GetString("CurrentScene"), "Levels");
}

// A loader that never started has not read the flag, so its destruction must not write an unread
// default over the stored 1.
TEST_F(SceneLoaderTest, ALoaderDestroyedBeforeItStartedKeepsTheStoredFlag) {
  store.SetInt("FirstOnline", 1);
  auto* l = qm::GameObject::Create("l")->AddComponent<SceneLoader>();
  qm::Destroy(l->gameObject());
  world.Step(0.02);
  EXPECT_EQ(store.GetInt("FirstOnline"), 1);
}

TEST_F(SceneLoaderTest, UnsubscribesWhenDestroyed) {
  SceneLoader* l = MakeLoader();
  // The count of one shows that starting did subscribe; without it the checks after destruction
  // would prove nothing.
  EXPECT_EQ(SceneEvents::OnLoadGarage.SubscriberCount(), 1u);
  qm::Destroy(l->gameObject());
  world.Step(0.02);
  EXPECT_FALSE(SceneEvents::OnLoadGarage.HasSubscribers());
  EXPECT_FALSE(SceneEvents::OnActivateLevels.HasSubscribers());
  SceneEvents::SendLoadGarage();  // nobody listens: nothing happens
}

TEST(SceneIdTest, NamesAreTheSceneAndModeTexts) {
  EXPECT_STREQ(SceneIdName(SceneId::City), "City");
  EXPECT_STREQ(SceneIdName(SceneId::Garage), "Garage");
  EXPECT_EQ(ParseSceneId("Night"), SceneId::Night);
  EXPECT_EQ(ParseSceneId("night"), std::nullopt);
  EXPECT_EQ(static_cast<int>(SceneId::Levels), 1);
}

}  // namespace
}  // namespace Quillmoor::Scenes
