/*
 * Decides from stored counts whether a rating prompt stays open, and opens links. Closing the
 * prompt deactivates its own object, and the enable and disable handlers then swap it with the
 * garage's main button. Stars send their number through MenuUIEvents, where RateButton listens
 * from Start until it is destroyed, so neither needs a reference to the other.
 */
#include "menu/rate.h"

#include "game/keys.h"
#include "menu/menu_ui_events.h"
#include "platform/core/gameobject.h"
#include "platform/core/registration.h"
#include "platform/system/system.h"

namespace Quillmoor::Menu {

QM_REGISTER_COMPONENT(RatePopUp);
QM_REGISTER_COMPONENT(Star);
QM_REGISTER_COMPONENT(RateButton);
QM_REGISTER_COMPONENT(LinkButton);

void RatePopUp::Awake() {
  _launchCount = Keys::Get(Keys::kCountLaunch);
  const int returns = Keys::Get(Keys::Named(Keys::kIsFirstLaunch, _firstLaunchPref));
  if (_launchCount != 0 || returns < _minimumReturns) gameObject()->SetActive(false);
}

void RatePopUp::OnEnable() {
  if (qm::GameObject* b = GarageMainButton.get()) b->SetActive(false);
}

void RatePopUp::OnDisable() {
  if (gameObject()->destroyPending()) return;  // the scene is being unloaded
  if (qm::GameObject* b = GarageMainButton.get()) b->SetActive(true);
}

void RatePopUp::MarkRated() {
  Keys::Set(Keys::kCountLaunch, 1);
  Close();
}

void RatePopUp::Close() { gameObject()->SetActive(false); }

void Star::Start() {
  _image = GetComponent<qm::Image>();
  SetDefaultState();
}

void Star::SetActiveState() {
  // The image is looked up in Start, so a call before that finds no image and changes nothing.
  if (qm::Image* i = _image.get()) {
    i->sprite = _activeStar;
    i->color = _activeColor;
  }
}

void Star::SetDefaultState() {
  if (qm::Image* i = _image.get()) {
    i->sprite = _defaultStar;
    i->color = _defaultColor;
  }
}

void Star::SendNumber() { MenuUIEvents::SendStarChanged(_starNumber); }

void RateButton::Start() {
  MenuUIEvents::OnStarChanged.Add(this, &RateButton::OnStar);
  subscribed_ = true;
}

void RateButton::OnDestroy() {
  // An object can be destroyed before its Start has run; the flag keeps Remove to listeners that
  // were really added.
  if (subscribed_) MenuUIEvents::OnStarChanged.Remove(this, &RateButton::OnStar);
}

void LinkButton::Open() { qm::System::OpenURL(_link); }

void LinkButton::OpenRatePage() {
  const std::string& id = qm::System::applicationIdentifier();
  if (id.empty()) return;  // reported where it was read
  qm::System::OpenURL(std::string(kStorePagePrefix) + id);
}

}  // namespace Quillmoor::Menu
