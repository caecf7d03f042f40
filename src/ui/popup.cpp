#include "ui/popup.h"

#include "platform/core/registration.h"

namespace Quillmoor {

QM_REGISTER_COMPONENT(ExtendedButton);

void ExtendedButton::OnEnable() {
  qm::Button::OnEnable();
  // Added on every enable and never removed: several listeners disable the same button.
  if (DisableOnClick) onClick.AddListener(this, [this] { Disable(); });
}

void ExtendedButton::DisableForSeconds(float seconds) { StartRoutine("DisableForSeconds", DisableRoutine(seconds)); }

qm::Routine ExtendedButton::DisableRoutine(float seconds) {
  SetInteractable(false);
  co_await qm::Wait::Realtime(seconds);
  SetInteractable(true);
}

}  // namespace Quillmoor
