// The coin, checkpoint, trailer and statistics prefabs load and come out wired: fifty coins
// numbered 0..49 with the counter, a chain whose gates all point at it, the statistics panel
// showing the stored counters.

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "content_world.h"
#include "level/checkpoints.h"
#include "level/coins.h"
#include "level/displays.h"
#include "level/trailer_connection.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/scene/resources.h"
#include "platform/store/store.h"
#include "vehicle/trailer.h"

namespace Quillmoor::testing {
namespace {

// Each case places one or more prefabs from the real content, steps the world so that their
// components can start, and then reads the components' public fields. Saved progress is written to
// the in-memory store before the prefab is placed, so the components find it when they start.
// Contact with a coin is made by calling its trigger handler directly, while effects that take
// time are followed by stepping the world in 0.02 s frames.
class ExtrasContent : public ContentWorld {};

TEST_F(ExtrasContent, CityCoinsAreFiftyDistinctNumbersWithTheirCounter) {
  // Coin 3 is marked as already taken and the total is set to match: the marked coin must go,
  // leaving 50 - 1 = 49, and the counter must read 1/50.
  store.SetInt("Num3", 1);
  store.SetInt("AllCoinCount", 1);
  qm::GameObject* root = Place("Prefabs/Coins/CityCoins");
  ASSERT_NE(root, nullptr);
  std::set<int> numbers;
  // Read before the first step, while the taken coin is still there. The set drops duplicates, so
  // fifty entries with lowest 0 and highest 49 leave no gap in the numbering.
  for (DestroyCoin* c : root->GetComponentsInChildren<DestroyCoin>()) numbers.insert(c->MoneyIndex);
  EXPECT_EQ(numbers.size(), 50u);
  EXPECT_EQ(*numbers.begin(), 0);
  EXPECT_EQ(*numbers.rbegin(), 49);
  world.Step(0.02);
  world.Step(0.02);
  EXPECT_EQ(root->GetComponentsInChildren<DestroyCoin>().size(), 49u) << "coin 3 was collected before";
  auto* counter = root->GetComponentInChildren<CounterCityCoin>();
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->ScoreCoinCityText->text, "1/50");
  DestroyCoin* any = root->GetComponentInChildren<DestroyCoin>();
  ASSERT_TRUE(any->CoinAnim) << "the icon is found by name";
}

// The level kit's pond: its water surface scrolls the material's wave offset with game time.
TEST_F(ExtrasContent, ThePondsWaterScrollsItsWaves) {
  qm::GameObject* pond = Place("Prefabs/Level/DeathZone");
  ASSERT_NE(pond, nullptr);
  auto* surface = pond->GetComponentInChildren<qm::MeshRenderer>();
  ASSERT_NE(surface, nullptr);
  qm::Material* water = surface->sharedMaterial().get();
  ASSERT_NE(water, nullptr);
  world.Step(0.02);
  const qm::Vector4 first = water->GetVector("_WaveOffset");
  // Fifty frames of 0.02 s let one second of game time pass between the two readings.
  for (int i = 0; i < 50; ++i) world.Step(0.02);
  const qm::Vector4 later = water->GetVector("_WaveOffset");
  EXPECT_NE(later.x, first.x) << "the waves move";
  // The offset has to wrap: however long the pond runs, each component stays at or above 0 and
  // below 1.
  for (float c : {later.x, later.y, later.z, later.w}) {
    EXPECT_GE(c, 0.0f);
    EXPECT_LT(c, 1.0f);
  }
}

TEST_F(ExtrasContent, TakingACoinPaysChimesAndSparklesWhereItWas) {
  qm::GameObject* coin = Place("Prefabs/Coins/Coin");
  ASSERT_NE(coin, nullptr);
  coin->transform()->SetPosition({4, 1, 9});
  qm::GameObject* car = qm::GameObject::Create("Car");
  car->SetTag("Player");
  auto* carCollider = car->AddComponent<qm::BoxCollider>();
  world.Step(0.02);
  // Calling the handler with the tagged car's collider stands in for driving into the coin, so the
  // result does not depend on the physics step.
  coin->GetComponent<DestroyCoin>()->OnTriggerEnter(carCollider);
  EXPECT_GT(store.GetInt("Coins"), 0) << "the city's coin pays into the wallet";
  // Finds the effect among the scene's root objects by the start of its name. One already marked
  // for destruction is passed over, so the same lookup serves both to find the effect and to show
  // that it has gone.
  const auto Sparkle = [&]() -> qm::GameObject* {
    for (qm::GameObject* root : world.RootObjects(world.activeScene()))
      if (root->name().rfind("CoinSparkle", 0) == 0 && !root->destroyPending()) return root;
    return nullptr;
  };
  qm::GameObject* sparkle = Sparkle();
  ASSERT_NE(sparkle, nullptr);
  EXPECT_LT((sparkle->transform()->position() - qm::Vector3{4, 1, 9}).magnitude(), 1e-4f);
  bool chiming = false;
  // The sound may come from any source in the world, so all of them are searched for one that is
  // playing a clip from the collect sounds.
  for (qm::AudioSource* s : qm::FindObjectsOfType<qm::AudioSource>())
    chiming = chiming || (s->isPlaying() && s->clip && s->clip.path.find("Coins/Sounds/Collect") != std::string::npos);
  EXPECT_TRUE(chiming);

  // Ten frames are 0.2 s, early enough that the effect still exists. The forty below bring the
  // total to 1 s, by which time it must be gone, so its pointer is not used after them.
  for (int i = 0; i < 10; ++i) world.Step(0.02);
  qm::GameObject* spark = sparkle->transform()->Find("Spark0")->gameObject();
  EXPECT_GT(spark->transform()->localPosition().magnitude(), 0.3f) << "the sparks fly out";
  for (int i = 0; i < 40; ++i) world.Step(0.02);
  EXPECT_EQ(Sparkle(), nullptr) << "the effect removes itself";
}

TEST_F(ExtrasContent, CheckpointChainShowsOnlyItsFirstGate) {
  qm::GameObject* root = Place("Prefabs/Checkpoints/CheckpointChain");
  ASSERT_NE(root, nullptr);
  auto* chain = root->GetComponent<CheckpointManager>();
  ASSERT_EQ(chain->checkpoints.size(), 5u);
  world.Step(0.02);
  // Gate 0 alone is active after the first frame. Each gate's link must be this very chain
  // instance, since a link to the prefab's own copy would also be non-null.
  for (std::size_t i = 0; i < chain->checkpoints.size(); ++i) {
    EXPECT_EQ(chain->checkpoints[i]->activeSelf(), i == 0);
    EXPECT_EQ(chain->checkpoints[i]->GetComponent<Checkpoint>()->man.get(), chain);
  }
}

TEST_F(ExtrasContent, StatisticsPanelShowsTheCounters) {
  // TotalFailed is left out of the store on purpose: the panel must show 0 for a counter that was
  // never written.
  store.SetInt("TotalPassed", 5);
  store.SetInt("Coins", 320);
  store.SetInt("LevelXP", 140);
  qm::GameObject* panel = Place("Prefabs/Menu/StatisticsPanel");
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->activeSelf()) << "hidden until its button shows it";
  panel->SetActive(true);
  world.Step(0.02);
  auto* stats = panel->GetComponent<Statistics>();
  EXPECT_EQ(stats->TotalPassed->text, "5");
  EXPECT_EQ(stats->TotalFailed->text, "0");
  EXPECT_EQ(stats->TotalScores->text, "320 coins");
  EXPECT_EQ(stats->levelXpTXT->text, "140");
}

TEST_F(ExtrasContent, TrailerAndHitchAreWired) {
  qm::GameObject* trailer = Place("Prefabs/Trailer/Trailer");
  ASSERT_NE(trailer, nullptr);
  auto* t = trailer->GetComponent<Trailer>();
  ASSERT_EQ(t->Wheel_Colliders.size(), 2u);
  EXPECT_TRUE(t->Wheel_Colliders[0] && t->Wheel_Transforms[1]);
  EXPECT_NE(trailer->GetComponent<qm::ConfigurableJoint>(), nullptr);
  qm::GameObject* hitch = Place("Prefabs/Trailer/Hitch");
  ASSERT_NE(hitch, nullptr);
  // The hitch comes from a separate prefab, so its link to this trailer instance is read only
  // after a frame has run.
  world.Step(0.02);
  auto* h = hitch->GetComponent<TrailerConnection>();
  EXPECT_EQ(h->cJoint.get(), trailer);
  EXPECT_EQ(h->brakeLights.size(), 2u);
  EXPECT_EQ(h->reverseLights.size(), 2u);
  EXPECT_EQ(h->flashLights.size(), 2u);
}

}  // namespace
}  // namespace Quillmoor::testing
