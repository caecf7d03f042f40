// Physics step cost: many wheeled cars on a ground mesh, our wheel model against Bullet's own
// raycast vehicle on the same ground.

#include <benchmark/benchmark.h>

#include <memory>

#include "platform/core/gameobject.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "physics_baseline.h"

namespace {

using namespace qm;

// The test car: 1200 kg box body, four wheels, driving in a circle.
void AddCar(Vector3 pos) {
  GameObject* root = GameObject::Create("Car");
  root->transform()->SetPosition(pos);
  root->AddComponent<Rigidbody>()->mass = 1200.0f;
  auto* box = root->AddComponent<BoxCollider>();
  box->SetSize({1.7f, 0.6f, 4.0f});
  box->SetCenter({0, 0.35f, 0});
  const Vector3 at[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
  for (int i = 0; i < 4; ++i) {
    GameObject* w = GameObject::Create("Wheel", root->transform());
    w->transform()->SetLocalPosition(at[i]);
    auto* wc = w->AddComponent<WheelCollider>();
    if (i < 2) wc->steerAngle = 15.0f;
    else wc->motorTorque = 200.0f;
  }
}

// 200 cars on the ground; with range(0) static boxes scattered between them (a city block's
// worth of kerbs and walls) and range(0) / 5 look-ahead rays a step.
void BM_Physics_Step_200Cars(benchmark::State& state) {
  World world;
  auto* physics = world.AddSubsystem(std::make_unique<PhysicsSubsystem>());
  GameObject* ground = GameObject::Create("Ground");
  const float h = 1000.0f;
  ground->AddComponent<MeshCollider>()->SetTriangles({{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}}, {0, 2, 1, 0, 3, 2});
  const int cars = 200;
  for (int i = 0; i < cars; ++i)
    AddCar({static_cast<float>(i % 15) * 30.0f - 210.0f, 0.5f, static_cast<float>(i / 15) * 30.0f - 210.0f});
  const int boxes = static_cast<int>(state.range(0));
  for (int i = 0; i < boxes; ++i) {
    GameObject* b = GameObject::Create("Box");
    b->transform()->SetPosition({static_cast<float>(i % 40) * 15.0f - 292.0f, 1.0f, static_cast<float>(i / 40) * 15.0f - 292.0f});
    b->AddComponent<BoxCollider>()->SetSize({1, 2, 1});
  }
  for (int i = 0; i < 100; ++i) physics->FixedStep(0.02f);  // settled and rolling
  const int rays = boxes / 5;
  for (auto _ : state) {
    for (int r = 0; r < rays; ++r) {
      RaycastHit hit;
      float x = static_cast<float>(r % 15) * 30.0f - 210.0f, z = static_cast<float>(r / 15) * 30.0f - 210.0f;
      benchmark::DoNotOptimize(Physics::Raycast({x, 1, z}, {0, 0, 1}, hit, 30.0f));
    }
    physics->FixedStep(0.02f);
  }
  state.counters["us_per_car"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * cars * 1e-6,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Physics_Step_200Cars)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_Physics_Step_200Cars_BulletRaycastVehicle(benchmark::State& state) {
  const int cars = 200;
  physics_baseline::RaycastVehicleScene scene(cars);
  for (int i = 0; i < 100; ++i) scene.Step(0.02f);
  for (auto _ : state) scene.Step(0.02f);
  // Sanity: cars that stand on their wheels drive off; a car lying on the ground barely moves.
  state.counters["first_car_kmh"] = scene.SpeedOfFirstCar() * 3.6;
  state.counters["us_per_car"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * cars * 1e-6,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Physics_Step_200Cars_BulletRaycastVehicle)->Unit(benchmark::kMicrosecond);

}  // namespace
