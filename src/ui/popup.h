#pragma once
// Windows opened and closed by the interface event hubs, and the push button that can switch
// itself off.

#include <cstdint>

#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace Quillmoor {

// Shows a window by activating its own object and hides it by deactivating it. Derived
// windows subscribe EnablePopUp / DisablePopUp to hub events when they start and remove the
// same callbacks when destroyed; an inactive window keeps its subscriptions.
class PopUp : public qm::Behaviour {
 public:
  void EnablePopUp() { gameObject()->SetActive(true); }
  void DisablePopUp() { gameObject()->SetActive(false); }

  template <class V>
  void Reflect(V& v) {
    v.Method("EnablePopUp", &PopUp::EnablePopUp);
    v.Method("DisablePopUp", &PopUp::DisablePopUp);
  }
};

// A push button that can disable itself after its first press, or for a time. A button that
// disabled itself on its press (one that starts a scene switch, say) is enabled again when a
// scene switch is refused: the game stays where it is, and the player must be able to press
// it again.
class ExtendedButton final : public qm::Button {
  QM_COMPONENT(ExtendedButton)

 public:
  bool DisableOnClick = false;

  void Disable() { SetInteractable(false); }
  // Non-interactable for `seconds` of real time (also while the time scale is 0).
  void DisableForSeconds(float seconds);

  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;

  template <class V>
  void Reflect(V& v) {
    ReflectButton(v);
    v.Field("DisableOnClick", DisableOnClick);
    v.Method("Disable", &ExtendedButton::Disable);
    v.Method("DisableForSeconds", &ExtendedButton::DisableForSeconds);
  }

 private:
  qm::Routine DisableRoutine(float seconds);
  void OnSwitchRefused();
  bool disabledByClick_ = false;
  std::uint64_t refusedFrame_ = ~std::uint64_t{0};
};

}  // namespace Quillmoor
