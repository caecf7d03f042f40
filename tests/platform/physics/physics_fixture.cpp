/*
 * Sets up the world that each physics test runs in and builds the objects placed in it. The
 * builders call GameObject::Create without passing a world, so the fixture's constructor has to
 * run first. Nothing moves until a test calls Steps, which advances world_ in fixed ticks.
 */
#include "physics_fixture.h"

#include <algorithm>

#include "platform/core/registration.h"

namespace qm::testing {

QM_REGISTER_TEST_COMPONENT(ContactLog);

int ContactLog::Count(const std::string& e) const {
  // Matches the whole string, so counting "CollisionEnter:Car" leaves out an object named "Cart".
  return static_cast<int>(std::count(events.begin(), events.end(), e));
}

PhysicsTest::PhysicsTest() {
  world_ = std::make_unique<World>();
  // The world owns the subsystem; physics_ only borrows it and is valid while world_ lives.
  physics_ = world_->AddSubsystem(std::make_unique<PhysicsSubsystem>());
}

PhysicsTest::~PhysicsTest() { world_.reset(); }

void PhysicsTest::Steps(int n) {
  for (int i = 0; i < n; ++i) world_->Step(0.02);
}

GameObject* PhysicsTest::Ground(float y, float slopeDeg) {
  GameObject* g = GameObject::Create("Ground");
  g->transform()->SetPosition({0, y, 0});
  g->transform()->SetRotation(Quaternion::Euler(slopeDeg, 0, 0));
  auto* m = g->AddComponent<MeshCollider>();
  const float h = 200.0f;
  // Both triangles are wound so their normals point up: for 0, 2, 1 the edges (2h, 0, 2h) x (2h,
  // 0, 0) give y = 4h².
  m->SetTriangles({{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}}, {0, 2, 1, 0, 3, 2});
  return g;
}

GameObject* PhysicsTest::StaticBox(const std::string& name, Vector3 pos, Vector3 size, bool trigger) {
  GameObject* g = GameObject::Create(name);
  g->transform()->SetPosition(pos);
  auto* b = g->AddComponent<BoxCollider>();
  b->SetSize(size);
  b->SetTrigger(trigger);
  return g;
}

GameObject* PhysicsTest::DynamicBox(const std::string& name, Vector3 pos, Vector3 size, float mass) {
  GameObject* g = StaticBox(name, pos, size);
  g->AddComponent<Rigidbody>()->mass = mass;
  return g;
}

GameObject* PhysicsTest::DynamicSphere(const std::string& name, Vector3 pos, float radius, float mass) {
  GameObject* g = GameObject::Create(name);
  g->transform()->SetPosition(pos);
  g->AddComponent<SphereCollider>()->SetRadius(radius);
  g->AddComponent<Rigidbody>()->mass = mass;
  return g;
}

TestCar TestCar::Build(Vector3 pos, Quaternion rot) {
  TestCar car;
  car.root = GameObject::Create("Car");
  car.root->SetTag("Player");
  car.root->transform()->SetPositionAndRotation(pos, rot);
  car.body = car.root->AddComponent<Rigidbody>();
  car.body->mass = 1200.0f;
  auto* box = car.root->AddComponent<BoxCollider>();
  box->SetSize({1.7f, 0.6f, 4.0f});
  // The box spans y 0.05 to 0.65 above the root, and its nose is 2 m ahead of it.
  box->SetCenter({0, 0.35f, 0});
  const Vector3 at[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
  const char* names[4] = {"FL", "FR", "RL", "RR"};
  for (int i = 0; i < 4; ++i) {
    GameObject* w = GameObject::Create(names[i], car.root->transform());
    // Local to the root, so the wheels follow `rot`. Motor, Brake and Steer rely on this index
    // order.
    w->transform()->SetLocalPosition(at[i]);
    car.wheels[i] = w->AddComponent<WheelCollider>();
  }
  return car;
}

}  // namespace qm::testing
