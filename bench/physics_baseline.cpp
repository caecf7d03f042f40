/*
 * Runs a fixed Bullet scene as a cost reference: the constructor builds the world, a two-triangle
 * ground and a grid of cars, and sets steering and drive once. Step then only advances the world,
 * which updates the vehicles through their registered actions. All state lives in Impl, whose
 * objects point at one another, so the destructor unregisters them before the members go.
 */
#include "physics_baseline.h"

#include <btBulletDynamicsCommon.h>

#include <vector>

namespace qm::physics_baseline {

struct RaycastVehicleScene::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<btVector3> groundVerts;
  std::vector<int> groundIdx;
  std::unique_ptr<btTriangleIndexVertexArray> groundMesh;
  std::unique_ptr<btBvhTriangleMeshShape> groundShape;
  std::unique_ptr<btRigidBody> ground;  // static body: the vehicle raycaster ignores bare collision objects
  btBoxShape chassisShape{btVector3(0.85f, 0.3f, 2.0f)};
  btVehicleRaycaster* raycaster = nullptr;
  btRaycastVehicle::btVehicleTuning tuning;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
  btDefaultVehicleRaycaster ray{&world};
};

RaycastVehicleScene::RaycastVehicleScene(int cars) : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.world.setGravity(btVector3(0, -9.81f, 0));
  const float h = 1000.0f;
  m.groundVerts = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
  // Wound so both triangle normals point up: for 0, 2, 1 the edges (2h, 0, 2h) and (2h, 0, 0)
  // cross to +y.
  m.groundIdx = {0, 2, 1, 0, 3, 2};
  // Bullet reads both vectors in place, so they must not be resized while the mesh exists.
  m.groundMesh = std::make_unique<btTriangleIndexVertexArray>(2, m.groundIdx.data(), 3 * static_cast<int>(sizeof(int)), 4,
                                                              &m.groundVerts[0].m_floats[0], static_cast<int>(sizeof(btVector3)));
  m.groundShape = std::make_unique<btBvhTriangleMeshShape>(m.groundMesh.get(), true);
  m.ground = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, m.groundShape.get()));
  m.world.addRigidBody(m.ground.get());
  btVector3 inertia;
  m.chassisShape.calculateLocalInertia(1200.0f, inertia);
  m.tuning.m_suspensionStiffness = 35000.0f / 1200.0f * 4;  // per unit mass, like our spring
  m.tuning.m_suspensionDamping = 2.3f;
  m.tuning.m_suspensionCompression = 2.0f;
  m.tuning.m_maxSuspensionTravelCm = 30.0f;
  for (int i = 0; i < cars; ++i) {
    btTransform t = btTransform::getIdentity();
    // Rows of 15, 30 m apart: car 16 lands at x = -180, z = -180.
    t.setOrigin(btVector3(static_cast<float>(i % 15) * 30.0f - 210.0f, 0.85f, static_cast<float>(i / 15) * 30.0f - 210.0f));
    btRigidBody::btRigidBodyConstructionInfo ci(1200.0f, nullptr, &m.chassisShape, inertia);
    ci.m_startWorldTransform = t;
    auto body = std::make_unique<btRigidBody>(ci);
    // A sleeping car would drop out of the measured cost.
    body->setActivationState(DISABLE_DEACTIVATION);
    m.world.addRigidBody(body.get());
    auto v = std::make_unique<btRaycastVehicle>(m.tuning, body.get(), &m.ray);
    v->setCoordinateSystem(0, 1, 2);
    m.world.addAction(v.get());
    const float x[4] = {-0.8f, 0.8f, -0.8f, 0.8f}, z[4] = {1.3f, 1.3f, -1.3f, -1.3f};
    for (int w = 0; w < 4; ++w) {
      // Wheels mount at 0.85 - 0.35 = 0.5 m; rest length plus radius is 0.49 m, so cars start 1 cm
      // clear of the ground.
      btWheelInfo& wi = v->addWheel(btVector3(x[w], -0.35f, z[w]), btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.15f, 0.34f,
                                    m.tuning, w < 2);
      wi.m_frictionSlip = 1.0f;
    }
    for (int w = 0; w < 2; ++w) v->setSteeringValue(0.26f, w);
    for (int w = 2; w < 4; ++w) v->applyEngineForce(600.0f, w);
    m.bodies.push_back(std::move(body));
    m.vehicles.push_back(std::move(v));
  }
}

RaycastVehicleScene::~RaycastVehicleScene() {
  Impl& m = *impl_;
  // The world is declared before the bodies and so destroyed after them; anything still registered
  // would leave it with dangling pointers.
  for (auto& v : m.vehicles) m.world.removeAction(v.get());
  for (auto& b : m.bodies) m.world.removeRigidBody(b.get());
  m.world.removeRigidBody(m.ground.get());
}

// Zero substeps makes Bullet advance by exactly dt, with no accumulated remainder.
void RaycastVehicleScene::Step(float dt) { impl_->world.stepSimulation(dt, 0, dt); }

float RaycastVehicleScene::SpeedOfFirstCar() const {
  return impl_->bodies.empty() ? 0.0f : impl_->bodies[0]->getLinearVelocity().length();
}

}  // namespace qm::physics_baseline
