#pragma once
// The lock overlay over a car that is not owned, and what it offers for the car on show.

#include <string>

#include "menu/car_selection.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/validation.h"
#include "platform/ui/canvas.h"
#include "platform/ui/widgets.h"

namespace Quillmoor::Menu {

// What the lock overlay offers for the car on show: its name always; for a car that is not
// owned, the coin price with the buy button, or the rewarded-video button of the offer car
// (the one before last) or of the special car (the last).
class LockedCarOffer final : public qm::Behaviour {
  QM_COMPONENT(LockedCarOffer)

 public:
  void Validate(qm::ContentProblems& p) const override {
    p.Require("_carSelection", _carSelection);
    p.Require("_nameText", _nameText);
    p.Require("_priceText", _priceText);
    p.Require("_buyButton", _buyButton);
    p.Require("_offerVideoButton", _offerVideoButton);
    p.Require("_specialVideoButton", _specialVideoButton);
  }
  void Refresh();
  void Awake() override;
  void Start() override { Refresh(); }  // the car shown before this listened
  void OnDestroy() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_carSelection", _carSelection);
    v.Field("_nameText", _nameText);
    v.Field("_priceText", _priceText);
    v.Field("_priceTemplate", _priceTemplate);
    v.Field("_videoText", _videoText);
    v.Field("_ownedText", _ownedText);
    v.Field("_buyButton", _buyButton);
    v.Field("_offerVideoButton", _offerVideoButton);
    v.Field("_specialVideoButton", _specialVideoButton);
  }

 private:
  void OnSwitching(const CarData&) { Refresh(); }
  qm::Ref<CarSelection> _carSelection;
  qm::Ref<qm::Text> _nameText;
  qm::Ref<qm::Text> _priceText;
  std::string _priceTemplate = "{0} coins";
  std::string _videoText = "Watch a video to unlock";
  std::string _ownedText;
  qm::Ref<qm::GameObject> _buyButton;
  qm::Ref<qm::GameObject> _offerVideoButton;
  qm::Ref<qm::GameObject> _specialVideoButton;
};
}  // namespace Quillmoor::Menu

// The lock overlay over a car that is not owned: visible and blocking the pointer while shown.
class Lock final : public qm::Behaviour {
  QM_COMPONENT(Lock)

 public:
  void Show();
  void Hide();
  void ShowSpecial();
  void HideSpecial();
  bool shown() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_specialCarActivated", _specialCarActivated);
    v.Field("_specialCarDeactivated", _specialCarDeactivated);
    v.Method("Show", &Lock::Show);
    v.Method("Hide", &Lock::Hide);
  }

 private:
  qm::SceneEvent _specialCarActivated;
  qm::SceneEvent _specialCarDeactivated;
  qm::Ref<qm::CanvasGroup> _canvasGroup;
};

