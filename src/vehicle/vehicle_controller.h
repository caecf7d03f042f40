#pragma once
// The drivable car: three inputs (throttle, steering, hand brake) become wheel torques and
// steering angles, an automatic gearbox runs as a routine, and the engine revs, wheel models,
// cabin steering wheel and lamps follow.
//
// The car has exactly four wheel colliders in a fixed order: 0 and 1 the steered front pair,
// 2 and 3 the driven rear pair. Every physics write happens in Update (once a frame), never in
// the fixed step; with the fixed 0.02 s step and one frame per step they meet one to one.
// Speeds here are in miles per hour (body speed in m/s × 2.236936), torques in N·m, angles in
// degrees.

#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/core/validation.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"

namespace Quillmoor {

class VehicleAudio2017;

// Metres per second to miles per hour.
inline constexpr float kMphPerMetrePerSecond = 2.236936f;
// Throttle inside ±this counts as "no pedal" (engine braking).
inline constexpr float kPedalDeadZone = 0.07f;

class VehicleController2017 final : public qm::Behaviour {
  QM_COMPONENT(VehicleController2017)

 public:
  // The cabin wheel and the lamps are left out of the cars that have none.
  void Validate(qm::ContentProblems& p) const override {
    p.RequireAll("Wheel_Colliders", Wheel_Colliders);
    p.RequireAll("Wheel_Transforms", Wheel_Transforms);
  }
  // Car data: authored true on every car; false skips the engine step (controls freeze).
  bool canControll = false;
  std::vector<qm::Ref<qm::WheelCollider>> Wheel_Colliders;  // FL, FR, RL, RR
  std::vector<qm::Ref<qm::Transform>> Wheel_Transforms;     // visible wheels, same order
  qm::Ref<qm::Transform> steeringWheel;                      // optional cabin wheel model
  float currentSpeed = 0;      // mph
  float enginePower = 1400;    // drive-torque scale, N·m
  float brakePower = 1400;     // brake-torque scale, N·m
  std::vector<float> gearsPower;  // torque multiplier per gear (at least numberOfGears entries)
  qm::Vector3 COM;             // centre of mass, body-local metres
  float maxSteer = 43;         // degrees
  float maxSpeed = 74;         // mph at which the body drag is raised
  float throttleInput = 0;     // -1..1, positive forward
  float steerInput = 0;        // -1..1, positive right
  bool handBrake = false;
  qm::Vector3 velocity;        // world m/s, last frame
  qm::Vector3 localVel;        // the same in the car's axes
  bool reversing = false;      // localVel.z < 0
  qm::Ref<qm::Rigidbody> rigid;
  int numberOfGears = 10;
  int currentGear = 0;         // 0-based
  float GearFactor = 0;        // 0..1, smoothed place of the speed inside the gear's band
  float Revs = 0;              // 0..1, for the engine sound
  float GearShiftDelay = 0.3f; // seconds an up-shift takes
  qm::Ref<VehicleAudio2017> audioCar;
  std::vector<qm::Ref<qm::Light>> brakeLights;
  std::vector<qm::Ref<qm::Light>> reverseLights;
  qm::Asset<qm::Material> lightMaterial;  // "_Intensity" mirrors the brake lamps
  float nextGearSpeed = 300;   // mph spanning the whole gear range

  // Sets the three inputs at once.
  void Move(float motor, float steer, bool hand);
  // Intensity of every reverse lamp (type true) or brake lamp (type false).
  void LightIntensity(bool type, float value);
  static float CurveFactor(float factor) { return 1.0f - (1.0f - factor) * (1.0f - factor); }
  static float ULerp(float from, float to, float value) { return (1.0f - value) * from + value * to; }

  void CalculateGearFactor();
  void CalculateRevs();
  void VehicleEngine();
  // The endless gearbox routine (started by Start).
  qm::Routine GearChanging();

  void Start() override;
  void Update() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("canControll", canControll);
    v.Field("Wheel_Colliders", Wheel_Colliders);
    v.Field("Wheel_Transforms", Wheel_Transforms);
    v.Field("steeringWheel", steeringWheel);
    v.Field("currentSpeed", currentSpeed);
    v.Field("enginePower", enginePower);
    v.Field("brakePower", brakePower);
    v.Field("gearsPower", gearsPower);
    v.Field("COM", COM);
    v.Field("maxSteer", maxSteer);
    v.Field("maxSpeed", maxSpeed);
    v.Field("throttleInput", throttleInput);
    v.Field("steerInput", steerInput);
    v.Field("handBrake", handBrake);
    v.Field("velocity", velocity);
    v.Field("localVel", localVel);
    v.Field("reversing", reversing);
    v.Field("rigid", rigid);
    v.Field("numberOfGears", numberOfGears);
    v.Field("currentGear", currentGear);
    v.Field("GearFactor", GearFactor);
    v.Field("Revs", Revs);
    v.Field("GearShiftDelay", GearShiftDelay);
    v.Field("audioCar", audioCar);
    v.Field("brakeLights", brakeLights);
    v.Field("reverseLights", reverseLights);
    v.Field("lightMaterial", lightMaterial);
    v.Field("nextGearSpeed", nextGearSpeed);
  }

 private:
  qm::WheelCollider* Wheel(std::size_t i) const {
    return i < Wheel_Colliders.size() ? Wheel_Colliders[i].get() : nullptr;
  }
  float GearPower() const;
  void SetLampMaterial(float value);
  void SetEngineVolume(float volume);
};

}  // namespace Quillmoor
