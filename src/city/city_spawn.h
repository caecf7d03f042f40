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

// Gives the DayNight on the same object the scene's sun (found by name when its field is empty)
// before that DayNight wakes: list this component first on the object.
class DayNightSunLink final : public qm::Behaviour {
  QM_COMPONENT(DayNightSunLink)

 public:
  std::string _sunName = "Sun";

  void Awake() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_sunName", _sunName);
  }
};

}  // namespace Gridwell
