/*
 * Lets buttons and pop-ups work together without holding references to each other. A button raises
 * a static event on GameUIEvents, and whichever pop-ups have subscribed to it open or close.
 * PauseButton and LeaveCancelButton are the sending side, LeaveLevelPopup and AdBreakPopUp the
 * receiving side. Subscribers must remove themselves before they are destroyed, since the events
 * belong to no scene object.
 */
#pragma once
// The in-level interface hub, the pause button, the leave-level pop-up and the ad-break
// countdown.

#include "platform/core/event.h"
#include "platform/core/validation.h"
#include "platform/core/world.h"
#include "ui/popup.h"

namespace qm {
// Forward declarations are enough for the qm::Ref fields below; the source file includes the full
// types, which it needs to set the text and the fill amount.
class Image;
class Text;
}  // namespace qm

namespace Quillmoor::Game {

// The events and their senders are static, so code can raise one without finding a hub object. An
// instance is needed only where scene data binds a control to one of the operations.
class GameUIEvents final : public qm::Behaviour {
  QM_COMPONENT(GameUIEvents)

 public:
  static inline qm::Event<> OnLeaveButtonClicked;
  static inline qm::Event<> OnCancelLeaveButtonClicked;
  static inline qm::Event<> OnRestartButtonClicked;
  static inline qm::Event<> OnCancelRestartButtonClicked;
  static inline qm::Event<> OnShowAdBrake;
  static inline qm::Event<> OnHideAdBrake;

  static void SendLeaveButtonClicked() { OnLeaveButtonClicked.Invoke(); }
  static void SendCancelLeaveButtonClicked() { OnCancelLeaveButtonClicked.Invoke(); }
  static void SendRestartButtonClicked() { OnRestartButtonClicked.Invoke(); }
  static void SendCancelRestartButtonClicked() { OnCancelRestartButtonClicked.Invoke(); }
  static void SendShowAdBrake() { OnShowAdBrake.Invoke(); }
  static void SendHideAdBrake() { OnHideAdBrake.Invoke(); }
  // Clears the subscriptions themselves, not just pending work, so it belongs where no living
  // pop-up still relies on them.
  static void Reset();

  // The senders as bindable operations of the hub's scene object.
  void LeaveButtonClicked() { SendLeaveButtonClicked(); }
  void CancelLeaveButtonClicked() { SendCancelLeaveButtonClicked(); }
  void RestartButtonClicked() { SendRestartButtonClicked(); }
  void CancelRestartButtonClicked() { SendCancelRestartButtonClicked(); }
  void ShowAdBrake() { SendShowAdBrake(); }
  void HideAdBrake() { SendHideAdBrake(); }

  template <class V>
  void Reflect(V& v) {
    // The bound names carry the "Send" prefix but point to the instance methods, because a static
    // function is not a pointer to member. Scene data refers to these strings, so renaming one
    // breaks its bindings.
    v.Method("SendLeaveButtonClicked", &GameUIEvents::LeaveButtonClicked);
    v.Method("SendCancelLeaveButtonClicked", &GameUIEvents::CancelLeaveButtonClicked);
    v.Method("SendRestartButtonClicked", &GameUIEvents::RestartButtonClicked);
    v.Method("SendCancelRestartButtonClicked", &GameUIEvents::CancelRestartButtonClicked);
    v.Method("SendShowAdBrake", &GameUIEvents::ShowAdBrake);
    v.Method("SendHideAdBrake", &GameUIEvents::HideAdBrake);
  }
};

// Opens the pop-up only by raising the leave event; it neither knows nor checks whether a window
// is listening.
class PauseButton final : public qm::Behaviour {
  QM_COMPONENT(PauseButton)

 public:
  void ShowPopUp() { GameUIEvents::SendLeaveButtonClicked(); }
  // The pause binding (a pad's Start, the P key) opens the pop-up too.
  void Update() override;
  template <class V>
  void Reflect(V& v) {
    v.Method("ShowPopUp", &PauseButton::ShowPopUp);
  }
};

// Counterpart of PauseButton: raises the cancel event, on which LeaveLevelPopup hides itself.
class LeaveCancelButton final : public qm::Behaviour {
  QM_COMPONENT(LeaveCancelButton)

 public:
  void HidePopUp() { GameUIEvents::SendCancelLeaveButtonClicked(); }
  template <class V>
  void Reflect(V& v) {
    v.Method("HidePopUp", &LeaveCancelButton::HidePopUp);
  }
};

class LeaveLevelPopup final : public PopUp {
  QM_COMPONENT(LeaveLevelPopup)

 public:
  void Start() override;
  void OnDestroy() override;
  template <class V>
  void Reflect(V& v) {
    // Passes on to the base so that EnablePopUp and DisablePopUp can be bound on this type too.
    PopUp::Reflect(v);
  }
};

// A three-second countdown over the driving scene that ends by asking for an interstitial.
class AdBreakPopUp final : public qm::Behaviour {
  QM_COMPONENT(AdBreakPopUp)

 public:
  // Matches the one-second step of CountdownRoutine, so each number gets one full sweep; change
  // the two together.
  static constexpr float kFillDuration = 1.0f;  // seconds of one ring sweep
  static constexpr float kFillEnd = 0.0f;

  void ShowAdBreak();
  // Also called from Start, so the overlay stays hidden until the show event arrives.
  void HideAdBreak() { gameObject()->SetActive(false); }

  void Start() override;
  void OnDestroy() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_countdown", _countdown);
    v.Field("_circle", _circle);
    v.Method("ShowAdBreak", &AdBreakPopUp::ShowAdBreak);
    v.Method("HideAdBreak", &AdBreakPopUp::HideAdBreak);
  }
  // Both routines use these two references without a null check, so a scene must supply them.
  void Validate(qm::ContentProblems& p) const override {
    p.Require("_countdown", _countdown);
    p.Require("_circle", _circle);
  }

 private:
  qm::Routine CountdownRoutine();
  qm::Routine CircleFillRoutine();
  qm::Ref<qm::Text> _countdown;
  qm::Ref<qm::Image> _circle;
  // Both the first number shown and the count of one-second steps. It is not listed in Reflect,
  // unlike the two references above.
  int _countdownStart = 3;
};

}  // namespace Quillmoor::Game
