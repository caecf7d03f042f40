// Counted obstacles with their cooldown and the fourth-hit loss, the parked car's alarm,
// decorative obstacles that clean themselves up, death zones and the car flip.

#include <gtest/gtest.h>

#include "game/keys.h"
#include "level/hazards.h"
#include "level_fixture.h"
#include "ui/level_result.h"

namespace Quillmoor::testing {
namespace {

using Game::CarFlip;
using Game::CollidableObject;
using Game::DeathZoneCollision;
using Game::DeathZoneFailure;
using Game::FailedLevelStatsPopUp;
using Game::GameplayEvents;

// These cases play the obstacle, death zone and car flip rules against a referee built in code.
// Most hits are made by calling a component's collision or trigger handler directly; frames are
// then run so that cooldowns, alarms, sounds and the failed panel can move on. The results are
// read from the referee, the panel's texts and the store, which keeps the totals after a loss has
// destroyed the referee. The gameplay events are static and shared by all cases, so they are reset
// before and after each one.
class HazardTest : public LevelWorld {
 protected:
  void SetUp() override {
    GameplayEvents::Reset();
    MakeLevel();
    // The failed panel's statistics, as the kit's panel carries them.
    stats = pm->FailedMenu->AddComponent<FailedLevelStatsPopUp>();
    // The texts are attached before the first frame, so the statistics component has them by the
    // time anything in the level starts.
    stats->_touchText = TextObject("FailedTouches", "0");
    stats->_reasonText = TextObject("FailedReason");
    stats->_timeText = TextObject("FailedTime");
    Frame();
  }
  void TearDown() override { GameplayEvents::Reset(); }

  // The type parameter lets a case ask for a derived obstacle such as the parked car. Each call
  // moves 3 units further along x, so the first stands at x = 3 and the second at x = 6.
  template <class T = CollisionItem>
  T* Obstacle(const char* name = "Cone") {
    auto* item = qm::GameObject::Create(name)->AddComponent<T>();
    // Apart from the car and each other: only the hits the test makes count.
    item->transform()->SetPosition({3.0f * static_cast<float>(++obstacles), 0, 20});
    item->gameObject()->template AddComponent<qm::BoxCollider>();
    return item;
  }
  // Only the collision's gameObject is filled in, and with no second argument it is the player's
  // car. No contact takes place in the physics.
  void Hit(CollisionItem* item, qm::GameObject* by = nullptr) {
    qm::Collision c;
    c.gameObject = by ? by : car;
    item->OnCollisionEnter(c);
  }

  FailedLevelStatsPopUp* stats = nullptr;
  int obstacles = 0;
};

TEST_F(HazardTest, OneObstacleCountsAtMostOneHitPerThreeSeconds) {
  CollisionItem* cone = Obstacle();
  Frame();  // finds the referee
  ASSERT_EQ(cone->triggerManager.get(), pm);
  Hit(cone);
  Run(1.0);
  Hit(cone);  // cooling down: ignored, not queued
  EXPECT_EQ(pm->CollisionCount, 1);
  Run(2.5);   // 3.5 s after the first
  Hit(cone);
  EXPECT_EQ(pm->CollisionCount, 2);
  EXPECT_EQ(pm->CollistionCountText->text, "2");
  EXPECT_EQ(store.GetInt("TotalCollisions"), 2);
  Hit(cone, qm::GameObject::Create("Stranger"));
  EXPECT_EQ(pm->CollisionCount, 2) << "only the player's car counts";
}

TEST_F(HazardTest, DifferentObstaclesCountIndependently) {
  CollisionItem* items[] = {Obstacle(), Obstacle(), Obstacle()};
  Frame();
  // The three hits fall within half a second, far inside the three seconds of one obstacle's
  // cooldown, so all of them count only if each obstacle keeps its own.
  for (CollisionItem* item : items) {
    Hit(item);
    Run(0.25);
  }
  EXPECT_EQ(pm->CollisionCount, 3);
  EXPECT_FALSE(pm->FailedMenu->activeSelf()) << "three touches still play on";
}

TEST_F(HazardTest, TheFourthHitLosesOnceShowingTheTouchCount) {
  // Four separate obstacles are needed because the hits land with no time between them, and a
  // second hit on the same one would be ignored. The fifth is kept for the touch after the loss.
  CollisionItem* items[] = {Obstacle(), Obstacle(), Obstacle(), Obstacle(), Obstacle()};
  Frame();
  for (int i = 0; i < 4; ++i) Hit(items[i]);
  EXPECT_TRUE(pm->FailedMenu->activeSelf());
  EXPECT_FALSE(controller->activeSelf()) << "controls hidden";
  EXPECT_TRUE(body->isKinematic) << "car frozen";
  EXPECT_EQ(store.GetInt("TotalFailed"), 1);
  // The panel takes its texts and the referee disappears during this frame. From here on pm must
  // not be dereferenced, so the checks use the panel and the store.
  Frame();
  EXPECT_EQ(stats->_touchText->text, "4") << "the panel's copy of the count at the loss";
  EXPECT_EQ(stats->touches(), 4);
  EXPECT_EQ(stats->_reasonText->text, stats->_touchReason);
  EXPECT_EQ(qm::FindObjectOfType<ParkingManager>(), nullptr) << "the referee is gone";

  Hit(items[4]);  // a further touch after the loss
  Frame();
  EXPECT_EQ(store.GetInt("TotalFailed"), 1) << "a lost level is counted once";
  EXPECT_EQ(store.GetInt("TotalCollisions"), 4);
}

TEST_F(HazardTest, HitsAfterAWinDoNotCount) {
  CollisionItem* cone = Obstacle();
  Frame();
  // With every parking flag set the level is won within the two frames below, which the ASSERT
  // confirms before the hit is made.
  SetFlags(true, true, true);
  Frame();
  Frame();
  ASSERT_TRUE(pm->FinisheD);
  Hit(cone);
  EXPECT_EQ(pm->CollisionCount, 0);
  EXPECT_FALSE(store.HasKey("TotalCollisions"));
}

TEST_F(HazardTest, AHitParkedCarFlashesItsLampsUntilItGoes) {
  auto* parked = Obstacle<CollisionItemCar>("ParkedCar");
  qm::Light* lamps[] = {qm::GameObject::Create("LampL")->AddComponent<qm::Light>(),
                        qm::GameObject::Create("LampR")->AddComponent<qm::Light>()};
  // The lamps start dark, so the first toggle has to light them. With a delay of 0.5 s they are on
  // at 0, off at 0.5 and on again at 1.0.
  for (qm::Light* l : lamps) {
    l->SetEnabled(false);
    parked->AlarmLights.push_back(l);
  }
  parked->AlarmDelay = 0.5f;
  Frame();
  Hit(parked);
  EXPECT_TRUE(lamps[0]->enabled() && lamps[1]->enabled()) << "first toggle at once";
  EXPECT_EQ(pm->CollisionCount, 1);
  Run(0.5);
  EXPECT_FALSE(lamps[0]->enabled());
  Run(0.5);
  EXPECT_TRUE(lamps[0]->enabled());
  Run(10.0);  // still flashing long after
  // After so many toggles the case compares two states half a second apart instead of expecting a
  // fixed one.
  const bool before = lamps[0]->enabled();
  Run(0.5);
  EXPECT_NE(lamps[0]->enabled(), before);
}

TEST_F(HazardTest, ADecorativeObjectHitAndLeftBehindIsRemovedOneOnlyPassedStays) {
  // A kinematic car stays where the case puts it and is not pushed by contacts.
  body->isKinematic = true;
  car->transform()->SetPosition({0, 0, 0});
  auto* hitBin = qm::GameObject::Create("HitBin");
  hitBin->transform()->SetPosition({0, 0, 5});
  hitBin->AddComponent<qm::BoxCollider>();
  auto* hitObject = hitBin->AddComponent<CollidableObject>();
  auto* passedBin = qm::GameObject::Create("PassedBin");
  passedBin->transform()->SetPosition({0, 0, -5});
  passedBin->AddComponent<qm::BoxCollider>();
  passedBin->AddComponent<CollidableObject>();
  Frame();
  ASSERT_TRUE(hitObject->_cleanupTrigger);
  EXPECT_EQ(hitObject->_cleanupTrigger->radius(), CollidableObject::kCleanupRadius);
  qm::Collision c;
  c.gameObject = car;
  hitObject->OnCollisionEnter(c);
  EXPECT_TRUE(hitObject->_wasHit);
  // The physics needs some frames with the car inside both spheres before it can report the car
  // leaving them. 0.2 s rounds to 13 frames of 1/64 s.
  Run(0.2);
  car->transform()->SetPosition({0, 0, 60});  // still inside both spheres
  Run(0.2);
  EXPECT_NE(qm::GameObject::Find("HitBin"), nullptr);
  // The car is now 295 from the hit bin and 305 from the passed one, against 55 and 65 before.
  // Both spheres are left alike, so the hit alone decides which bin goes.
  car->transform()->SetPosition({0, 0, 300});  // out of both
  Run(0.2);
  EXPECT_EQ(qm::GameObject::Find("HitBin"), nullptr);
  EXPECT_NE(qm::GameObject::Find("PassedBin"), nullptr);
}

TEST_F(HazardTest, HitSoundsAreUsedInOrderOnceEach) {
  auto* go = qm::GameObject::Create("Box");
  go->transform()->SetPosition({20, 0, 0});  // clear of the car: only the hits below count
  go->AddComponent<qm::BoxCollider>();
  auto* source = go->AddComponent<qm::AudioSource>();
  source->playOnAwake = false;
  auto* box = go->AddComponent<CollidableObject>();
  box->_sounds = {Clip("bang", 0.5f), Clip("thud", 0.5f)};
  Frame();
  qm::Collision c;
  c.gameObject = car;
  box->OnCollisionEnter(c);
  EXPECT_EQ(source->clip.path, "bang");
  EXPECT_TRUE(box->_isPlayingSound);
  box->OnCollisionEnter(c);  // while it plays: no new sound
  // This runs 38 frames, about 0.59 s, just past the end of the 0.5 s clip. The hit made during
  // playback must not use up a clip, or the next one would not be the thud.
  Run(0.6);
  EXPECT_FALSE(box->_isPlayingSound);
  box->OnCollisionEnter(c);
  EXPECT_EQ(source->clip.path, "thud");
  Run(0.6);
  box->OnCollisionEnter(c);
  EXPECT_FALSE(box->_isPlayingSound) << "every clip used: silent";
  // The index stops at the number of clips and does not wrap back to the first.
  EXPECT_EQ(box->_nextSoundIndex, 2);
}

TEST_F(HazardTest, ADeathZoneWithoutSubscriberChangesNothingWithTheRefereeItLosesOnce) {
  auto* reporter = car->AddComponent<DeathZoneCollision>();
  auto* zoneGo = qm::GameObject::Create("Water");
  zoneGo->SetTag("DeathZone");
  auto* zone = zoneGo->AddComponent<qm::BoxCollider>();
  zone->SetTrigger(true);
  auto* plainGo = qm::GameObject::Create("Puddle");
  auto* plain = plainGo->AddComponent<qm::BoxCollider>();
  plain->SetTrigger(true);

  int raised = 0;
  GameplayEvents::OnDeathZoneEnter.Add(this, nullptr, [&] { ++raised; });
  reporter->OnTriggerEnter(plain);
  reporter->OnTriggerEnter(zone);
  EXPECT_EQ(raised, 1) << "only a volume tagged DeathZone";
  // The subscription is removed with the same owner and null pair it was added with.
  GameplayEvents::OnDeathZoneEnter.Remove(this, nullptr);
  reporter->OnTriggerEnter(zone);  // no subscriber
  EXPECT_FALSE(pm->lost());
  EXPECT_FALSE(pm->FailedMenu->activeSelf());

  pm->gameObject()->AddComponent<DeathZoneFailure>();
  // No frame runs after the component is added, so it must already be listening. Four crossings in
  // a row must still count as one lost level.
  for (int i = 0; i < 4; ++i) reporter->OnTriggerEnter(zone);  // one per car collider crossing
  EXPECT_TRUE(pm->lost());
  EXPECT_TRUE(pm->FailedMenu->activeSelf());
  EXPECT_TRUE(body->isKinematic);
  EXPECT_EQ(store.GetInt("TotalFailed"), 1);
  Frame();
  EXPECT_EQ(stats->_reasonText->text, stats->_deathZoneReason);
  EXPECT_NE(stats->_timeText->text, "00:00") << "not lost on time";
}

TEST_F(HazardTest, FlipRightsACarOnItsRoofButNotOneOnItsSide) {
  auto* vehicle = car->AddComponent<VehicleController2017>();
  vehicle->canControll = false;
  auto* flip = qm::GameObject::Create("Flip")->AddComponent<CarFlip>();
  flip->_flipMagnitude = 0.5f;
  Frame();
  const qm::Vector3 where{3, 1, 4};
  // The height of the car's up direction is the cosine of the roll: 0 on either side, 1 upright,
  // -1 at 180 and about -0.87 at 150. Only the two clearly upside down are righted.
  const struct { float roll; bool rights; } cases[] = {{90, false}, {-90, false}, {180, true}, {150, true}, {0, false}};
  for (const auto& c : cases) {
    car->transform()->SetPositionAndRotation(where, qm::Quaternion::Euler(0, 30, c.roll));
    const qm::Quaternion before = car->transform()->rotation();
    flip->Flip();
    const qm::Quaternion after = car->transform()->rotation();
    // A righted car ends at the identity rotation, so its heading of 30 degrees is cleared too.
    // Otherwise the rotation must be unchanged, and the absolute value is taken because a
    // quaternion and its negative are the same rotation.
    if (c.rights)
      EXPECT_NEAR(qm::Quaternion::Dot(after, qm::Quaternion::identity()), 1.0f, 1e-5f) << c.roll;
    else
      EXPECT_NEAR(std::fabs(qm::Quaternion::Dot(after, before)), 1.0f, 1e-5f) << c.roll;
    // Flipping changes the rotation only; the position must match exactly, righted or not.
    EXPECT_EQ(car->transform()->position(), where);
  }
}

}  // namespace
}  // namespace Quillmoor::testing
