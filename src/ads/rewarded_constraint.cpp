#include "ads/rewarded_constraint.h"

#include <cstdint>
#include <random>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "game/keys.h"
#include "platform/store/store.h"

namespace Quillmoor::Ads {

QM_REGISTER_COMPONENT(RewardedConstraint);

std::string NewInstanceId() {
  // Not the engine's seeded generator: ids must differ between runs, and making a component
  // must not shift the game's random sequence. Seeded once from the system's entropy.
  static std::mt19937_64 generator{std::random_device{}()};
  std::uint64_t hi = generator();
  std::uint64_t lo = generator();
  hi = (hi & ~0xF000ull) | 0x4000ull;                 // version 4 (random)
  lo = (lo & ~(0xC000ull << 48)) | (0x8000ull << 48);  // variant 10xx
  static const char* kHex = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) out.push_back('-');
    const std::uint64_t word = i < 16 ? hi : lo;
    const int shift = (15 - (i % 16)) * 4;
    out.push_back(kHex[(word >> shift) & 0xF]);
  }
  return out;
}

void RewardedConstraint::Start() {
  if (Keys::Get(Keys::RewardedGate(_hash)) != 0) _adWatchFinished.Invoke();
}

void RewardedConstraint::WatchAd() {
  AdInitializator* ads = _adInitializator.get();
  if (!ads) {
    qm::Log::Warning("RewardedConstraint on '" + gameObject()->name() + "': no AdInitializator set");
    return;
  }
  // The key is stored even if this component is gone by the time the video ends (the player
  // watched it); the unlock is raised only while the component is there.
  ads->ShowRewarded([self = qm::Ref<RewardedConstraint>(this), key = _hash] {
    if (RewardedConstraint* c = self.get()) c->_adWatchFinished.Invoke();
    Keys::Set(Keys::RewardedGate(key), 1);
  });
}

}  // namespace Quillmoor::Ads
