#pragma once
// A fresh World with physics for each test, plus builders for the usual scenery.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/gameobject.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace qm::testing {

// Logs every physics callback it receives, as "Enter:<other object name>" and so on.
class ContactLog final : public Behaviour {
  QM_COMPONENT(ContactLog)

 public:
  std::vector<std::string> events;
  std::vector<Collision> collisions;  // enters only

  void OnCollisionEnter(const Collision& c) override {
    events.push_back("CollisionEnter:" + c.gameObject->name());
    collisions.push_back(c);
  }
  void OnCollisionStay(const Collision& c) override { events.push_back("CollisionStay:" + c.gameObject->name()); }
  void OnCollisionExit(const Collision& c) override { events.push_back("CollisionExit:" + c.gameObject->name()); }
  void OnTriggerEnter(Collider* o) override { events.push_back("TriggerEnter:" + o->gameObject()->name()); }
  void OnTriggerStay(Collider* o) override { events.push_back("TriggerStay:" + o->gameObject()->name()); }
  void OnTriggerExit(Collider* o) override { events.push_back("TriggerExit:" + o->gameObject()->name()); }

  int Count(const std::string& e) const;
  template <class V>
  void Reflect(V&) {}
};

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest();
  ~PhysicsTest() override;

  // Fixed steps of 0.02 s.
  void Steps(int n);
  void Seconds(float s) { Steps(static_cast<int>(s / 0.02f + 0.5f)); }

  // A flat static triangle-mesh ground at height y, 400 m across; tilted by `slopeDeg` about x
  // (positive tilts the +z side down).
  GameObject* Ground(float y = 0.0f, float slopeDeg = 0.0f);
  GameObject* StaticBox(const std::string& name, Vector3 pos, Vector3 size, bool trigger = false);
  GameObject* DynamicBox(const std::string& name, Vector3 pos, Vector3 size, float mass = 1.0f);
  GameObject* DynamicSphere(const std::string& name, Vector3 pos, float radius, float mass = 1.0f);

  std::unique_ptr<World> world_;
  PhysicsSubsystem* physics_ = nullptr;
};

// A four-wheeled test car: 1200 kg box body, wheels at (+-0.8, 0, +-1.3) from its origin,
// the body's origin `rideHeight` above the ground it is placed on.
struct TestCar {
  GameObject* root = nullptr;
  Rigidbody* body = nullptr;
  WheelCollider* wheels[4] = {};  // front left, front right, rear left, rear right

  static TestCar Build(Vector3 pos, Quaternion rot = Quaternion::identity());
  void Motor(float rear) { wheels[2]->motorTorque = wheels[3]->motorTorque = rear; }
  void Brake(float front, float rear) {
    wheels[0]->brakeTorque = wheels[1]->brakeTorque = front;
    wheels[2]->brakeTorque = wheels[3]->brakeTorque = rear;
  }
  void Steer(float deg) { wheels[0]->steerAngle = wheels[1]->steerAngle = deg; }
};

}  // namespace qm::testing
