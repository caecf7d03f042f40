#pragma once
// The rate prompt: one to five stars and a button to the game's store page.

#include <string>

#include "game/keys.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/validation.h"
#include "platform/ui/graphic.h"
#include "platform/ui/sprite.h"

namespace Quillmoor::Menu {

// The prompt window. Hidden for good once "countlounch" is non-zero (MarkRated writes 1), and
// while the player has returned to the menu fewer than `_minimumReturns` times (a newcomer
// goes straight to driving). While it is open the garage's main buttons are hidden.
class RatePopUp final : public qm::Behaviour {
  QM_COMPONENT(RatePopUp)

 public:
  void Validate(qm::ContentProblems& p) const override { p.Require("GarageMainButton", GarageMainButton); }
  // The player rated (or went to the store page): never ask again; closes the prompt.
  void MarkRated();
  void Close();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_firstLaunchPref", _firstLaunchPref);
    v.Field("GarageMainButton", GarageMainButton);
    v.Field("_minimumReturns", _minimumReturns);
    v.Method("MarkRated", &RatePopUp::MarkRated);
    v.Method("Close", &RatePopUp::Close);
  }

  qm::Ref<qm::GameObject> GarageMainButton;

 private:
  std::string _firstLaunchPref{Keys::kIsFirstLaunch.text};
  int _minimumReturns = 0;
  int _launchCount = 0;
};

class Star final : public qm::Behaviour {
  QM_COMPONENT(Star)

 public:
  void SetActiveState();
  void SetDefaultState();
  void SendNumber();
  void Start() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_defaultStar", _defaultStar);
    v.Field("_activeStar", _activeStar);
    v.Field("_defaultColor", _defaultColor);
    v.Field("_activeColor", _activeColor);
    v.Field("_starNumber", _starNumber);
    v.Method("SetActiveState", &Star::SetActiveState);
    v.Method("SetDefaultState", &Star::SetDefaultState);
    v.Method("SendNumber", &Star::SendNumber);
  }

 private:
  qm::Asset<qm::Sprite> _defaultStar;
  qm::Asset<qm::Sprite> _activeStar;
  qm::Color _defaultColor = qm::Color::white();
  qm::Color _activeColor = qm::Color::white();
  int _starNumber = 1;
  qm::Ref<qm::Image> _image;
};

// Records the star count the player chose.
class RateButton final : public qm::Behaviour {
  QM_COMPONENT(RateButton)

 public:
  int selectedStars() const { return _selectedStars; }
  void Start() override;
  void OnDestroy() override;
  template <class V>
  void Reflect(V&) {}

 private:
  void OnStar(int stars) { _selectedStars = stars; }
  int _selectedStars = 0;
  bool subscribed_ = false;
};

// Opens a link, or the game's own store page, through the platform's opener.
class LinkButton final : public qm::Behaviour {
  QM_COMPONENT(LinkButton)

 public:
  static constexpr const char* kStorePagePrefix = "market://details?id=";
  void Open();
  void OpenRatePage();
  template <class V>
  void Reflect(V& v) {
    v.Field("_link", _link);
    v.Method("Open", &LinkButton::Open);
    v.Method("OpenRatePage", &LinkButton::OpenRatePage);
  }

 private:
  std::string _link;
};

}  // namespace Quillmoor::Menu
