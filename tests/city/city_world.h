#pragma once
// A headless world for the city tests: input, null renderer, silent audio, interface and
// physics, the real content, and helpers to build small road fixtures in code.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/world.h"

namespace Gridwell {
class GridwellWaypointsContainer;
class TrafficLight;
}  // namespace Gridwell

namespace Gridwell::Testing {

class CityWorld : public ::testing::Test {
 protected:
  static constexpr double kFrame = 0.02;
  CityWorld();
  ~CityWorld() override;

  void Frame() { world.Step(kFrame); }
  void Run(double seconds, const std::function<void()>& everyFrame = {});
  // Loads a scene file (content-relative) into the active scene; false with the errors logged.
  bool LoadScene(const std::string& path);

  // A static ground quad at y = 0 of the given half size.
  qm::GameObject* Ground(float half = 500.0f);
  // A lane container with points (local = world here) as children.
  GridwellWaypointsContainer* Lanes(const std::string& name, const std::vector<qm::Vector3>& points);
  // A solid box (a building).
  qm::GameObject* Block(qm::Vector3 centre, qm::Vector3 size);

  qm::LogCapture log;
  qm::World world;
};

}  // namespace Gridwell::Testing
