// City coins kept across loads, the coin counter, and the simple pick-ups.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/keys.h"
#include "level/coins.h"
#include "platform/anim/animation.h"
#include "level_fixture.h"

namespace Quillmoor::testing {

namespace {

// The coin icon with its legacy animation, as the city's HUD carries it.
qm::GameObject* MakeCoinIcon() {
  qm::GameObject* icon = qm::GameObject::Create("CoinIconAnim");
  auto* anim = icon->AddComponent<qm::Animation>();
  // With automatic play off, the icon can be playing only because a collected coin started it.
  anim->playAutomatically = false;
  auto clip = std::make_shared<qm::AnimationClip>();
  // This name must match the one IconPlaying asks for, or the check would report a stopped icon
  // whatever the coin did.
  clip->name = "CoinAnimation";
  clip->length = 0.5f;
  anim->clip = qm::Asset<qm::AnimationClip>(clip, "CoinAnimation");
  return icon;
}

bool IconPlaying(const qm::GameObject* icon) { return icon->GetComponent<qm::Animation>()->IsPlaying("CoinAnimation"); }

// Coins are mostly collected by passing the car's collider to OnTriggerEnter, without waiting for
// physics. The store outlives the coin objects within a test, so creating a coin with an already
// collected number plays the part of loading the city again.
class CoinTest : public LevelWorld {
 protected:
  void SetUp() override {
    MakeLevel();
    carCollider = car->GetComponent<qm::BoxCollider>();
    icon = MakeCoinIcon();
    Frame();
  }

  // The default place is 50 away from the car at the origin, so physics does not collect a coin
  // before the test does.
  DestroyCoin* Coin(int index, qm::Vector3 at = {0, 0, 50}) {
    qm::GameObject* go = qm::GameObject::Create("Coin" + std::to_string(index));
    go->transform()->SetPosition(at);
    auto* trigger = go->AddComponent<qm::SphereCollider>();
    trigger->SetTrigger(true);
    auto* coin = go->AddComponent<DestroyCoin>();
    // Set after the component is added but before its first frame, which is when the coin looks up
    // whether its number was already collected. Callers therefore run a frame before driving
    // through it.
    coin->MoneyIndex = index;
    return coin;
  }
  // The car's colliders entering (several, as a real car's do in one step).
  void Drive(qm::Behaviour* through, int colliders = 1) {
    // Repeated calls on the same object are fine within a frame, because a collected coin is
    // removed only when the frame ends.
    for (int i = 0; i < colliders; ++i) through->OnTriggerEnter(carCollider);
  }

  qm::BoxCollider* carCollider = nullptr;
  qm::GameObject* icon = nullptr;
};

TEST_F(CoinTest, CollectedCoinIsStoredCountedOnceAndGoneOnTheNextLoad) {
  // The reference turns false once the object is destroyed, which lets the test ask about a coin
  // that is gone; a plain pointer could not be asked.
  qm::Ref<DestroyCoin> coin = Coin(12);
  Frame();
  ASSERT_TRUE(coin);
  // Nothing in the test assigned the icon: the coin found it by itself, which is why SetUp creates
  // the icon before any coin.
  EXPECT_EQ(coin->CoinAnim.get(), icon);
  Drive(coin.get(), 3);
  EXPECT_EQ(store.GetInt("Num12"), 1);
  EXPECT_EQ(store.GetInt("AllCoinCount"), 1) << "three colliders of one car, one coin";
  EXPECT_EQ(coin->CoinStatus, 1);
  EXPECT_TRUE(IconPlaying(icon));
  Frame();
  EXPECT_FALSE(coin) << "removed at the end of the frame";

  // The next load: the coin of the same number removes itself, another stays.
  qm::Ref<DestroyCoin> again = Coin(12);
  qm::Ref<DestroyCoin> other = Coin(13);
  Frame();
  Frame();
  EXPECT_FALSE(again);
  EXPECT_TRUE(other);
}

TEST_F(CoinTest, TwoCoinsSharingANumberEachCountButBothGoOnTheNextLoad) {
  DestroyCoin* a = Coin(4);
  DestroyCoin* b = Coin(4, {10, 0, 50});
  Frame();
  Drive(a);
  // The first coin has already stored number 4, yet this one still counts, because it checked the
  // number on its first frame, before either was collected.
  Drive(b);
  EXPECT_EQ(store.GetInt("AllCoinCount"), 2);
  Frame();
  qm::Ref<DestroyCoin> reloaded = Coin(4);
  Frame();
  Frame();
  EXPECT_FALSE(reloaded);
}

TEST_F(CoinTest, ACoinPaysItsValueOnceForItsNumberAndTheWalletSaturates) {
  struct Case {
    int balance;
    int expected;
  };
  // The first case is plain addition, 0 + 5. In the second, 2147483645 + 5 would pass the largest
  // int by 3, so the balance must stop at 2147483647 instead of wrapping to a negative one.
  for (const Case c : {Case{0, 5}, Case{2147483645, 2147483647}}) {
    SCOPED_TRACE(c.balance);
    store.SetInt("Coins", c.balance);
    // The previous pass stored this number as collected; left in place, it would make the new
    // coins remove themselves and pay nothing.
    store.DeleteKey("Num7");
    DestroyCoin* a = Coin(7);
    DestroyCoin* b = Coin(7, {10, 0, 50});  // a second coin of the same number
    a->_coinValue = b->_coinValue = 5;
    Frame();
    Drive(a, 3);
    EXPECT_EQ(store.GetInt("Coins"), c.expected);
    Drive(b);
    // The first case is the telling one: paying twice would give 10 instead of 5, while a full
    // wallet looks the same either way.
    EXPECT_EQ(store.GetInt("Coins"), c.expected) << "the number was paid for already";
    // Lets the collected coins disappear before the next pass creates two more with the same
    // number.
    Frame();
  }
}

TEST_F(CoinTest, OnlyThePlayersCarCollects) {
  DestroyCoin* coin = Coin(1);
  Frame();
  qm::GameObject* stranger = qm::GameObject::Create("Traffic");
  coin->OnTriggerEnter(stranger->AddComponent<qm::BoxCollider>());
  // Asks whether the key exists, which is stricter than reading 0: a counter written as 0 would
  // also fail here.
  EXPECT_FALSE(store.HasKey("Num1"));
  EXPECT_FALSE(store.HasKey("AllCoinCount"));
}

TEST_F(CoinTest, CarDrivingThroughTheTriggerCollects) {
  qm::Ref<DestroyCoin> coin = Coin(7, {0, 0, 0});  // where the car stands
  // Here physics itself has to notice the overlap and report it, so the test runs for a while
  // instead of calling the trigger.
  Run(0.25);
  EXPECT_FALSE(coin);
  EXPECT_EQ(store.GetInt("Num7"), 1);
  EXPECT_EQ(store.GetInt("AllCoinCount"), 1);
}

TEST_F(CoinTest, CoinTurnsAFixedStepPerFrame) {
  DestroyCoin* coin = Coin(2);
  for (int i = 0; i < 30; ++i) Frame();  // the first frame starts it and turns once too
  // 30 frames at 5 degrees each make 150, the starting frame included. The step does not depend on
  // time, unlike the spin of the level point below.
  EXPECT_NEAR(coin->transform()->eulerAngles().y, 150.0f, 1e-2f);
}

TEST_F(CoinTest, CounterShowsCollectedOfTotalAndWaitsForTheFirstCoin) {
  qm::Text* label = TextObject("CoinCounter");
  auto* counter = qm::GameObject::Create("Counter")->AddComponent<CounterCityCoin>();
  counter->ScoreCoinCityText = label;
  Frame();
  EXPECT_EQ(label->text, "0/50");
  // A marker text: if the counter wrote its label again, even with the same 0/50, this would be
  // lost.
  label->text = "untouched";
  Frame();
  EXPECT_EQ(label->text, "untouched") << "no key yet: not rewritten";

  struct Case { int stored; const char* shown; };
  // The collected number is shown as stored, with no cap at the total, so 53 reads 53/50.
  for (const Case& c : {Case{7, "7/50"}, Case{50, "50/50"}, Case{53, "53/50"}}) {
    store.SetInt("AllCoinCount", c.stored);
    Frame();
    EXPECT_EQ(label->text, c.shown);
    EXPECT_EQ(CounterCityCoin::CollectedCount(), c.stored);
  }
}

class PickUpTest : public CoinTest {
 protected:
  qm::GameObject* EffectTemplate() {
    qm::GameObject* spark = qm::GameObject::Create("Spark");
    // Parked far below the scene, so a copy that kept the template's position would fail the
    // position check.
    spark->transform()->SetPosition({0, -100, 0});
    return spark;
  }
  int Clones() {
    int n = 0;
    // Copies are recognised by the suffix that instantiating adds to the name, so the template is
    // not counted. Only objects without a parent are looked at, and those already marked for
    // removal are left out.
    for (qm::GameObject* root : world.RootObjects(world.activeScene()))
      if (root->name() == "Spark(Clone)" && !root->destroyPending()) ++n;
    return n;
  }
};

TEST_F(PickUpTest, CollectibleLeavesItsEffectAndGoes) {
  qm::GameObject* go = qm::GameObject::Create("Marker");
  go->transform()->SetPosition({3, 1, 2});
  // The marker is turned by 40 degrees so that the copy's expected 0 shows the rotation is not
  // carried over.
  go->transform()->SetEulerAngles({0, 40, 0});
  auto* pick = go->AddComponent<SimpleCollectibleScript>();
  pick->collectEffect = EffectTemplate();
  pick->collectSound = Clip("coin", 0.2f);
  qm::Ref<qm::GameObject> marker = go;
  Frame();
  // Two contacts in one frame must leave a single effect and a single log entry.
  Drive(pick, 2);
  EXPECT_EQ(Clones(), 1);
  EXPECT_EQ(log.Count("Do NoType Command"), 1);
  qm::GameObject* clone = nullptr;
  for (qm::GameObject* root : world.RootObjects(world.activeScene()))
    if (root->name() == "Spark(Clone)") clone = root;
  ASSERT_NE(clone, nullptr);
  EXPECT_NEAR((clone->transform()->position() - qm::Vector3{3, 1, 2}).magnitude(), 0.0f, 1e-5f);
  EXPECT_NEAR(clone->transform()->eulerAngles().y, 0.0f, 1e-3f) << "no rotation";
  Frame();
  EXPECT_FALSE(marker);
}

TEST_F(PickUpTest, LevelPointStaysAndCanBeCollectedAgain) {
  auto* point = qm::GameObject::Create("Point")->AddComponent<LvlsPoint>();
  point->collectEffect = EffectTemplate();
  point->rotationSpeed = 64.0f;
  qm::Ref<qm::GameObject> go = point->gameObject();
  Frame();
  Drive(point);
  Frame();
  Drive(point);
  Frame();
  EXPECT_TRUE(go);
  // Two passes, two effects: unlike the collectible above, this point is not used up by the first
  // contact.
  EXPECT_EQ(Clones(), 2);
  EXPECT_NEAR(point->transform()->eulerAngles().y, 64.0f * 3 * static_cast<float>(kFrame), 1e-3f)
      << "spins by scaled time, three frames";
}

TEST_F(PickUpTest, TimedDestroyerWaitsItsDelay) {
  // The test sets no delay, so the two runs place the default one between 2.9 and 3.1 seconds.
  auto* d = qm::GameObject::Create("Burst")->AddComponent<TimedObjectDetroyer>();
  qm::Ref<qm::GameObject> go = d->gameObject();
  Run(2.9);
  EXPECT_TRUE(go);
  Run(0.2);
  EXPECT_FALSE(go);
}

}  // namespace
}  // namespace Quillmoor::testing
