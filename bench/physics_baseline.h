#pragma once
// Bullet's own btRaycastVehicle cars with no game code, for benchmarks: the yardstick our wheel
// model's cost is compared with. Not for game code.

#include <memory>

namespace qm::physics_baseline {

class RaycastVehicleScene {
 public:
  // `cars` cars like the test car (1200 kg, four 0.34 m wheels) on a flat mesh ground,
  // driving in circles.
  explicit RaycastVehicleScene(int cars);
  ~RaycastVehicleScene();
  RaycastVehicleScene(const RaycastVehicleScene&) = delete;
  RaycastVehicleScene& operator=(const RaycastVehicleScene&) = delete;

  void Step(float dt);  // one fixed step
  float SpeedOfFirstCar() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qm::physics_baseline
