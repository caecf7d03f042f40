/*
 * Turns physics contacts with the player's car into level consequences. Counted obstacles add to a
 * hit count kept on the level's ParkingManager, which is told to fail the attempt when the limit
 * is reached. Death zones take a looser path: the trigger raises a static event, and the
 * subscribed DeathZoneFailure passes the loss to the same manager. Decorative obstacles and
 * CarFlip never touch the result.
 */
#include "level/hazards.h"

#include "game/bindings.h"

#include <cmath>

#include "game/caption_events.h"
#include "game/career_progress.h"
#include "level/parking.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"

QM_REGISTER_COMPONENT(CollisionItem);
QM_REGISTER_COMPONENT(CollisionItemCar);

namespace Core = Quillmoor::Core;

// ---- CollisionItem -----------------------------------------------------------------------------

void CollisionItem::Start() {
  if (!triggerManager) triggerManager = FindLevelManager(this);
}

void CollisionItem::OnCollisionEnter(const qm::Collision& collision) { CountHit(collision); }

// The count lives on the referee, so hits on different obstacles add up: three on one and one on
// another reach kHitsToLose. An ignored hit changes nothing and doesn't prolong a running
// cooldown.
bool CollisionItem::CountHit(const qm::Collision& collision) {
  if (CanCollid) return false;
  if (!collision.gameObject || !collision.gameObject->CompareTag("Player")) return false;
  ParkingManager* pm = triggerManager.get();
  // After a win or a loss the attempt is over: nothing counts (a loss is counted once).
  if (!pm || pm->over()) return false;
  pm->CollisionCount += 1;
  Core::CareerProgress().RecordCollision();
  if (pm->AlarmSound) pm->AlarmSound->Play();
  CaptionEvents::Send("Touch alarm");
  OnCounted();
  CanCollid = true;
  StartRoutine("Cooldown", Cooldown());
  // Written before the loss check, so the label also shows the hit that ends the attempt.
  if (pm->CollistionCountText) pm->CollistionCountText->text = std::to_string(pm->CollisionCount);
  if (pm->CollisionCount >= kHitsToLose) pm->Fail(Quillmoor::Game::LevelLoss::Touches);
  return true;
}

qm::Routine CollisionItem::Cooldown() {
  co_await qm::Wait::Seconds(kCooldown);
  CanCollid = false;
}

void CollisionItemCar::OnCounted() {
  StartRoutine("Alarm", Alarm());
  if (auto* siren = GetComponent<qm::AudioSource>()) {
    siren->Play();
    CaptionEvents::Send("Car alarm");
  }
}

// Each lamp is toggled from its own state, so lamps that start out opposite blink in alternation.
// With AlarmDelay at 1 a full on-off cycle takes 2 s. The loop has no end of its own.
qm::Routine CollisionItemCar::Alarm() {
  for (;;) {
    for (const auto& lamp : AlarmLights)
      if (lamp) lamp->SetEnabled(!lamp->enabled());
    co_await qm::Wait::Seconds(AlarmDelay);
  }
}

namespace Quillmoor::Game {

QM_REGISTER_COMPONENT(CollidableObject);
QM_REGISTER_COMPONENT(GameplayEvents);
QM_REGISTER_COMPONENT(DeathZoneCollision);
QM_REGISTER_COMPONENT(DeathZoneFailure);
QM_REGISTER_COMPONENT(CarFlip);

// ---- CollidableObject --------------------------------------------------------------------------

void CollidableObject::Start() {
  CacheComponents();
  AddCleanupTrigger();
}

void CollidableObject::CacheComponents() {
  _audioSource = GetComponent<qm::AudioSource>();
  _particles = GetComponent<qm::ParticleSystem>();
}

// The sphere is a trigger, so it doesn't block the car; it exists to make OnTriggerExit fire when
// the car drives away.
void CollidableObject::AddCleanupTrigger() {
  qm::SphereCollider* sphere = gameObject()->AddComponent<qm::SphereCollider>();
  sphere->SetRadius(kCleanupRadius);
  sphere->SetTrigger(true);
  _cleanupTrigger = sphere;
}

void CollidableObject::OnCollisionEnter(const qm::Collision& collision) {
  if (!collision.gameObject || !collision.gameObject->CompareTag("Player")) return;
  _wasHit = true;
  OnHit();
}

void CollidableObject::OnHit() {
  if (_particles) _particles->Play();
  qm::Log::Info(std::string("CollidableObject: hit sound playing: ") + (_isPlayingSound ? "true" : "false"));
  // A hit during a playing sound starts no routine, so it doesn't use up a clip from the list.
  if (!_isPlayingSound) StartRoutine("PlayHitSound", PlayHitSound());
}

// The index only moves forward: with two sounds the calls return entries 0 and 1, then an empty
// asset from there on. The range check also covers a negative index loaded from content.
qm::Asset<qm::AudioClip> CollidableObject::NextSound() {
  if (_nextSoundIndex < 0 || _nextSoundIndex >= static_cast<int>(_sounds.size())) return {};
  return _sounds[static_cast<std::size_t>(_nextSoundIndex++)];
}

qm::Routine CollidableObject::PlayHitSound() {
  qm::Asset<qm::AudioClip> clip = NextSound();
  // Every clip used: later hits stay silent (the sparks still fly).
  if (!clip || !_audioSource) co_return;
  _audioSource->clip = clip;
  _audioSource->Play();
  CaptionEvents::Send("Bump");
  _isPlayingSound = true;
  co_await qm::Wait::Seconds(clip->length());
  _isPlayingSound = false;
}

// A car that passes through the sphere without touching the obstacle leaves it standing.
void CollidableObject::OnTriggerExit(qm::Collider* other) {
  if (_wasHit && IsPlayerCollider(other)) qm::Destroy(gameObject());
}

// ---- death zones -------------------------------------------------------------------------------

void DeathZoneCollision::OnTriggerEnter(qm::Collider* other) {
  if (other && other->CompareTag(_deathZoneTag)) GameplayEvents::SendDeathZoneEnter();
}

void DeathZoneFailure::OnEnable() {
  // The flag pairs each Add with one Remove, so repeated enabling can't make a single zone entry
  // call Lose twice.
  if (subscribed_) return;
  GameplayEvents::OnDeathZoneEnter.Add(this, &DeathZoneFailure::Lose);
  subscribed_ = true;
}

void DeathZoneFailure::OnDisable() {
  if (!subscribed_) return;
  GameplayEvents::OnDeathZoneEnter.Remove(this, &DeathZoneFailure::Lose);
  subscribed_ = false;
}

// The static event outlives this component, so the handler must be gone before the object is. If
// OnDisable already ran, the flag makes this call do nothing.
void DeathZoneFailure::OnDestroy() { OnDisable(); }

void DeathZoneFailure::Lose() {
  // The car reports one entry per collider that crosses the edge; the referee loses once.
  ParkingManager* pm = GetComponent<ParkingManager>();
  if (!pm) pm = FindLevelManager(this);
  if (pm) pm->Fail(LevelLoss::DeathZone);
}

// ---- CarFlip -----------------------------------------------------------------------------------

void CarFlip::Start() {
  if (auto* car = qm::FindObjectOfType<VehicleController2017>()) _car = car->gameObject();
}

void CarFlip::Update() {
  // Game time stands still at a time scale of 0, and the key is ignored then.
  if (qm::Time::timeScale() > 0 && Bindings::Down(DriveAction::Flip)) Flip();
}

void CarFlip::Flip() {
  // A car spawned after this component started is found now.
  if (!_car)
    if (auto* car = qm::FindObjectOfType<VehicleController2017>()) _car = car->gameObject();
  qm::GameObject* car = _car.get();
  if (!car) return;
  // The dot product is -1 for an upright car, 0 on its side and 1 on its roof. The default
  // threshold of 0.5 therefore needs a tilt of more than 120 degrees from upright.
  const float upsideDown = qm::Vector3::Dot(car->transform()->up(), qm::Vector3::down());
  if (upsideDown > _flipMagnitude) car->transform()->SetRotation(qm::Quaternion::identity());
}

}  // namespace Quillmoor::Game
