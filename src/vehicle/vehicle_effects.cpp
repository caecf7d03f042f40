/*
 * Three independent components turn the car's state into sound and light. The engine sound takes
 * its pitch each frame from the revs of the controller on the same object, and hard collisions
 * trigger the crash source. The indicators compare each lamp's distance to a target and hand over
 * between two named blink routines, with fRight and fLeft recording which side has started.
 * Indicators and horn look up their references in a routine at the end of a frame, so their other
 * methods tolerate empty references until then.
 */
#include "vehicle/vehicle_effects.h"

#include <cmath>
#include <string_view>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/text.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "vehicle/vehicle_controller.h"

namespace Quillmoor {

// ---- VehicleAudio2017 -------------------------------------------------------------------------

void VehicleAudio2017::ChangeGear() {
  if (qm::AudioSource* s = gearSource.get()) {
    s->clip = gearShiftClip;
    s->Play();
  }
}

void VehicleAudio2017::Start() {
  m_CarController = GetComponent<VehicleController2017>();

  // The car's own engine source is the one already there; the gear source is added after it.
  qm::AudioSource* engine = GetComponent<qm::AudioSource>();
  qm::AudioSource* gear = gameObject()->AddComponent<qm::AudioSource>();
  gear->loop = false;
  gear->playOnAwake = false;
  gear->spatialBlend = 0.0f;
  gear->volume = gearVolume;
  gearSource = gear;

  audioSource = engine;
  if (engine) {
    engine->clip = EngineSound;
    engine->loop = true;
    engine->Play();
  }

  const qm::Scene* scene = qm::World::Current().activeScene();
  const std::string_view sceneName = scene ? std::string_view(scene->name) : std::string_view();
  // Either test is enough: a scene called "Garage_2" matches by substring whatever garageSceneName
  // holds.
  if (sceneName.find("Garage") != std::string_view::npos || sceneName == garageSceneName) {
    if (engine) engine->Stop();
    SetEnabled(false);  // no pitch updates and no crash sounds on the show platform
  }
}

void VehicleAudio2017::Update() {
  VehicleController2017* car = m_CarController.get();
  qm::AudioSource* engine = audioSource.get();
  if (!car || !engine) return;
  // With the default pitches, revs of 0.5 give 0.5 × 0.4343 + 0.5 × 1.7 ≈ 1.067. The cap comes
  // before pitchMultiplier, so a multiplier above 1 can still raise the result past PitchMax.
  engine->pitch = qm::Mathf::Min(ULerp(PitchMin, PitchMax, car->Revs), PitchMax) * pitchMultiplier;
}

void VehicleAudio2017::OnCollisionEnter(const qm::Collision& collision) {
  if (!enabled()) return;
  if (collision.relativeVelocity.magnitude() <= crashVelocity) return;
  qm::AudioSource* crash = crashSound.get();
  // A further hit during the crash sound is dropped rather than restarting the clip.
  if (crash && !crash->isPlaying()) crash->Play();
}

// ---- FlashLight ---------------------------------------------------------------------------------

void FlashLight::SetLamp(std::size_t i, float intensity) {
  if (i < flashLights.size())
    if (qm::Light* l = flashLights[i].get()) l->intensity = intensity;
}

qm::Routine FlashLight::FindLamps() {
  co_await qm::Wait::EndOfFrame();
  if (flashLights.size() > 0 && flashLights[0]) tLeft = flashLights[0]->transform();
  if (flashLights.size() > 1 && flashLights[1]) tRight = flashLights[1]->transform();
}

void FlashLight::Start() { StartRoutine(FindLamps()); }

void FlashLight::Update() {
  qm::Transform* target = tTarget.get();
  qm::Transform* left = tLeft.get();
  qm::Transform* right = tRight.get();
  if (!target || !isActive || !left || !right) return;
  distanceLeft = qm::Vector3::Distance(left->position(), target->position());
  distanceRight = qm::Vector3::Distance(right->position(), target->position());
  // With the left lamp 5 m away and the right 3 m, the right side blinks. The routine sets fRight
  // itself, which keeps later frames from starting it again.
  if (distanceLeft > distanceRight && !fRight) {
    StartRoutine("RightFlashing", RightFlashing());
  } else if (distanceLeft < distanceRight && !fLeft) {
    StartRoutine("LeftFlashing", LeftFlashing());
  } else if (distanceLeft == distanceRight) {
    StopRoutine("RightFlashing");
    StopRoutine("LeftFlashing");
    qm::Log::Info("Cancel");
  }
}

qm::Routine FlashLight::RightFlashing() {
  StopRoutine("LeftFlashing");
  fRight = true;
  fLeft = false;
  // The left routine may have been stopped in its lit half, so its lamp has to be put out here.
  SetLamp(0, 0.0f);
  for (;;) {
    SetLamp(1, 0.0f);
    co_await qm::Wait::Seconds(flashTime);
    SetLamp(1, 1.0f);
    co_await qm::Wait::Seconds(flashTime);
  }
}

qm::Routine FlashLight::LeftFlashing() {
  StopRoutine("RightFlashing");
  fLeft = true;
  fRight = false;
  SetLamp(1, 0.0f);
  // Runs until stopped by name; at the default flashTime one full blink takes 0.94 s.
  for (;;) {
    SetLamp(0, 0.0f);
    co_await qm::Wait::Seconds(flashTime);
    SetLamp(0, 1.0f);
    co_await qm::Wait::Seconds(flashTime);
  }
}

// ---- VehicleHorn --------------------------------------------------------------------------------

qm::Routine VehicleHorn::FindSource() {
  co_await qm::Wait::EndOfFrame();
  if (qm::GameObject* go = qm::GameObject::Find("HornSource")) hornSource = go->GetComponent<qm::AudioSource>();
}

void VehicleHorn::Start() { StartRoutine(FindSource()); }

void VehicleHorn::HornOn() {
  qm::AudioSource* s = hornSource.get();
  // Repeated calls while the horn sounds leave the clip running instead of restarting it.
  if (s && !s->isPlaying()) s->Play();
}

void VehicleHorn::HornOff() {
  qm::AudioSource* s = hornSource.get();
  if (s && s->isPlaying()) s->Stop();
}

QM_REGISTER_COMPONENT(VehicleAudio2017);
QM_REGISTER_COMPONENT(FlashLight);
QM_REGISTER_COMPONENT(VehicleHorn);

}  // namespace Quillmoor
