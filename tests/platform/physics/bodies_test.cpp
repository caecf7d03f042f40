// Rigid bodies: gravity and rest, sleeping, kinematic switch, forces, compound bodies,
// interpolation, joints and the character controller.

#include <cmath>

#include "physics_fixture.h"

namespace qm::testing {
namespace {

TEST_F(PhysicsTest, FallingBoxLandsOnGroundAndSleeps) {
  Ground();
  GameObject* box = DynamicBox("Box", {0, 3, 0}, {1, 1, 1});
  auto* rb = box->GetComponent<Rigidbody>();
  Seconds(1.0f);
  EXPECT_LT(box->transform()->position().y, 3.0f) << "gravity pulls it down";
  Seconds(4.0f);
  EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.02f);
  EXPECT_NEAR(rb->velocity().magnitude(), 0.0f, 1e-3f);
  EXPECT_TRUE(rb->IsSleeping());
  rb->AddForce({0, 0, 500});
  EXPECT_FALSE(rb->IsSleeping()) << "a force wakes it";
}

TEST_F(PhysicsTest, GravityAndDragFollowTheFields) {
  GameObject* a = DynamicSphere("NoGravity", {0, 10, 0}, 0.5f);
  a->GetComponent<Rigidbody>()->useGravity = false;
  GameObject* b = DynamicSphere("Dragged", {5, 10, 0}, 0.5f);
  auto* rb = b->GetComponent<Rigidbody>();
  rb->useGravity = false;
  rb->drag = 1.0f;
  rb->SetVelocity({10, 0, 0});
  Seconds(1.0f);
  EXPECT_FLOAT_EQ(a->transform()->position().y, 10.0f);
  // Each step keeps 1 - drag*dt of the speed: 10 * 0.98^50.
  EXPECT_NEAR(rb->velocity().x, 10.0f * std::pow(0.98f, 50.0f), 0.01f);
}

TEST_F(PhysicsTest, SwitchingToKinematicStopsDeadAndIgnoresForces) {
  GameObject* box = DynamicBox("Box", {0, 10, 0}, {1, 1, 1});
  auto* rb = box->GetComponent<Rigidbody>();
  rb->SetVelocity({5, 0, 0});
  Seconds(0.5f);
  rb->SetKinematic(true);
  EXPECT_EQ(rb->velocity(), Vector3{}) << "stops in the call";
  Vector3 at = box->transform()->position();
  rb->AddForce({1000, 0, 0});
  Seconds(1.0f);
  EXPECT_EQ(box->transform()->position(), at);
  EXPECT_TRUE(rb->isKinematic);
  // A kinematic body is moved by its pose alone.
  rb->MovePosition(at + Vector3{0, 0, 1});
  Steps(1);
  EXPECT_NEAR(box->transform()->position().z, at.z + 1, 1e-4f);
  rb->SetKinematic(false);
  Seconds(0.5f);
  EXPECT_LT(box->transform()->position().y, at.y - 0.5f) << "dynamic again: it falls";
}

TEST_F(PhysicsTest, ForceModesChangeVelocityAsDocumented) {
  struct Case {
    ForceMode mode;
    float expectedSpeed;  // after one step, 2 kg body, input 10 along x
  } cases[] = {{ForceMode::Force, 10.0f / 2 * 0.02f},
               {ForceMode::Acceleration, 10.0f * 0.02f},
               {ForceMode::Impulse, 10.0f / 2},
               {ForceMode::VelocityChange, 10.0f}};
  float x = 0;
  for (const Case& c : cases) {
    GameObject* s = DynamicSphere("S", {x, 10, 0}, 0.5f, 2.0f);
    x += 5;
    auto* rb = s->GetComponent<Rigidbody>();
    rb->useGravity = false;
    rb->AddForce({10, 0, 0}, c.mode);
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, c.expectedSpeed, 1e-4f) << static_cast<int>(c.mode);
  }
}

TEST_F(PhysicsTest, ChildCollidersFormOneCompoundBody) {
  GameObject* root = GameObject::Create("Root");
  root->transform()->SetPosition({0, 5, 0});
  auto* rb = root->AddComponent<Rigidbody>();
  rb->useGravity = false;
  GameObject* left = GameObject::Create("Left", root->transform());
  left->transform()->SetLocalPosition({-1, 0, 0});
  left->AddComponent<BoxCollider>();
  GameObject* right = GameObject::Create("Right", root->transform());
  right->transform()->SetLocalPosition({1, 0, 0});
  right->AddComponent<BoxCollider>();
  Steps(1);
  EXPECT_EQ(physics_->bodyCount(), 1u);
  EXPECT_EQ(left->GetComponent<Collider>()->attachedRigidbody(), rb);
  EXPECT_NEAR(rb->worldCenterOfMass().x, 0.0f, 1e-5f) << "automatic centre between the two boxes";
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({1, 10, 0}, Vector3::down(), hit));
  EXPECT_EQ(hit.collider, right->GetComponent<Collider>());
  EXPECT_EQ(hit.rigidbody, rb);
  EXPECT_NEAR(hit.point.y, 5.5f, 1e-3f);
  // An explicit centre of mass replaces the automatic one.
  rb->centerOfMass = {1, 0, 0};
  Steps(1);
  EXPECT_NEAR(rb->worldCenterOfMass().x, 1.0f, 1e-5f);
  EXPECT_NEAR(root->transform()->position().x, 0.0f, 1e-5f) << "the object does not jump";
}

// A collider belongs to its nearest body up the hierarchy, and moves between bodies as they
// come and go. Each body's automatic centre of mass shows which colliders it holds: the box's
// centre when it holds the box, its own origin when it holds nothing.
TEST_F(PhysicsTest, CollidersFollowTheNearestBodyAsBodiesComeAndGo) {
  GameObject* root = GameObject::Create("Root");
  Rigidbody* rootBody = root->AddComponent<Rigidbody>();
  GameObject* mid = GameObject::Create("Mid", root->transform());
  mid->transform()->SetLocalPosition({2, 0, 0});
  GameObject* box = GameObject::Create("Box", mid->transform());
  box->transform()->SetLocalPosition({2, 0, 0});
  box->AddComponent<BoxCollider>();
  GameObject* bystander = DynamicBox("Bystander", {20, 0, 0}, {1, 1, 1});
  Rigidbody* midBody = nullptr;
  struct Case {
    const char* what;
    void (*change)(GameObject* mid, Rigidbody*& midBody, World& world);
    float rootComX, midComX;  // NaN: Mid has no body
  };
  const float none = std::nanf("");
  const Case cases[] = {
      {"the box under the root's body", [](GameObject*, Rigidbody*&, World&) {}, 4, none},
      {"a body added nearer the box",
       [](GameObject* m, Rigidbody*& b, World&) { b = m->AddComponent<Rigidbody>(); }, 0, 4},
      {"the nearer body's object switched off and on",
       [](GameObject* m, Rigidbody*&, World&) {
         m->SetActive(false);
         m->SetActive(true);
       },
       0, 4},
      {"the nearer body destroyed",
       [](GameObject*, Rigidbody*& b, World& w) {
         w.DestroyImmediate(b);
         b = nullptr;
       },
       4, none},
  };
  for (const Case& c : cases) {
    c.change(mid, midBody, *world_);
    rootBody->useGravity = false;
    if (midBody) midBody->useGravity = false;
    Steps(1);
    EXPECT_NEAR(rootBody->worldCenterOfMass().x, c.rootComX, 1e-4f) << c.what;
    ASSERT_EQ(midBody != nullptr, !std::isnan(c.midComX)) << c.what;
    if (midBody) {
      EXPECT_NEAR(midBody->worldCenterOfMass().x, c.midComX, 1e-4f) << c.what;
    }
    EXPECT_NEAR(bystander->GetComponent<Rigidbody>()->worldCenterOfMass().x, 20.0f, 1e-4f) << c.what;
  }
  EXPECT_EQ(physics_->bodyCount(), 2u);  // the root's and the bystander's
}

TEST_F(PhysicsTest, TeleportingTheTransformMovesTheBody) {
  Ground();
  GameObject* box = DynamicBox("Box", {0, 0.5f, 0}, {1, 1, 1});
  Seconds(0.5f);
  box->transform()->SetPosition({10, 0.5f, 3});
  Steps(1);
  EXPECT_NEAR(box->GetComponent<Rigidbody>()->position().x, 10.0f, 1e-3f);
  EXPECT_NEAR(box->transform()->position().z, 3.0f, 1e-3f);
}

TEST_F(PhysicsTest, InterpolatedBodyShowsPoseBetweenSteps) {
  GameObject* s = DynamicSphere("S", {0, 10, 0}, 0.5f);
  auto* rb = s->GetComponent<Rigidbody>();
  rb->useGravity = false;
  rb->interpolate = true;
  rb->SetVelocity({1, 0, 0});
  world_->Step(0.02);   // one fixed step: the body is at 0.02
  world_->Step(0.01);   // no fixed step: half way between 0 and 0.02 is shown
  EXPECT_NEAR(rb->position().x, 0.02f, 1e-5f);
  EXPECT_NEAR(s->transform()->position().x, 0.01f, 1e-4f);
  world_->Step(0.01);  // a step: shown at the start of the new interval
  EXPECT_NEAR(rb->position().x, 0.04f, 1e-5f);
  EXPECT_NEAR(s->transform()->position().x, 0.02f, 1e-4f);
}

TEST_F(PhysicsTest, FrozenRotationAxesDoNotTurn) {
  GameObject* s = DynamicSphere("S", {0, 10, 0}, 0.5f);
  auto* rb = s->GetComponent<Rigidbody>();
  rb->useGravity = false;
  rb->constraints.freezeRotationY = true;
  rb->AddTorque({0, 10, 10}, ForceMode::VelocityChange);
  Steps(5);
  EXPECT_FLOAT_EQ(rb->angularVelocity().y, 0.0f);
  EXPECT_GT(rb->angularVelocity().z, 1.0f);
}

TEST_F(PhysicsTest, FixedJointCarriesTheConnectedBody) {
  GameObject* a = DynamicBox("A", {0, 10, 0}, {1, 1, 1});
  GameObject* b = DynamicBox("B", {0, 8, 0}, {1, 1, 1});
  a->GetComponent<Rigidbody>()->useGravity = false;
  a->GetComponent<Rigidbody>()->isKinematic = true;
  auto* j = b->AddComponent<FixedJoint>();
  j->connectedBody = a->GetComponent<Rigidbody>();
  Seconds(2.0f);
  EXPECT_NEAR(b->transform()->position().y, 8.0f, 0.02f) << "held up by the joint";
  a->GetComponent<Rigidbody>()->MovePosition({3, 10, 0});
  Seconds(1.0f);
  EXPECT_NEAR(b->transform()->position().x, 3.0f, 0.05f);
}

TEST_F(PhysicsTest, ConfigurableJointToTheWorldSwingsAtFixedLength) {
  // A 4 m rod hung from its end: a pendulum around (0, 10, 0).
  GameObject* rod = DynamicBox("Rod", {2, 10, 0}, {4, 0.2f, 0.2f});
  auto* j = rod->AddComponent<ConfigurableJoint>();  // ball joint by default
  j->anchor = {-2, 0, 0};
  float minY = 10;
  for (int i = 0; i < 100; ++i) {
    Steps(1);
    Vector3 p = rod->transform()->position();
    ASSERT_NEAR(Vector3::Distance(p, {0, 10, 0}), 2.0f, 0.03f) << "step " << i;
    minY = std::min(minY, p.y);
  }
  EXPECT_LT(minY, 8.1f) << "it swings down";
}

TEST_F(PhysicsTest, CharacterControllerWalksClimbsStepsAndStopsAtWalls) {
  Ground();
  StaticBox("LowStep", {0, 0.1f, 3}, {4, 0.2f, 2});     // 0.2 m: climbable
  StaticBox("Wall", {0, 1, 8}, {4, 2, 0.5f});           // blocks
  GameObject* player = GameObject::Create("Walker");
  player->transform()->SetPosition({0, 1.05f, 0});
  auto* cc = player->AddComponent<CharacterController>();
  cc->SetHeight(2.0f);
  cc->SetRadius(0.4f);
  Steps(1);
  for (int i = 0; i < 50; ++i) cc->SimpleMove({0, 0, 0});
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_NEAR(player->transform()->position().y, 1.0f, 0.05f);
  CollisionFlags last = CollisionFlags::None;
  for (int i = 0; i < 200; ++i) last = cc->Move({0, -0.05f, 0.05f});
  Vector3 p = player->transform()->position();
  EXPECT_NEAR(p.z, 8 - 0.25f - 0.4f, 0.05f) << "stopped in front of the wall";
  EXPECT_TRUE(HasFlag(last, CollisionFlags::Sides));
  EXPECT_NEAR(p.y, 1.0f, 0.05f) << "came back down from the step";
  // Back onto the step: standing on it.
  for (int i = 0; i < 80; ++i) cc->Move({0, -0.05f, -0.05f});
  EXPECT_NEAR(player->transform()->position().y, 1.2f, 0.05f);
}

// A city ground is a few triangles kilometres across, on which convex sweeps lose precision:
// long strides (a slow frame's walk) must not sink the capsule into it.
TEST_F(PhysicsTest, CharacterControllerStaysOnAGroundOfHugeTriangles) {
  GameObject* ground = GameObject::Create("CityGround");
  ground->AddComponent<MeshCollider>()->SetTriangles(
      {{-3000, -0.06f, -3500}, {-3000, -0.06f, 2500}, {3000, -0.06f, 2500}, {3000, -0.06f, -3500}}, {0, 1, 2, 0, 2, 3});
  GameObject* player = GameObject::Create("Walker");
  player->transform()->SetPosition({-630, 0.2f, 1.6f});
  auto* cc = player->AddComponent<CharacterController>();
  cc->SetRadius(0.35f);
  cc->SetHeight(1.8f);
  cc->SetCenter({0, 0.9f, 0});
  Steps(1);
  float lowest = 1;
  for (int i = 0; i < 60; ++i) {  // strides of 0.6 m with a frame's fall, as at 7 frames a second
    cc->Move({0.6f, -0.22f, 0});
    lowest = std::min(lowest, player->transform()->position().y);
  }
  EXPECT_GT(lowest, -0.06f - 0.01f) << "sank into the ground";
  EXPECT_NEAR(player->transform()->position().y, -0.06f + cc->skinWidth, 0.01f);
  EXPECT_TRUE(cc->isGrounded());
}

}  // namespace
}  // namespace qm::testing
