#pragma once
// What happens when the player's car touches things in a level: counted obstacles
// (CollisionItem, CollisionItemCar with its alarm), decorative obstacles that only react
// (CollidableObject), death zones reported through GameplayEvents, and righting an overturned
// car (CarFlip). DeathZoneFailure is the level's answer to a death zone: the attempt is lost.

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/event.h"
#include "platform/core/validation.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/ui/graphic.h"
#include "vehicle/vehicle_controller.h"

class ParkingManager;

// An obstacle whose hits count against the parking result. One obstacle counts at most one
// hit per cooldown (3 s of game time); different obstacles count independently. The fourth
// counted hit of an attempt loses the level.
class CollisionItem : public qm::Behaviour {
  QM_COMPONENT(CollisionItem)

 public:
  static constexpr float kCooldown = 3.0f;  // seconds of game time
  static constexpr int kHitsToLose = 4;

  qm::Ref<ParkingManager> triggerManager;  // the level's referee, found on the first frame
  bool CanCollid = false;                  // cooling down after a counted hit: hits ignored

  void Start() override;
  void OnCollisionEnter(const qm::Collision& collision) override;

  template <class V>
  void Reflect(V& v) {
    v.Field("triggerManager", triggerManager);
    v.Field("CanCollid", CanCollid);
  }

 protected:
  // Counts the hit; false when it was ignored (cooldown, not the player, attempt over).
  bool CountHit(const qm::Collision& collision);
  // Extra reaction of a counted hit, after the referee's alarm sounded.
  virtual void OnCounted() {}

 private:
  qm::Routine Cooldown();
};

// A car standing in the level: a counted hit also flashes its alarm lamps and sounds the
// siren (the audio source on its own object).
class CollisionItemCar final : public CollisionItem {
  QM_COMPONENT(CollisionItemCar)

 public:
  std::vector<qm::Ref<qm::Light>> AlarmLights;
  float AlarmDelay = 1.0f;  // seconds between lamp toggles

  // A car may have no alarm lamps, but none of its listed ones may be missing.
  void Validate(qm::ContentProblems& p) const override { p.RequireAll("AlarmLights", AlarmLights, true); }

  template <class V>
  void Reflect(V& v) {
    CollisionItem::Reflect(v);
    v.Field("AlarmLights", AlarmLights);
    v.Field("AlarmDelay", AlarmDelay);
  }

 protected:
  void OnCounted() override;

 private:
  qm::Routine Alarm();
};

namespace Quillmoor::Game {

// A decorative obstacle: sparks and a hit sound when the car hits it, and it removes itself
// once the car, having hit it, drives out of its 100-unit cleanup sphere.
class CollidableObject final : public qm::Behaviour {
  QM_COMPONENT(CollidableObject)

 public:
  static constexpr float kCleanupRadius = 100.0f;  // in the object's own units

  std::vector<qm::Asset<qm::AudioClip>> _sounds;  // hit sounds, used in list order, once each
  qm::Ref<qm::AudioSource> _audioSource;          // found on the first frame
  int _nextSoundIndex = 0;
  qm::Ref<qm::ParticleSystem> _particles;         // found on the first frame
  bool _isPlayingSound = false;
  bool _wasHit = false;
  qm::Ref<qm::SphereCollider> _cleanupTrigger;    // added on the first frame

  void Start() override;
  void OnCollisionEnter(const qm::Collision& collision) override;
  void OnTriggerExit(qm::Collider* other) override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_sounds", _sounds);
    v.Field("_nextSoundIndex", _nextSoundIndex);
    v.Field("_isPlayingSound", _isPlayingSound);
    v.Field("_wasHit", _wasHit);
  }

 private:
  void CacheComponents();
  void AddCleanupTrigger();
  void OnHit();
  // The next unused hit sound (null once all were used).
  qm::Asset<qm::AudioClip> NextSound();
  qm::Routine PlayHitSound();
};

// Static event hub of level play.
class GameplayEvents final : public qm::Behaviour {
  QM_COMPONENT(GameplayEvents)

 public:
  static inline qm::Event<> OnDeathZoneEnter;
  static void SendDeathZoneEnter() { OnDeathZoneEnter.Invoke(); }
  static void Reset() { OnDeathZoneEnter.Clear(); }

  void DeathZoneEnter() { SendDeathZoneEnter(); }
  template <class V>
  void Reflect(V& v) {
    v.Method("SendDeathZoneEnter", &GameplayEvents::DeathZoneEnter);
  }
};

// On the car: entering a volume tagged "DeathZone" (water, a drop) raises OnDeathZoneEnter.
class DeathZoneCollision final : public qm::Behaviour {
  QM_COMPONENT(DeathZoneCollision)

 public:
  std::string _deathZoneTag = "DeathZone";

  void OnTriggerEnter(qm::Collider* other) override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_deathZoneTag", _deathZoneTag);
  }
};

// On the level's referee: a death zone loses the attempt (once), the failed panel saying why.
class DeathZoneFailure final : public qm::Behaviour {
  QM_COMPONENT(DeathZoneFailure)

 public:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Lose();

  template <class V>
  void Reflect(V& v) {
    v.Method("Lose", &DeathZoneFailure::Lose);
  }

 private:
  bool subscribed_ = false;
};

// Puts an overturned car back on its wheels when the player presses the button.
class CarFlip final : public qm::Behaviour {
  QM_COMPONENT(CarFlip)

 public:
  // How far upside down the car must be: the dot product of its up with world down must be
  // greater than this (0: past lying on its side; 1 never).
  float _flipMagnitude = 0.5f;
  qm::Ref<qm::GameObject> _car;  // the first car in the scene, found on the first frame

  void Start() override;
  void Update() override;  // the flip binding (a pad's left shoulder, the R key)
  void Flip();

  template <class V>
  void Reflect(V& v) {
    v.Field("_flipMagnitude", _flipMagnitude);
    v.Field("_car", _car);
    v.Method("Flip", &CarFlip::Flip);
  }
};

}  // namespace Quillmoor::Game
