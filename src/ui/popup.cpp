#include "ui/popup.h"

#include "game/scene_events.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"

namespace Quillmoor {

QM_REGISTER_COMPONENT(ExtendedButton);

void ExtendedButton::OnEnable() {
  qm::Button::OnEnable();
  // Added on every enable and never removed: several listeners disable the same button.
  if (DisableOnClick) onClick.AddListener(this, [this] {
    // A switch refused at once is refused inside this press, before this listener runs.
    if (refusedFrame_ == qm::Time::frameCount()) return;
    Disable();
    disabledByClick_ = true;
  });
}

void ExtendedButton::Start() {
  qm::Button::Start();
  SceneEvents::OnSceneSwitchRefused.Add(this, &ExtendedButton::OnSwitchRefused);
}

void ExtendedButton::OnDestroy() {
  SceneEvents::OnSceneSwitchRefused.Remove(this, &ExtendedButton::OnSwitchRefused);
  qm::Button::OnDestroy();
}

void ExtendedButton::OnSwitchRefused() {
  refusedFrame_ = qm::Time::frameCount();
  if (!disabledByClick_) return;
  disabledByClick_ = false;
  SetInteractable(true);
}

void ExtendedButton::DisableForSeconds(float seconds) { StartRoutine("DisableForSeconds", DisableRoutine(seconds)); }

qm::Routine ExtendedButton::DisableRoutine(float seconds) {
  SetInteractable(false);
  co_await qm::Wait::Realtime(seconds);
  SetInteractable(true);
}

}  // namespace Quillmoor
