// Fast bodies against thin obstacles (swept contacts), and contacts that end because the other
// side is gone.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace qm::testing {
namespace {

// The test car with a cabin on top: a compound of two boxes, like the prefab cars.
TestCar CompoundCar(Vector3 pos) {
  TestCar car = TestCar::Build(pos);
  GameObject* cabin = GameObject::Create("Cabin", car.root->transform());
  cabin->transform()->SetLocalPosition({0, 0.9f, -0.3f});
  cabin->AddComponent<BoxCollider>()->SetSize({1.5f, 0.5f, 2.0f});
  return car;
}

// Speeds from town to motorway, and start points that put the wall at different places within
// a step's travel.
TEST_F(PhysicsTest, FastCarStopsAtTheFaceOfAThinWall) {
  const struct {
    float kmh, startZ;
  } cases[] = {{100, 0}, {100, 0.27f}, {30, 0.1f}, {150, 0.4f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.kmh << " km/h from z " << c.startZ);
    GameObject* ground = Ground();
    constexpr float wallZ = 30, halfThick = 0.15f, noseOffset = 2.0f;
    GameObject* wall = StaticBox("Wall", {0, 1.5f, wallZ}, {6, 3, 2 * halfThick});
    auto* log = wall->AddComponent<ContactLog>();
    TestCar car = CompoundCar({0, 0.5f, c.startZ});
    Seconds(0.5f);
    const float speed = c.kmh / 3.6f;
    car.body->SetVelocity({0, 0, speed});
    float deepest = 0, approach = 0;
    for (int i = 0; i < 250; ++i) {
      if (log->collisions.empty()) approach = car.body->velocity().z;
      Steps(1);
      float nose = car.root->transform()->position().z + noseOffset;
      deepest = std::max(deepest, nose - (wallZ - halfThick));
      ASSERT_LT(nose, wallZ + halfThick) << "the nose passed the far face at step " << i;
    }
    EXPECT_LT(deepest, 0.05f) << "penetration of a few centimetres at most";
    EXPECT_LT(car.body->velocity().z, 0.5f) << "stopped by the wall";
    ASSERT_FALSE(log->collisions.empty());
    EXPECT_EQ(log->events.front(), "CollisionEnter:Car");
    EXPECT_NEAR(log->collisions[0].relativeVelocity.magnitude(), approach, 0.05f * speed)
        << "the impact speed, before the stop";
    float yaw = car.root->transform()->eulerAngles().y;
    EXPECT_LT(std::fabs(yaw > 180 ? yaw - 360 : yaw), 1.0f) << "a square hit does not spin the car";
    world_->DestroyImmediate(car.root);
    world_->DestroyImmediate(wall);
    world_->DestroyImmediate(ground);
    Steps(1);
  }
}

// The stop acts only where the obstacle is: a post just beside the car's path does not catch
// it, though its face lies level with the car's front corners.
TEST_F(PhysicsTest, FastCarPassesBesideAPostUntouched) {
  Ground();
  StaticBox("Post", {1.2f, 1.0f, 30}, {0.2f, 2, 0.2f});
  TestCar car = CompoundCar({0, 0.5f, 0});
  Seconds(0.5f);
  car.body->SetVelocity({0, 0, 100 / 3.6f});
  Seconds(0.2f);  // the wheels spin up to the thrown speed
  float before = 0;
  for (int i = 0; i < 80; ++i) {
    before = car.body->velocity().z;
    Steps(1);
    ASSERT_GT(car.body->velocity().z, before - 0.1f) << "caught at step " << i;
  }
  EXPECT_GT(car.root->transform()->position().z, 35.0f);
  EXPECT_NEAR(car.root->transform()->position().x, 0.0f, 0.01f);
}

// A body resting on a crate and on the ground: when the other side of a running collision is
// destroyed, switched off or loses its collider, the side that stays gets its exit, once, with
// what it last knew of the contact.
TEST_F(PhysicsTest, CollisionEndsWithAnExitWhenTheOtherSideGoes) {
  enum class How { Destroy, Deactivate, DisableCollider, DestroyBodyOnly };
  for (How how : {How::Destroy, How::Deactivate, How::DisableCollider, How::DestroyBodyOnly}) {
    SCOPED_TRACE(static_cast<int>(how));
    GameObject* ground = Ground();
    auto* groundLog = ground->AddComponent<ContactLog>();
    GameObject* crate = DynamicBox("Crate", {0, 0.5f, 0}, {2, 1, 2}, 50);
    GameObject* top = DynamicBox("Top", {0, 1.5f, 0}, {1, 1, 1}, 5);
    auto* topLog = top->AddComponent<ContactLog>();
    Seconds(0.5f);
    ASSERT_EQ(topLog->Count("CollisionEnter:Crate"), 1);
    ASSERT_EQ(groundLog->Count("CollisionEnter:Crate"), 1);
    topLog->events.clear();
    if (how == How::Destroy) Destroy(crate);
    if (how == How::Deactivate) crate->SetActive(false);
    if (how == How::DisableCollider) crate->GetComponent<Collider>()->SetEnabled(false);
    if (how == How::DestroyBodyOnly) Destroy(crate->GetComponent<Rigidbody>());
    Seconds(0.2f);
    EXPECT_EQ(groundLog->Count("CollisionExit:Crate"), 1);
    ASSERT_EQ(topLog->Count("CollisionExit:Crate"), 1);
    auto exit = std::find(topLog->events.begin(), topLog->events.end(), "CollisionExit:Crate");
    std::vector<std::string> after(exit + 1, topLog->events.end());
    if (how == How::DestroyBodyOnly) {
      // Its collider stays behind as scenery: a new, static contact.
      ASSERT_FALSE(after.empty());
      EXPECT_EQ(after.front(), "CollisionEnter:Crate");
    } else {
      EXPECT_TRUE(after.empty()) << "nothing after the exit";
    }
    for (GameObject* g : world_->AllObjects()) world_->DestroyImmediate(g);
    Steps(1);
  }
}

}  // namespace
}  // namespace qm::testing
