#include <gtest/gtest.h>

#include "expect_near.h"
#include "platform/core/world.h"

namespace qm {
namespace {

using test::ExpectNear;

TEST(TransformTest, ChildWorldPoseIsParentTimesLocal) {
  World world;
  Transform* parent = GameObject::Create("parent")->transform();
  parent->SetPosition({10, 0, 0});
  parent->SetRotation(Quaternion::Euler(0, 90, 0));
  parent->SetLocalScale({2, 2, 2});
  Transform* child = GameObject::Create("child", parent)->transform();
  child->SetLocalPosition({0, 0, 1});
  ExpectNear(child->position(), {12, 0, 0});  // forward of the parent is +x, scaled by 2
  ExpectNear(child->forward(), Vector3::right());
  ExpectNear(parent->InverseTransformPoint(child->position()), {0, 0, 1});
  ExpectNear(parent->InverseTransformDirection(Vector3::right()), Vector3::forward());
  ExpectNear(parent->TransformPoint({0, 1, 0}), {10, 2, 0});
}

// The world matrix is kept between reads; every change anywhere up the chain shows in the
// next read (checked against the point arithmetic, which keeps nothing).
TEST(TransformTest, KeptWorldMatrixFollowsEveryChangeUpTheChain) {
  World world;
  Transform* top = GameObject::Create("top")->transform();
  Transform* mid = GameObject::Create("mid", top)->transform();
  Transform* leaf = GameObject::Create("leaf", mid)->transform();
  Transform* other = GameObject::Create("other")->transform();
  other->SetPosition({0, 0, -7});
  leaf->SetLocalPosition({1, 0, 0});
  const struct {
    const char* what;
    void (*change)(Transform* top, Transform* mid, Transform* leaf, Transform* other);
  } cases[] = {
      {"nothing changed", [](Transform*, Transform*, Transform*, Transform*) {}},
      {"the top moved", [](Transform* t, Transform*, Transform*, Transform*) { t->SetPosition({3, 0, 0}); }},
      {"the middle turned",
       [](Transform*, Transform* m, Transform*, Transform*) { m->SetLocalRotation(Quaternion::Euler(0, 90, 0)); }},
      {"the top scaled", [](Transform* t, Transform*, Transform*, Transform*) { t->SetLocalScale({2, 2, 2}); }},
      {"the leaf moved", [](Transform*, Transform*, Transform* l, Transform*) { l->SetLocalPosition({0, 1, 0}); }},
      {"the middle moved under another parent",
       [](Transform*, Transform* m, Transform*, Transform* o) { m->SetParent(o, false); }},
      {"the new parent moved", [](Transform*, Transform*, Transform*, Transform* o) { o->SetPosition({0, 5, 0}); }},
      {"the middle made a root", [](Transform*, Transform* m, Transform*, Transform*) { m->SetParent(nullptr, false); }},
  };
  for (const auto& c : cases) {
    (void)leaf->localToWorldMatrix();
    c.change(top, mid, leaf, other);
    ExpectNear(leaf->localToWorldMatrix().MultiplyPoint({0, 0, 1}), leaf->TransformPoint({0, 0, 1}));
    ExpectNear(mid->localToWorldMatrix().MultiplyPoint({0, 0, 1}), mid->TransformPoint({0, 0, 1}));
    if (::testing::Test::HasFailure()) FAIL() << c.what;
  }
}

TEST(TransformTest, ReparentingKeepsWorldPoseByDefaultOrLocalWhenAsked) {
  World world;
  Transform* a = GameObject::Create("a")->transform();
  a->SetPosition({5, 0, 0});
  Transform* b = GameObject::Create("b")->transform();
  b->SetPosition({1, 1, 1});
  b->SetParent(a);
  ExpectNear(b->position(), {1, 1, 1});
  ExpectNear(b->localPosition(), {-4, 1, 1});
  b->SetParent(nullptr, false);
  ExpectNear(b->position(), {-4, 1, 1});
  // Child order and sibling index.
  Transform* c1 = GameObject::Create("c1", a)->transform();
  Transform* c2 = GameObject::Create("c2", a)->transform();
  c2->SetAsFirstSibling();
  EXPECT_EQ(a->GetChild(0), c2);
  EXPECT_EQ(c1->GetSiblingIndex(), 1);
}

TEST(TransformTest, RotateInSelfOrWorldSpaceAndLookAt) {
  World world;
  Transform* t = GameObject::Create("t")->transform();
  t->SetRotation(Quaternion::Euler(0, 90, 0));
  t->Rotate({90, 0, 0});  // own frame: pitch down about its own right (world -z)
  ExpectNear(t->forward(), Vector3::down());
  t->SetRotation(Quaternion::identity());
  t->Rotate({0, 0, 90}, Space::World);
  ExpectNear(t->right(), Vector3::up());
  t->SetPosition({0, 0, 0});
  t->LookAt({0, 0, -5});
  ExpectNear(t->forward(), Vector3::back());
  EXPECT_NEAR(t->eulerAngles().y, 180.0f, 1e-3f);
}

TEST(TransformTest, ParentingUnderOwnDescendantIsRefused) {
  World world;
  Transform* a = GameObject::Create("a")->transform();
  Transform* b = GameObject::Create("b", a)->transform();
  a->SetParent(b);
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_EQ(b->parent(), a);
}

}  // namespace
}  // namespace qm
