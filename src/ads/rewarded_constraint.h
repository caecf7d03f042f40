#pragma once
// RewardedConstraint: placed beside a button that unlocks something for a watched rewarded
// video. WatchAd() asks AdInitializator for a video; once it is watched to its end,
// `_adWatchFinished` is raised and the int 1 is stored under `_hash`. From then on every start
// of the component raises `_adWatchFinished` at once, so the unlock holds for good.
//
// `_hash` is this placed instance's own store key: a random 128-bit id in the 36-character
// hyphenated hex form, given a fresh value when the component is made and
// replaced by the value saved with the scene, which is the one used at run time.

#include <string>

#include "ads/ad_initializator.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/validation.h"

namespace Quillmoor::Ads {

// A new random id such as "1b4e28ba-2fa1-41d2-883f-0016d3cca427" (version 4, variant 1).
std::string NewInstanceId();

class RewardedConstraint final : public qm::Behaviour {
  QM_COMPONENT(RewardedConstraint)

 public:
  void Validate(qm::ContentProblems& p) const override { p.Require("_adInitializator", _adInitializator); }
  RewardedConstraint() : _hash(NewInstanceId()) {}

  template <class V>
  void Reflect(V& v) {
    v.Field("_adInitializator", _adInitializator);
    v.Field("_adWatchFinished", _adWatchFinished);
    v.Field("_hash", _hash);
    v.Method("WatchAd", &RewardedConstraint::WatchAd);
  }

  // Asks for a rewarded video; does not look at whether one was watched before.
  void WatchAd();

  const std::string& hash() const { return _hash; }
  void SetHash(std::string hash) { _hash = std::move(hash); }
  void SetAdInitializator(AdInitializator* a) { _adInitializator = a; }
  qm::SceneEvent& adWatchFinished() { return _adWatchFinished; }

  void Start() override;

 private:
  qm::Ref<AdInitializator> _adInitializator;
  qm::SceneEvent _adWatchFinished;
  std::string _hash;
};

}  // namespace Quillmoor::Ads
