#pragma once
// Moves the driving scene's spawn point to this object when it wakes, so a mode group that
// brings its own place to start (a city street) can say where the car appears. The scene's
// spawn point is found by object name (a prefab cannot reference the scene that places it);
// the car spawner reads it on its first frame, after every Awake.

#include <string>

#include "platform/core/component.h"

namespace Gridwell {

class CitySpawnPoint final : public qm::Behaviour {
  QM_COMPONENT(CitySpawnPoint)

 public:
  std::string _spawnName = "DefaultSpawn";

  void Awake() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_spawnName", _spawnName);
  }
};

}  // namespace Gridwell
