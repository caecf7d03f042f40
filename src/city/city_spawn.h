#pragma once
// Moves the driving scene's spawn point to this object when it wakes, so a mode group that
// brings its own place to start (a city street) can say where the car appears. The scene's
// spawn point is found by object name (a prefab cannot reference the scene that places it);
// the car spawner reads it on its first frame, after every Awake.
//
// With `_atCrossing`, the car starts instead on the street `_approach` metres before the
// signalled crossing ("Junction") of the generated city nearest to this object, in the right
// lane and facing the lights; this object must then wake after the city generator.

#include <string>

#include "platform/core/component.h"

namespace Gridwell {

class CitySpawnPoint final : public qm::Behaviour {
  QM_COMPONENT(CitySpawnPoint)

 public:
  std::string _spawnName = "DefaultSpawn";
  bool _atCrossing = false;
  float _approach = 30.0f;
  float _laneOffset = 3.0f;  // metres right of the street's centre line

  void Awake() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_spawnName", _spawnName);
    v.Field("_atCrossing", _atCrossing);
    v.Field("_approach", _approach);
    v.Field("_laneOffset", _laneOffset);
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
