#pragma once
// The sensory side of the car: engine and gear sound, crash sound, skid marks with their
// sound (vehicle/skid_marks.h), turn indicators and the horn. They only read the vehicle
// controller; the controller in turn ducks the engine volume during gear shifts through VehicleAudio2017::audioSource.

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/core/validation.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "vehicle/skid_marks.h"

namespace Quillmoor {

class VehicleController2017;

// On the car object, beside the controller and the engine audio source.
class VehicleAudio2017 final : public qm::Behaviour {
  QM_COMPONENT(VehicleAudio2017)

 public:
  void Validate(qm::ContentProblems& p) const override { p.Require("crashSound", crashSound); }
  qm::Asset<qm::AudioClip> EngineSound;     // looping engine clip
  qm::Ref<qm::AudioSource> gearSource;      // made at start: 2D, no loop
  qm::Asset<qm::AudioClip> gearShiftClip;
  float gearVolume = 1.0f;
  float pitchMultiplier = 1.0f;
  float PitchMin = 0.4343f;                 // pitch at zero revs
  float PitchMax = 1.7f;                    // pitch at full revs, and the ceiling
  qm::Ref<qm::AudioSource> audioSource;     // the car's engine source
  qm::Ref<VehicleController2017> m_CarController;
  float crashVelocity = 10.0f;              // m/s of relative speed that sounds a crash
  std::string garageSceneName = "Garage";   // the car stays silent in this scene
  qm::Ref<qm::AudioSource> crashSound;

  static float ULerp(float from, float to, float value) { return (1.0f - value) * from + value * to; }
  // Plays the gear-shift clip on gearSource (nothing in the driving loop calls it).
  void ChangeGear();

  void Start() override;
  void Update() override;
  void OnCollisionEnter(const qm::Collision& collision) override;

  template <class V>
  void Reflect(V& v) {
    v.Field("EngineSound", EngineSound);
    v.Field("gearSource", gearSource);
    v.Field("gearShiftClip", gearShiftClip);
    v.Field("gearVolume", gearVolume);
    v.Field("pitchMultiplier", pitchMultiplier);
    v.Field("PitchMin", PitchMin);
    v.Field("PitchMax", PitchMax);
    v.Field("audioSource", audioSource);
    v.Field("m_CarController", m_CarController);
    v.Field("crashVelocity", crashVelocity);
    v.Field("garageSceneName", garageSceneName);
    v.Field("crashSound", crashSound);
    v.Method("ChangeGear", &VehicleAudio2017::ChangeGear);
  }
};

// Turn indicators that blink on the side nearer to a target. flashLights[0] is the left lamp,
// flashLights[1] the right one.
class FlashLight final : public qm::Behaviour {
  QM_COMPONENT(FlashLight)

 public:
  void Validate(qm::ContentProblems& p) const override { p.RequireAll("flashLights", flashLights); }
  std::vector<qm::Ref<qm::Light>> flashLights;
  float distanceRight = 0;
  float distanceLeft = 0;
  qm::Ref<qm::Transform> tLeft;
  qm::Ref<qm::Transform> tRight;
  qm::Ref<qm::Transform> tTarget;
  float flashTime = 0.47f;  // seconds per half period (scaled time)
  bool isActive = false;
  bool fRight = false;
  bool fLeft = false;

  void SetTarget(qm::Transform* newTarget) { tTarget = newTarget; }
  // Routine bodies; started and stopped by the names "RightFlashing" / "LeftFlashing".
  qm::Routine RightFlashing();
  qm::Routine LeftFlashing();

  void Start() override;
  void Update() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("flashLights", flashLights);
    v.Field("distanceRight", distanceRight);
    v.Field("distanceLeft", distanceLeft);
    v.Field("tLeft", tLeft);
    v.Field("tRight", tRight);
    v.Field("tTarget", tTarget);
    v.Field("flashTime", flashTime);
    v.Field("isActive", isActive);
    v.Field("fRight", fRight);
    v.Field("fLeft", fLeft);
    v.Method("SetTarget", &FlashLight::SetTarget);
  }

 private:
  qm::Routine FindLamps();
  void SetLamp(std::size_t i, float intensity);
};

// The horn: plays the audio source of the scene object named "HornSource" while the horn
// button is held.
class VehicleHorn final : public qm::Behaviour {
  QM_COMPONENT(VehicleHorn)

 public:
  qm::Ref<qm::AudioSource> hornSource;  // found at the end of the first frame
  qm::Asset<qm::AudioClip> horn;        // content only; the source carries the clip it plays

  void HornOn();
  void HornOff();

  void Start() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("hornSource", hornSource);
    v.Field("horn", horn);
    v.Method("HornOn", &VehicleHorn::HornOn);
    v.Method("HornOff", &VehicleHorn::HornOff);
  }

 private:
  qm::Routine FindSource();
};

}  // namespace Quillmoor
