#pragma once
// The city's day and night looks. The look is chosen when the component is created (from
// `setNightOnEnable`) and again by SetTimeOfADay: paired day/night materials are swapped on
// every renderer under "City-Maker" (shared materials, so everything using them changes), the
// sky material is set, the sun goes black at night, the ambient light dims at night, and the
// street-light glow meshes (objects named "_LightV", anywhere) are shown at night only.
// Traffic cars show their own "_LightV" lamps when they start at night.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/render/material.h"

namespace qm {
class World;
}

namespace Gridwell {

class DayNight final : public qm::Component {
  QM_COMPONENT(DayNight)

 public:
  // Each World lists its DayNights: the city generator asks for the look after every pass, and
  // searching every object of a built city for it cost a fifth of a build.
  DayNight();
  ~DayNight() override;
  // The first DayNight on an active object of the current World (as FindObjectOfType finds
  // it), or null.
  static DayNight* FindActive();
  std::vector<qm::Asset<qm::Material>> materialDay;
  std::vector<qm::Asset<qm::Material>> materialNight;  // materialNight[k] pairs with materialDay[k]
  qm::Asset<qm::Material> skyboxDay, skyboxNight;
  qm::Ref<qm::GameObject> directionalLight;  // the sun
  bool setNightOnEnable = false;
  bool isNight = false;
  // Ambient light at night; by day the scene's own ambient (as it was when the component was
  // created) comes back.
  qm::Color ambientNight{0.05f, 0.06f, 0.1f, 1.0f};

  void Awake() override;
  // Puts back the ambient light and sky it found, so the look ends with its scene.
  void OnDestroy() override;
  void SetTimeOfADay(bool night);
  void ChangeMaterial();
  void ChangeSkybox();
  void SetStreetLights();

  template <class V>
  void Reflect(V& v) {
    v.Field("materialDay", materialDay);
    v.Field("materialNight", materialNight);
    v.Field("skyboxDay", skyboxDay);
    v.Field("skyboxNight", skyboxNight);
    v.Field("directionalLight", directionalLight);
    v.Field("setNightOnEnable", setNightOnEnable);
    v.Field("isNight", isNight);
    v.Field("ambientNight", ambientNight);
    v.Method("SetTimeOfADay", &DayNight::SetTimeOfADay);
    v.Method("ChangeMaterial", &DayNight::ChangeMaterial);
    v.Method("ChangeSkybox", &DayNight::ChangeSkybox);
    v.Method("SetStreetLights", &DayNight::SetStreetLights);
  }

 private:
  qm::World* world_ = nullptr;  // whose list holds it
  qm::Color ambientDay_;
  qm::Asset<qm::Material> skyBefore_;
  bool ambientTaken_ = false;
};

// Scrolls a water surface's waves: "_WaveOffset" of its shared material follows the game time,
// the material's "WaveSpeed" and "_WaveScale".
class WaterSample final : public qm::Component {
  QM_COMPONENT(WaterSample)

 public:
  void Start() override;
  void Update() override;

  template <class V>
  void Reflect(V&) {}

 private:
  qm::Material* material_ = nullptr;
};

}  // namespace Gridwell
