// Collision and trigger callbacks: folding into one enter per pair, stay, exit, relative
// velocity, and exits for colliders switched off or destroyed inside a volume.

#include <cmath>

#include "physics_fixture.h"

namespace qm::testing {
namespace {

TEST_F(PhysicsTest, CollisionEnterComesOncePerPairWithImpactVelocity) {
  Ground();
  GameObject* box = DynamicBox("Box", {0, 2.5f, 0}, {1, 1, 1});
  auto* log = box->AddComponent<ContactLog>();
  Seconds(3.0f);
  EXPECT_EQ(log->Count("CollisionEnter:Ground"), 1);
  EXPECT_GT(log->Count("CollisionStay:Ground"), 50);
  EXPECT_EQ(log->Count("CollisionExit:Ground"), 0);
  ASSERT_EQ(log->collisions.size(), 1u);
  const Collision& c = log->collisions[0];
  // Dropped from 2 m: about sqrt(2 g h) = 6.3 m/s, the ground moving up relative to the box.
  EXPECT_NEAR(c.relativeVelocity.y, std::sqrt(2 * 9.81f * 2.0f), 0.5f);
  EXPECT_EQ(c.rigidbody, nullptr);
  EXPECT_EQ(c.collider, GameObject::Find("Ground")->GetComponent<Collider>());
  ASSERT_FALSE(c.contacts.empty());
  EXPECT_NEAR(c.contacts[0].normal.y, 1.0f, 1e-3f) << "from the ground towards the box";

  // Lifted away: one exit.
  box->GetComponent<Rigidbody>()->isKinematic = true;
  box->transform()->SetPosition({0, 5, 0});
  Steps(3);
  EXPECT_EQ(log->Count("CollisionExit:Ground"), 1);
}

TEST_F(PhysicsTest, BothBodiesHearOfTheirCollision) {
  GameObject* a = DynamicSphere("A", {0, 5, 0}, 0.5f);
  GameObject* b = DynamicSphere("B", {3, 5, 0}, 0.5f);
  for (GameObject* g : {a, b}) g->GetComponent<Rigidbody>()->useGravity = false;
  auto* la = a->AddComponent<ContactLog>();
  auto* lb = b->AddComponent<ContactLog>();
  a->GetComponent<Rigidbody>()->SetVelocity({4, 0, 0});
  Seconds(1.0f);
  EXPECT_EQ(la->Count("CollisionEnter:B"), 1);
  EXPECT_EQ(lb->Count("CollisionEnter:A"), 1);
  ASSERT_EQ(lb->collisions.size(), 1u);
  EXPECT_EQ(lb->collisions[0].rigidbody, a->GetComponent<Rigidbody>());
  EXPECT_NEAR(lb->collisions[0].relativeVelocity.x, 4.0f, 0.1f);
  EXPECT_NEAR(la->collisions[0].relativeVelocity.x, -4.0f, 0.1f);
}

TEST_F(PhysicsTest, TriggerReportsEnterStayExitToBothSides) {
  GameObject* zone = StaticBox("Zone", {0, 5, 0}, {4, 2, 4}, true);
  auto* zoneLog = zone->AddComponent<ContactLog>();
  GameObject* ball = DynamicSphere("Ball", {0, 8, 0}, 0.3f);
  auto* ballLog = ball->AddComponent<ContactLog>();
  Seconds(3.0f);  // falls through the volume: a trigger does not hold it
  EXPECT_LT(ball->transform()->position().y, 0.0f);
  for (auto* log : {zoneLog, ballLog}) {
    std::string other = log == zoneLog ? "Ball" : "Zone";
    EXPECT_EQ(log->Count("TriggerEnter:" + other), 1);
    EXPECT_GT(log->Count("TriggerStay:" + other), 2);
    EXPECT_EQ(log->Count("TriggerExit:" + other), 1);
    EXPECT_EQ(log->Count("CollisionEnter:" + other), 0);
  }
  // Order: enter before the stays, exit last.
  EXPECT_EQ(zoneLog->events.front(), "TriggerEnter:Ball");
  EXPECT_EQ(zoneLog->events.back(), "TriggerExit:Ball");
}

TEST_F(PhysicsTest, StaticCollidersInsideATriggerAreNotReported) {
  GameObject* zone = StaticBox("Zone", {0, 0, 0}, {4, 2, 4}, true);
  auto* log = zone->AddComponent<ContactLog>();
  StaticBox("Post", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
  Seconds(0.5f);
  EXPECT_TRUE(log->events.empty()) << "one side of a pair must have a rigid body";
}

TEST_F(PhysicsTest, LeavingAVolumeBySwitchOffOrDestroyIsAnExit) {
  enum class How { Deactivate, DisableCollider, Destroy };
  for (How how : {How::Deactivate, How::DisableCollider, How::Destroy}) {
    SCOPED_TRACE(static_cast<int>(how));
    Ground();
    GameObject* zone = StaticBox("Zone", {0, 1, 0}, {4, 2, 4}, true);
    auto* zoneLog = zone->AddComponent<ContactLog>();
    GameObject* box = DynamicBox("Box", {0, 0.5f, 0}, {1, 1, 1});
    Seconds(0.5f);
    ASSERT_EQ(zoneLog->Count("TriggerEnter:Box"), 1);
    if (how == How::Deactivate) box->SetActive(false);
    if (how == How::DisableCollider) box->GetComponent<Collider>()->SetEnabled(false);
    if (how == How::Destroy) Destroy(box);
    Seconds(0.5f);
    EXPECT_EQ(zoneLog->Count("TriggerExit:Box"), 1);
    int staysBefore = zoneLog->Count("TriggerStay:Box");
    Seconds(0.2f);
    EXPECT_EQ(zoneLog->Count("TriggerStay:Box"), staysBefore) << "nothing after the exit";
    for (GameObject* g : world_->AllObjects()) world_->DestroyImmediate(g);
    Steps(1);
  }
}

TEST_F(PhysicsTest, TriggerOnAKinematicBodyEntersAStaticVolume) {
  // The car's end volumes are triggers on its body; the bay corners are static triggers.
  GameObject* bay = StaticBox("Bay", {0, 0.5f, 10}, {2, 1, 2}, true);
  auto* bayLog = bay->AddComponent<ContactLog>();
  GameObject* car = GameObject::Create("Car");
  car->transform()->SetPosition({0, 0.5f, 0});
  auto* rb = car->AddComponent<Rigidbody>();
  rb->isKinematic = true;
  car->AddComponent<BoxCollider>()->SetSize({1.5f, 1, 4});
  GameObject* front = GameObject::Create("FrontEnd", car->transform());
  front->SetTag("Front");
  front->transform()->SetLocalPosition({0, 0, 2});
  auto* frontBox = front->AddComponent<BoxCollider>();
  frontBox->SetTrigger(true);
  frontBox->SetSize({1, 1, 0.2f});
  for (int i = 0; i < 40; ++i) {
    rb->MovePosition({0, 0.5f, 0.2f * static_cast<float>(i + 1)});
    Steps(1);
  }
  // The front volume and then the car body entered the bay, each once.
  EXPECT_EQ(bayLog->Count("TriggerEnter:FrontEnd"), 1);
  EXPECT_EQ(bayLog->Count("TriggerEnter:Car"), 1);
  // Switching the body (still inside) between kinematic and dynamic is no exit.
  rb->SetKinematic(false);
  rb->useGravity = false;
  Steps(2);
  rb->SetKinematic(true);
  Steps(2);
  EXPECT_EQ(bayLog->Count("TriggerExit:Car"), 0);
  EXPECT_EQ(bayLog->Count("TriggerExit:FrontEnd"), 0);
  EXPECT_EQ(bayLog->Count("TriggerEnter:Car"), 1);
  EXPECT_EQ(bayLog->Count("TriggerEnter:FrontEnd"), 1);
}

}  // namespace
}  // namespace qm::testing
