#pragma once
// The city's numbered coins and the small pick-ups of the city and the levels.
//
// A coin's collected state lives only in the store ("Num" + its number): the coin objects come
// back with every load of the driving scene and remove themselves on their first frame when
// already collected. "AllCoinCount" counts every collection, the counter shows it as "n/50".

#include <string>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/gameobject.h"
#include "platform/core/routine.h"
#include "platform/core/validation.h"
#include "platform/physics/physics.h"
#include "platform/ui/graphic.h"

// Whether a collider belongs to the player's car: its own object is tagged "Player", or the
// body it is attached to is (the car's colliders sit on children of the tagged root).
bool IsPlayerCarCollider(const qm::Collider* c);

// One city coin. Turns a fixed 5 degrees per frame about its own vertical axis.
class DestroyCoin final : public qm::Behaviour {
  QM_COMPONENT(DestroyCoin)

 public:
  static constexpr float kStepDegrees = 5.0f;  // per frame, not per second

  int CoinStatus = 0;   // 1 once collected in this scene
  int MoneyIndex = 0;   // the coin's number, unique among the city's coins
  int CoinCount = 0;    // "AllCoinCount" after this coin was collected
  // Coins added to the wallet ("Coins") when this coin's number is collected the first time;
  // a second coin of the same number, or the same coin in a later run, pays nothing.
  int _coinValue = 0;
  qm::Ref<qm::GameObject> CoinAnim;  // the interface's coin icon, found by name "CoinIconAnim"
  // The icon's legacy animation (clip "CoinAnimation"), found on collection.
  qm::Ref<qm::Component> _coinIconAnimation;
  // Optional: the chime played and the effect template created where the coin was taken.
  qm::Asset<qm::AudioClip> collectSound;
  qm::Ref<qm::GameObject> collectEffect;

  void Start() override;
  void Update() override;
  void OnTriggerEnter(qm::Collider* other) override;

  template <class V>
  void Reflect(V& v) {
    v.Field("CoinStatus", CoinStatus);
    v.Field("MoneyIndex", MoneyIndex);
    v.Field("CoinCount", CoinCount);
    v.Field("_coinValue", _coinValue);
    v.Field("CoinAnim", CoinAnim);
    v.Field("collectSound", collectSound);
    v.Field("collectEffect", collectEffect);
  }
};

// The "collected/total" label of the city's coins. Does not clamp: more collections than
// coins show as such (two coins may share a number).
class CounterCityCoin final : public qm::Behaviour {
  QM_COMPONENT(CounterCityCoin)

 public:
  qm::Ref<qm::Text> ScoreCoinCityText;
  int _totalCoins = 50;
  // The count last read from the store, by this World's counters.
  static int CollectedCount();

  void Start() override;
  void Update() override;
  void Validate(qm::ContentProblems& p) const override { p.Require("ScoreCoinCityText", ScoreCoinCityText); }

  template <class V>
  void Reflect(V& v) {
    v.Field("ScoreCoinCityText", ScoreCoinCityText);
    v.Field("_totalCoins", _totalCoins);
  }

 private:
  void Show();
};

enum class CollectibleKind : int { NoType = 0, Type1 = 1, Type2 = 2, Type3 = 3, Type4 = 4, Type5 = 5 };
QM_ENUM_NAMES(CollectibleKind, CollectibleKind::NoType, CollectibleKind::Type1, CollectibleKind::Type2,
              CollectibleKind::Type3, CollectibleKind::Type4, CollectibleKind::Type5)

// A pick-up that goes away when the car drives through it, with an optional sound and effect.
class SimpleCollectibleScript final : public qm::Behaviour {
  QM_COMPONENT(SimpleCollectibleScript)

 public:
  CollectibleKind CollectibleType = CollectibleKind::NoType;
  bool rotate = true;
  float rotationSpeed = 90.0f;  // degrees per second of scaled time, about the world's up
  qm::Asset<qm::AudioClip> collectSound;   // optional, played where the object was
  qm::Ref<qm::GameObject> collectEffect;   // optional template, created where the object was

  void Update() override;
  void OnTriggerEnter(qm::Collider* other) override;
  void Collect();

  template <class V>
  void Reflect(V& v) {
    v.Field("CollectibleType", CollectibleType);
    v.Field("rotate", rotate);
    v.Field("rotationSpeed", rotationSpeed);
    v.Field("collectSound", collectSound);
    v.Field("collectEffect", collectEffect);
  }

 private:
  bool collected_ = false;  // several colliders of one car enter together: collect once
};

// A marker that sounds and sparkles each time the car passes, and stays.
class LvlsPoint final : public qm::Behaviour {
  QM_COMPONENT(LvlsPoint)

 public:
  bool rotate = true;
  float rotationSpeed = 90.0f;  // degrees per second of scaled time
  qm::Asset<qm::AudioClip> collectSound;
  qm::Ref<qm::GameObject> collectEffect;

  void Update() override;
  void OnTriggerEnter(qm::Collider* other) override;
  void Collect();

  template <class V>
  void Reflect(V& v) {
    v.Field("rotate", rotate);
    v.Field("rotationSpeed", rotationSpeed);
    v.Field("collectSound", collectSound);
    v.Field("collectEffect", collectEffect);
  }
};

// Removes a short-lived effect object destroyTime seconds (scaled) after its first frame.
class TimedObjectDetroyer final : public qm::Behaviour {
  QM_COMPONENT(TimedObjectDetroyer)

 public:
  float destroyTime = 3.0f;

  void Start() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("destroyTime", destroyTime);
  }

 private:
  qm::Routine DestroyLater();
};
