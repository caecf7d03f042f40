// Frame cost of a full traffic load: 100 prefab hatchbacks driving on a road mesh through their
// own controllers, one World frame with exactly one fixed step, against Bullet's own raycast
// vehicle with no game code (the yardstick our wheel model and controller are held to).

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/gameobject.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/material.h"
#include "platform/render/render_subsystem.h"
#include "platform/scene/resources.h"
#include "platform/ui/ui_subsystem.h"
#include "vehicle/vehicle_controller.h"

namespace {

using qm::GameObject;
using qm::Vector3;
using Quillmoor::VehicleController2017;

constexpr int kCars = 100;
constexpr double kStep = 0.02;  // the game's fixed step; one frame = one step here

// A ring road: four 3.5 m lanes round a 150 m centre radius, so cars can drive for as many
// iterations as the benchmark wants without running out of road. Built from short quads (256
// round, one per lane across), so wheel rays go through a real triangle tree.
constexpr float kRoadRadius = 150.0f;
constexpr float kLaneWidth = 3.5f;
constexpr int kLanes = 4;
constexpr int kRoadSegments = 256;
constexpr float kCruise = 40.0f / 3.6f;  // m/s; 0.8 m/s² sideways on the ring, well inside grip

float LaneRadius(int lane) { return kRoadRadius + (static_cast<float>(lane) - 0.5f * (kLanes - 1)) * kLaneWidth; }

// The ring road's triangles, shared by our scene and Bullet's so both drive on the same mesh.
struct RoadMesh {
  std::vector<Vector3> vertices;
  std::vector<int> indices;
};

RoadMesh RingRoadMesh() {
  RoadMesh m;
  const int across = kLanes + 1;  // lane edges
  for (int s = 0; s < kRoadSegments; ++s) {
    const float a = 2.0f * qm::Mathf::PI * static_cast<float>(s) / kRoadSegments;
    for (int e = 0; e < across; ++e) {
      const float r = kRoadRadius + (static_cast<float>(e) - 0.5f * kLanes) * kLaneWidth;
      m.vertices.push_back({r * std::cos(a), 0.0f, r * std::sin(a)});
    }
  }
  for (int s = 0; s < kRoadSegments; ++s) {
    const int n = (s + 1) % kRoadSegments;
    for (int e = 0; e < kLanes; ++e) {
      const int i0 = s * across + e, i1 = i0 + 1, j0 = n * across + e, j1 = j0 + 1;
      // Wound so the face normal points up (+y), like the other ground meshes.
      m.indices.insert(m.indices.end(), {i0, j0, i1, i1, j0, j1});
    }
  }
  return m;
}

// Where car `i` starts: 25 a lane, spread evenly (37 m apart along a lane, lanes offset),
// facing along increasing angle round the ring.
struct StartPose {
  Vector3 position;
  Vector3 heading;
  float laneRadius;
};

StartPose StartOf(int i) {
  const int perLane = kCars / kLanes;
  const int lane = i % kLanes;
  const float r = LaneRadius(lane);
  const float a = 2.0f * qm::Mathf::PI * (static_cast<float>(i / kLanes) + 0.25f * lane) / perLane;
  return {{r * std::cos(a), 0.05f, r * std::sin(a)}, {-std::sin(a), 0.0f, std::cos(a)}, r};
}

// The lane keeping both benchmarks share: pure pursuit of a point 12 m ahead on the lane
// circle (the small steering the ring needs) and throttle proportional to the speed shortfall
// (none above cruising speed, so the engine brakes). Steering angles in degrees, positive right.
constexpr float kLookAhead = 12.0f;
constexpr float kWheelbase = 2.4f;  // the hatchback's axles are 1.2 m either side of the origin

Vector3 LookAheadPoint(Vector3 p, float laneRadius) {
  const float ahead = std::atan2(p.z, p.x) + kLookAhead / laneRadius;
  return {laneRadius * std::cos(ahead), 0.0f, laneRadius * std::sin(ahead)};
}

float PursuitSteerDeg(Vector3 local) {
  const float dist2 = std::max(local.x * local.x + local.z * local.z, 1.0f);
  return std::atan(2.0f * kWheelbase * local.x / dist2) * qm::Mathf::Rad2Deg;
}

float CruiseThrottle(float forwardSpeed) { return std::clamp((kCruise - forwardSpeed) * 0.4f, 0.0f, 1.0f); }

float LaneError(Vector3 p, float laneRadius) { return std::fabs(std::sqrt(p.x * p.x + p.z * p.z) - laneRadius); }

// One car and the lane it keeps.
struct Driver {
  VehicleController2017* car;
  float laneRadius;
};

// Keeps each car in its lane at cruising speed through the controller's own inputs, as the
// city traffic would.
void Drive(const std::vector<Driver>& drivers) {
  for (const Driver& d : drivers) {
    VehicleController2017* car = d.car;
    const qm::Transform* t = car->transform();
    const Vector3 local = t->InverseTransformPoint(LookAheadPoint(t->position(), d.laneRadius));
    const float speed = Vector3::Dot(car->rigid->velocity(), t->forward());
    car->Move(CruiseThrottle(speed), std::clamp(PursuitSteerDeg(local) / car->maxSteer, -1.0f, 1.0f), false);
  }
}

void PrepareContent() {
  qm::Assets::SetContentRoot(QM_CONTENT_DIR);
  qm::RegisterAudioClipLoader();
  qm::Material::RegisterLoaders();
}

// The headless game's subsystems, in the game's order: input, null renderer, silent audio,
// interface, physics.
void InstallHeadlessSubsystems(qm::World& world) {
  world.AddSubsystem(std::make_unique<qm::InputSubsystem>());
  world.AddSubsystem(qm::RenderSubsystem::CreateNull());
  world.AddSubsystem(std::make_unique<qm::AudioSubsystem>());
  world.AddSubsystem(std::make_unique<qm::UiSubsystem>());
  world.AddSubsystem(std::make_unique<qm::PhysicsSubsystem>());
}

// 100 hatchbacks on the ring road driving at cruising speed after a settling run.
void BM_Physics_100Cars(benchmark::State& state) {
  PrepareContent();
  qm::World world;
  InstallHeadlessSubsystems(world);
  RoadMesh road = RingRoadMesh();
  GameObject::Create("Road")->AddComponent<qm::MeshCollider>()->SetTriangles(std::move(road.vertices),
                                                                             std::move(road.indices));
  GameObject* prefab = qm::Resources::Load("Prefabs/Cars/Hatchback");
  if (!prefab) {
    state.SkipWithError("Prefabs/Cars/Hatchback did not load");
    return;
  }
  std::vector<Driver> drivers;
  for (int i = 0; i < kCars; ++i) {
    const StartPose start = StartOf(i);
    GameObject* go = qm::Instantiate(prefab, start.position, qm::Quaternion::LookRotation(start.heading));
    auto* car = go ? go->GetComponent<VehicleController2017>() : nullptr;
    if (!car) {
      state.SkipWithError("Hatchback instance has no VehicleController2017");
      return;
    }
    drivers.push_back({car, start.laneRadius});
  }
  // Down onto the springs, then up to cruising speed and steady in lane.
  for (int i = 0; i < 50; ++i) world.Step(kStep);
  for (int i = 0; i < 400; ++i) {
    Drive(drivers);
    world.Step(kStep);
  }
  for (auto _ : state) {
    Drive(drivers);
    world.Step(kStep);
  }
  // Sanity for the reader: every car still on the road and moving (a car that left the ring or
  // stalled would make the figure meaningless).
  float minSpeed = 1e9f, maxLaneError = 0;
  for (const Driver& d : drivers) {
    minSpeed = std::min(minSpeed, d.car->rigid->velocity().magnitude());
    maxLaneError = std::max(maxLaneError, LaneError(d.car->rigid->position(), d.laneRadius));
  }
  state.counters["min_kmh"] = minSpeed * 3.6f;
  state.counters["max_lane_err_m"] = maxLaneError;
  state.counters["us_per_car"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kCars * 1e-6,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCars);
}
BENCHMARK(BM_Physics_100Cars)->Unit(benchmark::kMicrosecond);

// ---- The yardstick: Bullet's own raycast vehicle, no game code ------------------------------
// The same 100 cars as far as Bullet's vehicle can describe them: the hatchback's mass, centre
// of mass, body and cabin boxes, wheel mounts, radius, suspension travel, spring and damper, on
// the same ring road mesh, driven by the same lane keeping (steering angle and engine force set
// directly instead of through a controller). World set up like our physics world (10 solver
// iterations, fixed order), one step of 0.02 s.
static_assert(sizeof(Vector3) == 3 * sizeof(float), "the road mesh hands Vector3 arrays to Bullet as packed floats");
btVector3 Bt(Vector3 v) { return {v.x, v.y, v.z}; }
Vector3 Qm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

class BulletHatchbacks {
 public:
  BulletHatchbacks() : road_(RingRoadMesh()) {
    world_.setGravity(btVector3(0, -9.81f, 0));
    world_.getSolverInfo().m_numIterations = 10;
    world_.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
    mesh_ = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(road_.indices.size() / 3), road_.indices.data(), 3 * static_cast<int>(sizeof(int)),
        static_cast<int>(road_.vertices.size()), &road_.vertices[0].x, static_cast<int>(sizeof(Vector3)));
    roadShape_ = std::make_unique<btBvhTriangleMeshShape>(mesh_.get(), true);
    // A static rigid body, not a bare collision object: the default vehicle raycaster only
    // reports hits on rigid bodies, so wheels would never touch a bare object.
    roadBody_ = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, roadShape_.get()));
    world_.addRigidBody(roadBody_.get());

    // Body frame = centre of mass; the prefab's boxes and mounts are given from the car origin.
    const btVector3 com(0, 0.4f, 0.05f);
    btTransform shell = btTransform::getIdentity(), cabin = btTransform::getIdentity();
    shell.setOrigin(btVector3(0, 0.55f, 0) - com);
    cabin.setOrigin(btVector3(0, 1.1f, -0.25f) - com);
    chassis_.addChildShape(shell, &shellBox_);
    chassis_.addChildShape(cabin, &cabinBox_);
    btVector3 inertia;
    chassis_.calculateLocalInertia(kMass, inertia);
    tuning_.m_suspensionStiffness = 30000.0f / kMass;  // Bullet scales spring and damper by mass
    tuning_.m_suspensionCompression = 3000.0f / kMass;
    tuning_.m_suspensionDamping = 3000.0f / kMass;
    tuning_.m_maxSuspensionTravelCm = 20.0f;
    tuning_.m_frictionSlip = 1.0f;
    const float mx[4] = {-0.78f, 0.78f, -0.78f, 0.78f}, mz[4] = {1.2f, 1.2f, -1.2f, -1.2f};
    for (int i = 0; i < kCars; ++i) {
      const StartPose start = StartOf(i);
      const qm::Quaternion q = qm::Quaternion::LookRotation(start.heading);
      btTransform t(btQuaternion(q.x, q.y, q.z, q.w), Bt(start.position) + quatRotate(btQuaternion(q.x, q.y, q.z, q.w), com));
      btRigidBody::btRigidBodyConstructionInfo ci(kMass, nullptr, &chassis_, inertia);
      ci.m_startWorldTransform = t;
      ci.m_linearDamping = 0.1f * 0.02f;  // roughly the prefab's drag per step; negligible cost
      auto body = std::make_unique<btRigidBody>(ci);
      body->setActivationState(DISABLE_DEACTIVATION);
      world_.addRigidBody(body.get());
      auto v = std::make_unique<btRaycastVehicle>(tuning_, body.get(), &raycaster_);
      v->setCoordinateSystem(0, 1, 2);
      world_.addAction(v.get());
      for (int w = 0; w < 4; ++w)
        v->addWheel(btVector3(mx[w], 0.4f, mz[w]) - com, btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.2f, 0.3f, tuning_,
                    w < 2);
      cars_.push_back({std::move(body), std::move(v), start.laneRadius});
    }
  }
  ~BulletHatchbacks() {
    for (Car& c : cars_) {
      world_.removeAction(c.vehicle.get());
      world_.removeRigidBody(c.body.get());
    }
    world_.removeRigidBody(roadBody_.get());
  }
  BulletHatchbacks(const BulletHatchbacks&) = delete;
  BulletHatchbacks& operator=(const BulletHatchbacks&) = delete;

  // The same lane keeping as ours; rear-wheel drive, full throttle worth 2 x 1500 N.
  void Drive() {
    for (Car& c : cars_) {
      const btTransform& t = c.body->getWorldTransform();
      const Vector3 local = Qm(t.invXform(Bt(LookAheadPoint(Qm(t.getOrigin()), c.laneRadius))));
      const float steer = std::clamp(PursuitSteerDeg(local), -43.0f, 43.0f) * qm::Mathf::Deg2Rad;
      const float speed = c.body->getLinearVelocity().dot(t.getBasis().getColumn(2));
      const float force = CruiseThrottle(speed) * 1500.0f;
      for (int w = 0; w < 2; ++w) c.vehicle->setSteeringValue(steer, w);
      for (int w = 2; w < 4; ++w) c.vehicle->applyEngineForce(force, w);
    }
  }
  void Step() { world_.stepSimulation(static_cast<btScalar>(kStep), 0, static_cast<btScalar>(kStep)); }

  float MinSpeed() const {
    float m = 1e9f;
    for (const Car& c : cars_) m = std::min(m, c.body->getLinearVelocity().length());
    return m;
  }
  float MaxLaneError() const {
    float m = 0;
    for (const Car& c : cars_) m = std::max(m, LaneError(Qm(c.body->getWorldTransform().getOrigin()), c.laneRadius));
    return m;
  }

 private:
  static constexpr float kMass = 1000.0f;
  struct Car {
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btRaycastVehicle> vehicle;
    float laneRadius;
  };
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
  btDefaultVehicleRaycaster raycaster_{&world_};
  RoadMesh road_;
  std::unique_ptr<btTriangleIndexVertexArray> mesh_;
  std::unique_ptr<btBvhTriangleMeshShape> roadShape_;
  std::unique_ptr<btRigidBody> roadBody_;
  btBoxShape shellBox_{btVector3(0.82f, 0.32f, 1.85f)};
  btBoxShape cabinBox_{btVector3(0.72f, 0.25f, 0.95f)};
  btCompoundShape chassis_;
  btRaycastVehicle::btVehicleTuning tuning_;
  std::vector<Car> cars_;
};

void BM_Physics_100Cars_BulletRaycastVehicle(benchmark::State& state) {
  BulletHatchbacks scene;
  for (int i = 0; i < 50; ++i) scene.Step();  // same settling as ours
  for (int i = 0; i < 400; ++i) {
    scene.Drive();
    scene.Step();
  }
  for (auto _ : state) {
    scene.Drive();
    scene.Step();
  }
  state.counters["min_kmh"] = scene.MinSpeed() * 3.6f;
  state.counters["max_lane_err_m"] = scene.MaxLaneError();
  state.counters["us_per_car"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kCars * 1e-6,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCars);
}
BENCHMARK(BM_Physics_100Cars_BulletRaycastVehicle)->Unit(benchmark::kMicrosecond);

}  // namespace
