#pragma once
// Where a city mode group starts the car. With `_atCrossing`, this object moves when it wakes
// to the street `_approach` metres before the signalled crossing ("Junction") of the generated
// city nearest to it, in the right lane and facing the lights (so it must wake after the city
// generator); otherwise it stays where it was placed. The level set-up's SpawnPoint on the same
// object (listed after this one) hands the place to the car spawner; the scene's default spawn
// point (found by name: a prefab cannot reference the scene that places it) is moved there
// too, so whatever starts from it starts in the city.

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
