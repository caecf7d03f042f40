/*
 * Runs the pick-ups a car can drive through, the coin counter's label and timed removal of
 * objects. Trigger callbacks let only the player's car through, then share one helper for sound
 * and effect. A city coin writes its result to the key store, and the counter polls that store
 * each frame, so neither holds a reference to the other.
 */
#include "level/coins.h"

#include <string>

#include "game/coin_wallet.h"
#include "game/keys.h"
#include "platform/anim/animation.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/world.h"

QM_REGISTER_COMPONENT(DestroyCoin);
QM_REGISTER_COMPONENT(CounterCityCoin);
QM_REGISTER_COMPONENT(SimpleCollectibleScript);
QM_REGISTER_COMPONENT(LvlsPoint);
QM_REGISTER_COMPONENT(TimedObjectDetroyer);

namespace Keys = Quillmoor::Keys;
namespace Core = Quillmoor::Core;

bool IsPlayerCarCollider(const qm::Collider* c) {
  return c && c->BelongsToTag("Player");
}

namespace {

void SpinAboutWorldUp(qm::Transform* t, float degreesPerSecond) {
  // Scaled by frame time: 90 degrees per second over a 0.02 s frame gives 1.8 degrees. World space
  // keeps the axis upright even when the object is tilted.
  t->Rotate(qm::Vector3::up(), degreesPerSecond * qm::Time::deltaTime(), qm::Space::World);
}

// Sound and effect are independent: with either one unset, the other still happens.
void PlayAndSpawn(const qm::Component* at, const qm::Asset<qm::AudioClip>& sound, const qm::Ref<qm::GameObject>& effect) {
  const qm::Vector3 p = at->transform()->position();
  if (sound) qm::AudioSource::PlayClipAtPoint(sound, p);
  if (const qm::GameObject* tmpl = effect.get()) qm::Instantiate(tmpl, p, qm::Quaternion::identity());
}

}  // namespace

// ---- DestroyCoin -------------------------------------------------------------------------------

void DestroyCoin::Start() {
  CoinAnim = qm::GameObject::Find("CoinIconAnim");
  // Tests for the same value, 1, that OnTriggerEnter stores; the two must change together.
  if (Keys::Get(Keys::Num(MoneyIndex)) == 1) qm::Destroy(gameObject());
}

// At 5 degrees a frame a full turn takes 72 frames, which is 1.2 s at 60 frames per second.
void DestroyCoin::Update() { transform()->Rotate(qm::Vector3{0, kStepDegrees, 0}); }

void DestroyCoin::OnTriggerEnter(qm::Collider* other) {
  // A car enters with several colliders in the same step; the coin counts once.
  if (CoinStatus == 1 || !IsPlayerCarCollider(other)) return;
  PlayAndSpawn(this, collectSound, collectEffect);
  qm::Destroy(gameObject());
  if (qm::GameObject* icon = CoinAnim.get())
    if (auto* anim = icon->GetComponent<qm::Animation>()) {
      anim->Play("CoinAnimation");
      _coinIconAnimation = anim;
    }
  CoinStatus = 1;
  // Must be read before the store is written just below; afterwards it would be false for every
  // coin and none would pay.
  const bool firstOfItsNumber = Keys::Get(Keys::Num(MoneyIndex)) != 1;
  Keys::Set(Keys::Num(MoneyIndex), 1);
  // Each coin pays once; the wallet saturates near the int limit rather than wrapping.
  if (firstOfItsNumber && _coinValue > 0) Core::CoinWallet().Add(_coinValue);
  // Not tied to firstOfItsNumber: two coins numbered 7 present together pay once but raise this
  // count by 2.
  CoinCount = Keys::SaturatingAdd(Keys::Get(Keys::kAllCoinCount), 1);
  Keys::Set(Keys::kAllCoinCount, CoinCount);
}

// ---- CounterCityCoin ---------------------------------------------------------------------------

namespace {
struct CollectedCoins {
  int count = 0;
};
// Returns a reference into the current World's slot for this struct type, so callers assign the
// count through it.
int& Collected() { return qm::World::Current().Local<CollectedCoins>().count; }
}  // namespace

int CounterCityCoin::CollectedCount() { return Collected(); }

void CounterCityCoin::Show() {
  if (ScoreCoinCityText)
    ScoreCoinCityText->text = std::to_string(Collected()) + "/" + std::to_string(_totalCoins);
}

void CounterCityCoin::Start() {
  Collected() = Keys::Get(Keys::kAllCoinCount);
  Show();
}

void CounterCityCoin::Update() {
  // While the key is absent, the last count and label text stay as they are.
  if (!Keys::Has(Keys::kAllCoinCount)) return;
  Collected() = Keys::Get(Keys::kAllCoinCount);
  Show();
}

// ---- SimpleCollectibleScript, LvlsPoint --------------------------------------------------------

void SimpleCollectibleScript::Update() {
  if (rotate) SpinAboutWorldUp(transform(), rotationSpeed);
}

void SimpleCollectibleScript::OnTriggerEnter(qm::Collider* other) {
  if (IsPlayerCarCollider(other)) Collect();
}

void SimpleCollectibleScript::Collect() {
  // Guarding here rather than in the trigger callback also covers direct calls to this public
  // method.
  if (collected_) return;
  collected_ = true;
  PlayAndSpawn(this, collectSound, collectEffect);
  // Every kind does the same so far; the kinds are for the designers' markers.
  qm::Log::Info("Do NoType Command");
  qm::Destroy(gameObject());
}

void LvlsPoint::Update() {
  if (rotate) SpinAboutWorldUp(transform(), rotationSpeed);
}

void LvlsPoint::OnTriggerEnter(qm::Collider* other) {
  if (IsPlayerCarCollider(other)) Collect();
}

void LvlsPoint::Collect() { PlayAndSpawn(this, collectSound, collectEffect); }

// ---- TimedObjectDetroyer -----------------------------------------------------------------------

void TimedObjectDetroyer::Start() { StartRoutine("DestroyLater", DestroyLater()); }

qm::Routine TimedObjectDetroyer::DestroyLater() {
  // destroyTime is read once, as the wait begins; changing it later does not move the removal.
  co_await qm::Wait::Seconds(destroyTime);
  qm::Destroy(gameObject());
}
