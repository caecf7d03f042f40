/*
 * Turns stored driver input into wheel torque, steering, brakes and lamps each frame, while a
 * routine begun in Start picks the gear. Move only stores the input; Update runs VehicleEngine on
 * it, then refreshes speed and direction from the body and places the wheel models. The two sides
 * meet in shared fields: the routine reads currentSpeed and reversing and sets currentGear, which
 * selects the torque factor and the rev range.
 */
#include "vehicle/vehicle_controller.h"

#include <cmath>
#include <string>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "vehicle/vehicle_effects.h"

namespace Quillmoor {

using qm::Mathf::Clamp;
using qm::Mathf::Clamp01;

void VehicleController2017::Move(float motor, float steer, bool hand) {
  throttleInput = motor;
  steerInput = steer;
  handBrake = hand;
}

void VehicleController2017::LightIntensity(bool type, float value) {
  for (const auto& lamp : type ? reverseLights : brakeLights)
    if (qm::Light* l = lamp.get()) l->intensity = value;
}

void VehicleController2017::SetLampMaterial(float value) {
  if (qm::Material* m = lightMaterial.get()) m->SetFloat("_Intensity", value);
}

void VehicleController2017::SetEngineVolume(float volume) {
  if (VehicleAudio2017* a = audioCar.get())
    if (qm::AudioSource* s = a->audioSource.get()) s->volume = volume;
}

float VehicleController2017::GearPower() const {
  if (currentGear >= 0 && static_cast<std::size_t>(currentGear) < gearsPower.size())
    return gearsPower[static_cast<std::size_t>(currentGear)];
  return 0.0f;  // a short gear table is a content fault, reported once in Start
}

void VehicleController2017::Start() {
  StartRoutine("GearChanging", GearChanging());
  rigid = GetComponent<qm::Rigidbody>();
  if (qm::Rigidbody* body = rigid.get()) {
    body->SetCenterOfMass(COM);
    body->interpolate = true;
  }
  audioCar = GetComponent<VehicleAudio2017>();
  // The car data is assumed complete; name the gaps that would otherwise fail silently.
  if (Wheel_Colliders.size() < 4 || Wheel_Transforms.size() < Wheel_Colliders.size())
    qm::Log::Warning("VehicleController2017 on '" + name() +
                     "': needs four wheel colliders and as many wheel transforms");
  // A negative gear count is taken as zero, since casting it to an unsigned size would give a huge
  // number.
  if (gearsPower.size() < static_cast<std::size_t>(numberOfGears > 0 ? numberOfGears : 0))
    qm::Log::Warning("VehicleController2017 on '" + name() + "': gearsPower has " +
                     std::to_string(gearsPower.size()) + " entries for " +
                     std::to_string(numberOfGears) + " gears; missing gears give no torque");
}

void VehicleController2017::Update() {
  // Runs before the speed is refreshed, so the torque, steering limit and brake choice use
  // currentSpeed and reversing from the previous frame.
  VehicleEngine();

  qm::Rigidbody* body = rigid.get();
  if (body) velocity = body->velocity();
  currentSpeed = velocity.magnitude() * kMphPerMetrePerSecond;
  localVel = transform()->InverseTransformDirection(velocity);
  reversing = localVel.z < 0.0f;

  for (std::size_t i = 0; i < Wheel_Colliders.size() && i < Wheel_Transforms.size(); ++i) {
    qm::WheelCollider* wheel = Wheel_Colliders[i].get();
    qm::Transform* model = Wheel_Transforms[i].get();
    if (!wheel || !model) continue;
    qm::Vector3 pos;
    qm::Quaternion rot;
    wheel->GetWorldPose(pos, rot);
    model->SetPositionAndRotation(pos, rot);
  }

  if (qm::Transform* wheelModel = steeringWheel.get()) {
    // Reads the angle applied to wheel 0, not the raw input, so the model shows the steer after
    // the speed limit.
    const float steer = Wheel(0) ? Wheel(0)->steerAngle : 0.0f;
    wheelModel->SetRotation(transform()->rotation() * qm::Quaternion::Euler(34.0f, 0.0f, -steer));
  }
}

void VehicleController2017::VehicleEngine() {
  CalculateRevs();
  if (!canControll) return;  // torques, brakes, steering and lamps keep their last values

  // The drag switch is the car's only speed limit.
  if (qm::Rigidbody* body = rigid.get()) body->drag = currentSpeed < maxSpeed ? 0.1f : 0.3f;

  // Rear-wheel drive; backwards the torque never exceeds half the engine power.
  const float motor = Clamp(enginePower * throttleInput * GearPower(), -enginePower / 2.0f, enginePower);
  for (std::size_t i = 2; i < 4; ++i)
    if (qm::WheelCollider* w = Wheel(i)) w->motorTorque = motor;

  // Full lock up to 10 mph, then a bound falling as 1/speed (at 20 mph half of maxSteer).
  float steer = steerInput * maxSteer;
  // Standstill is left out to avoid dividing by zero. With maxSteer 30 the bound is 60 at 5 mph,
  // which limits nothing for input within -1 to 1, and 7.5 at 40 mph.
  if (currentSpeed > 0.0f) {
    const float bound = maxSteer / (currentSpeed / 10.0f);
    steer = Clamp(steer, -bound, bound);
  }
  for (std::size_t i = 0; i < 2; ++i)
    if (qm::WheelCollider* w = Wheel(i)) w->steerAngle = steer;

  auto brake = [this](std::size_t i, float torque) {
    if (qm::WheelCollider* w = Wheel(i)) w->brakeTorque = torque;
  };
  // The first matching case wins, so the hand brake overrides the pedal. Brake torque stays on a
  // wheel until it is written again.
  if (handBrake) {
    brake(2, brakePower);  // the front pair keeps whatever it had
    brake(3, brakePower);
    LightIntensity(false, 1.0f);
    SetLampMaterial(0.1f);
  } else if (throttleInput >= -kPedalDeadZone && throttleInput <= kPedalDeadZone) {
    for (std::size_t i = 0; i < 4; ++i) brake(i, brakePower / 5.0f);  // engine braking
    LightIntensity(false, 0.0f);
    SetLampMaterial(0.0f);
  } else if ((throttleInput < 0.0f && !reversing) || (throttleInput > 0.0f && reversing)) {
    // Pedal against the motion: brake, front harder; the motor torque above stays applied.
    brake(0, brakePower * std::fabs(throttleInput));
    // With brakePower 1000 and throttleInput -0.6, each front wheel gets 600 and each rear wheel
    // 300.
    brake(1, brakePower * std::fabs(throttleInput));
    brake(2, brakePower * std::fabs(throttleInput * 0.5f));
    brake(3, brakePower * std::fabs(throttleInput * 0.5f));
    LightIntensity(false, 1.0f);
    SetLampMaterial(0.1f);
  } else {
    // Clears the torque that an earlier coasting or braking frame left on the wheels.
    for (std::size_t i = 0; i < 4; ++i) brake(i, 0.0f);
    LightIntensity(false, 0.0f);
    SetLampMaterial(0.0f);
  }

  LightIntensity(true, 0.0f);
  // Comes after the brake cases, so backing up under throttle turns the brake lamps off even when
  // the hand brake has just lit them.
  if (reversing && throttleInput < 0.0f) {
    LightIntensity(false, 0.0f);
    SetLampMaterial(0.0f);
    LightIntensity(true, 1.0f);
  }
}

// Finds how far the speed has come through the current gear's share of nextGearSpeed, then eases
// GearFactor towards it. With 5 gears, gear 2 covers 0.4 to 0.6, so a speed ratio of 0.5 gives a
// target of 0.5.
void VehicleController2017::CalculateGearFactor() {
  const float step = 1.0f / static_cast<float>(numberOfGears);
  const float low = step * static_cast<float>(currentGear);
  const float high = step * static_cast<float>(currentGear + 1);
  const float f = std::fabs(currentSpeed / nextGearSpeed);
  const float target = low == high ? 0.0f : Clamp01((f - low) / (high - low));
  // A 0.02 s frame closes a tenth of the gap; the clamp keeps frames longer than 0.2 s from
  // overshooting.
  GearFactor = qm::Mathf::Lerp(GearFactor, target, Clamp01(qm::Time::deltaTime() * 5.0f));
}

void VehicleController2017::CalculateRevs() {
  CalculateGearFactor();
  const float g = static_cast<float>(currentGear) / static_cast<float>(numberOfGears);
  const float rangeLow = ULerp(0.0f, 1.0f, CurveFactor(g));
  const float rangeHigh = ULerp(1.0f, 1.0f, g);
  Revs = ULerp(rangeLow, rangeHigh, GearFactor);
}

qm::Routine VehicleController2017::GearChanging() {
  for (;;) {
    co_await qm::Wait::Seconds(0.01f);
    // Moving backwards drops straight to gear 0, without the volume dip or delay of a shift.
    if (reversing) {
      currentGear = 0;
      continue;
    }
    const float f = std::fabs(currentSpeed / nextGearSpeed);
    const float down = static_cast<float>(currentGear) / static_cast<float>(numberOfGears);
    const float up = static_cast<float>(currentGear + 1) / static_cast<float>(numberOfGears);
    // Neighbouring gears share a border, and the strict comparisons keep a speed exactly on it
    // from flipping between them. With 5 gears, gear 2 holds from 0.4 to 0.6; a ratio of 0.65
    // shifts up to gear 3, which holds from 0.6 to 0.8.
    if (currentGear >= 1 && f < down) {
      SetEngineVolume(0.7f);
      co_await qm::Wait::Seconds(0.0f);
      SetEngineVolume(1.0f);
      --currentGear;
    } else if (f > up && currentGear < numberOfGears - 1) {
      SetEngineVolume(0.3f);
      // The gear number changes only after this wait, so torque and revs still follow the old gear
      // during the shift.
      co_await qm::Wait::Seconds(GearShiftDelay);
      SetEngineVolume(1.0f);
      ++currentGear;
    }
  }
}

QM_REGISTER_COMPONENT(VehicleController2017);

}  // namespace Quillmoor
