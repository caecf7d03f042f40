// Shape parameters changed on live colliders: through the setters, and by name from an
// animation curve. The physics world rebuilds only colliders it was told about, so each way
// of changing one must reach it.

#include <cmath>
#include <functional>
#include <string>

#include "physics_fixture.h"
#include "platform/anim/animation_binder.h"
#include "platform/anim/animation_clip.h"

namespace qm::testing {
namespace {

struct ShapeChange {
  const char* name;
  std::function<Collider*(GameObject*)> make;  // adds the collider to the object
  std::function<void(Collider*)> change;
  Vector3 center, extents;  // world bounds after the change
};

TEST_F(PhysicsTest, ShapeSettersReshapeTheColliderAtTheNextStep) {
  const ShapeChange cases[] = {
      {"box size", [](GameObject* g) { return g->AddComponent<BoxCollider>(); },
       [](Collider* c) { static_cast<BoxCollider*>(c)->SetSize({4, 1, 1}); }, {0, 0, 0}, {2, 0.5f, 0.5f}},
      {"box centre", [](GameObject* g) { return g->AddComponent<BoxCollider>(); },
       [](Collider* c) { c->SetCenter({0, 3, 0}); }, {0, 3, 0}, {0.5f, 0.5f, 0.5f}},
      {"sphere radius", [](GameObject* g) { return g->AddComponent<SphereCollider>(); },
       [](Collider* c) { static_cast<SphereCollider*>(c)->SetRadius(2); }, {0, 0, 0}, {2, 2, 2}},
      {"capsule height", [](GameObject* g) { return g->AddComponent<CapsuleCollider>(); },
       [](Collider* c) { static_cast<CapsuleCollider*>(c)->SetHeight(4); }, {0, 0, 0}, {0.5f, 2, 0.5f}},
      {"capsule axis", [](GameObject* g) { return g->AddComponent<CapsuleCollider>(); },
       [](Collider* c) { static_cast<CapsuleCollider*>(c)->SetDirection(0); }, {0, 0, 0}, {1, 0.5f, 0.5f}},
  };
  for (bool onBody : {false, true}) {
    for (const ShapeChange& k : cases) {
      SCOPED_TRACE(std::string(k.name) + (onBody ? " on a body" : " static"));
      GameObject* g = GameObject::Create(k.name);
      g->transform()->SetPosition({0, 50, 0});
      if (onBody) g->AddComponent<Rigidbody>()->useGravity = false;
      Collider* c = k.make(g);
      Steps(1);
      const Vector3 before = c->bounds().extents;
      k.change(c);
      Steps(1);
      const Bounds b = c->bounds();
      EXPECT_NEAR(b.center.y - 50, k.center.y, 1e-3f);
      EXPECT_NEAR(b.extents.x, k.extents.x, 1e-3f);
      EXPECT_NEAR(b.extents.y, k.extents.y, 1e-3f);
      EXPECT_NEAR(b.extents.z, k.extents.z, 1e-3f);
      if (k.center.y == 0) {
        EXPECT_NE(before, b.extents);
      }
      Destroy(g);
      Steps(1);
    }
  }
}

TEST_F(PhysicsTest, SwitchingTriggerOnAndOffChangesWhatRaysHit) {
  // A solid child of a body becomes a trigger of its own and back.
  GameObject* car = GameObject::Create("Car");
  car->AddComponent<Rigidbody>()->isKinematic = true;
  GameObject* wall = GameObject::Create("Wall", car->transform());
  wall->transform()->SetLocalPosition({0, 0, 5});
  auto* box = wall->AddComponent<BoxCollider>();
  box->SetSize({2, 2, 2});
  Steps(1);
  auto hitsWall = [&](bool triggers) {
    RaycastHit hit;
    return Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 20, Physics::AllLayers, triggers) && hit.collider == box;
  };
  ASSERT_TRUE(hitsWall(false));
  box->SetTrigger(true);
  Steps(1);
  EXPECT_FALSE(hitsWall(false));
  EXPECT_TRUE(hitsWall(true));
  box->SetTrigger(false);
  Steps(1);
  EXPECT_TRUE(hitsWall(false));
}

TEST_F(PhysicsTest, AnAnimatedColliderFieldReshapesTheCollider) {
  std::string error;
  auto clip = AnimationClip::Parse(
      R"({ "length": 1, "curves": [ { "path": "", "component": "BoxCollider", "property": "size",
           "keys": [[0, [1, 1, 1]], [1, [6, 1, 1]]] } ] })",
      "test", error);
  ASSERT_TRUE(clip) << error;
  GameObject* gate = StaticBox("Gate", {0, 0, 0}, {1, 1, 1});
  Steps(1);
  AnimationBinder binder;
  binder.Accumulate(clip, 1.0f, 1.0f);
  binder.Apply(gate);
  Steps(1);
  EXPECT_NEAR(gate->GetComponent<BoxCollider>()->bounds().extents.x, 3.0f, 1e-3f);
  EXPECT_TRUE(Physics::Raycast({2.5f, 0, -5}, {0, 0, 1}, 10.0f)) << "the bar reaches out as far as it is drawn";
}

TEST_F(PhysicsTest, StaticCollidersFollowTheirTransformsAndParentsMovedByCode) {
  // Steps with nothing moved in between must not lose a later move of the collider itself,
  // of a parent, or of a collider that joined under an already moved parent.
  GameObject* site = GameObject::Create("Site");
  GameObject* wall = StaticBox("Wall", {0, 0, 5}, {2, 2, 2});
  wall->transform()->SetParent(site->transform());
  auto wallAt = [&](float z) {
    RaycastHit hit;
    return Physics::Raycast({0, 0, -20}, {0, 0, 1}, hit, 100) && std::fabs(hit.point.z - (z - 1)) < 1e-3f;
  };
  Steps(3);
  ASSERT_TRUE(wallAt(5));
  wall->transform()->SetPosition({0, 0, 8});
  Steps(3);
  EXPECT_TRUE(wallAt(8));
  site->transform()->SetPosition({0, 0, -4});
  Steps(1);
  EXPECT_TRUE(wallAt(4));
  GameObject* post = StaticBox("Post", {3, 0, 0}, {1, 1, 1});
  post->transform()->SetParent(site->transform());
  Steps(2);
  site->transform()->SetPosition({0, 0, 0});
  Steps(1);
  EXPECT_TRUE(wallAt(8));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({3, 0, -20}, {0, 0, 1}, hit, 100));
  EXPECT_NEAR(hit.point.z, 3.5f, 1e-3f) << "the post joined under the moved site and moved with it";
}

}  // namespace
}  // namespace qm::testing
