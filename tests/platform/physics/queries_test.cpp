// Ray casts, line casts and overlap tests.

#include "physics_fixture.h"
#include "platform/core/log.h"

namespace qm::testing {
namespace {

// Near, Far and Zone sit in a row along +z from the origin: the trigger zone covers z 1.5 to 2.5,
// the near box 4 to 6 and the far box 9 to 11. The ball lies off that row, spanning x 9 to 11. The
// expected distances below follow from these faces, so moving an object changes them.
class QueryTest : public PhysicsTest {
 protected:
  QueryTest() {
    near_ = StaticBox("Near", {0, 0, 5}, {2, 2, 2});
    far_ = StaticBox("Far", {0, 0, 10}, {2, 2, 2});
    zone_ = StaticBox("Zone", {0, 0, 2}, {2, 2, 1}, true);
    ball_ = DynamicSphere("Ball", {10, 0, 0}, 1.0f);
    // Without this the ball would fall out of place in a test that steps the world.
    ball_->GetComponent<Rigidbody>()->useGravity = false;
  }
  GameObject *near_, *far_, *zone_, *ball_;
};

TEST_F(QueryTest, RaycastReturnsTheFirstSolidHit) {
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider, near_->GetComponent<Collider>()) << "the trigger in front is skipped";
  EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);
  EXPECT_NEAR(hit.point.z, 4.0f, 1e-4f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
  EXPECT_EQ(hit.transform, near_->transform());
  // The near box was built without a Rigidbody.
  EXPECT_EQ(hit.rigidbody, nullptr);

  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, Mathf::Infinity, Physics::AllLayers, true));
  EXPECT_EQ(hit.collider, zone_->GetComponent<Collider>()) << "unless triggers are asked for";

  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
  EXPECT_EQ(hit.rigidbody, ball_->GetComponent<Rigidbody>());
  // The ball's centre is at 10 and its radius is 1, so the ray meets it at 9.
  EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
}

TEST_F(QueryTest, DistanceLimitsLayersAndLinecasts) {
  // The near face is at 4, between the two limits. The zone at 1.5 is within both but does not
  // count.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 3.9f));
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 4.1f));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0})) << "no direction, no hit";
  near_->SetLayer(3);
  RaycastHit hit;
  // The mask has every bit set except bit 3, so the ray goes on to the far box at 9.
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f, ~(1 << 3)));
  EXPECT_EQ(hit.collider, far_->GetComponent<Collider>()) << "layer 3 masked out";
  // A line cast takes an end point, not a direction; this one stops half a metre short of the near
  // box.
  EXPECT_FALSE(Physics::Linecast({0, 0, 0}, {0, 0, 3.5f}, hit));
  ASSERT_TRUE(Physics::Linecast({0, 0, 0}, {0, 0, 20}, hit));
  EXPECT_EQ(hit.collider, near_->GetComponent<Collider>());
}

TEST_F(QueryTest, RaycastAllListsHitsNearestFirst) {
  // Starting at z -5, the hits lie at 6.5, 9 and 14.
  auto hits = Physics::RaycastAll({0, 0, -5}, {0, 0, 1}, 100.0f, Physics::AllLayers, true);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].collider->gameObject(), zone_);
  EXPECT_EQ(hits[1].collider->gameObject(), near_);
  EXPECT_EQ(hits[2].collider->gameObject(), far_);
  EXPECT_LT(hits[0].distance, hits[1].distance);
}

TEST_F(QueryTest, OverlapsFindWhatTouchesTheVolume) {
  // The sphere covers z 2.3 to 4.7. Overlaps include triggers by default, unlike ray casts.
  auto found = Physics::OverlapSphere({0, 0, 3.5f}, 1.2f);
  ASSERT_EQ(found.size(), 2u);  // the zone (2.5 deep) and the near box (from 4)
  EXPECT_EQ(found[0]->gameObject(), near_);
  EXPECT_EQ(found[1]->gameObject(), zone_);
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 3.5f}, 1.2f, Physics::AllLayers, false).size(), 1u);
  EXPECT_TRUE(Physics::OverlapSphere({0, 20, 0}, 1.0f).empty());
  // The box lies wholly inside the ball, so it need not cross the surface to be found.
  auto boxed = Physics::OverlapBox({10, 0, 0}, {0.5f, 0.5f, 0.5f});
  ASSERT_EQ(boxed.size(), 1u);
  EXPECT_EQ(boxed[0]->gameObject(), ball_);
}

TEST_F(QueryTest, HugeStaticBoxGroundStillGivesExactHits) {
  // A 4 km box would make Bullet's box ray test miss; ours is exact.
  StaticBox("Plain", {0, -60, 0}, {4000, 20, 4000});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({1500, 0, -1700}, Vector3::down(), hit));
  // The top face is at -60 + 10 = -50, and the ray comes down far from the box's centre.
  EXPECT_NEAR(hit.point.y, -50.0f, 1e-3f);
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
}

TEST_F(QueryTest, MalformedMeshIsRefusedWithAnError) {
  LogCapture log;
  GameObject* g = GameObject::Create("BadMesh");
  g->transform()->SetPosition({0, -5, 0});
  auto* m = g->AddComponent<MeshCollider>();
  // Three vertices allow indices 0 to 2, so 7 is out of range.
  m->SetTriangles({{-10, 0, -10}, {10, 0, -10}, {0, 0, 10}}, {0, 1, 7});
  Steps(1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "triangle index out of range"));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vector3::down(), 10.0f)) << "an empty collider";
  // The same component takes a valid mesh after the refusal, with its face at y -5, within the
  // ray's reach.
  m->SetTriangles({{-10, 0, -10}, {10, 0, -10}, {0, 0, 10}}, {0, 2, 1});
  Steps(1);
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::down(), 10.0f)) << "fixed, it collides";
}

}  // namespace
}  // namespace qm::testing
