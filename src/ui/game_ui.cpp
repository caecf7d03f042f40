/*
 * Connects the pop-ups to the static events of GameUIEvents. Each pop-up subscribes in Start,
 * hides itself, and unsubscribes in OnDestroy, because the events outlive the scene's objects.
 * Showing the ad break starts a countdown that asks for the interstitial and then hides the
 * overlay.
 */
#include "ui/game_ui.h"

#include "game/bindings.h"
#include "platform/core/time.h"

#include <string>

#include "ads/ads_events.h"
#include "platform/core/registration.h"
#include "platform/ui/graphic.h"

namespace Quillmoor::Game {

QM_REGISTER_COMPONENT(GameUIEvents);
void PauseButton::Update() {
  // The binding is ignored while the time scale is 0, so it cannot ask for the pop-up when time is
  // already stopped.
  if (qm::Time::timeScale() > 0 && Bindings::Down(DriveAction::Pause)) ShowPopUp();
}

QM_REGISTER_COMPONENT(PauseButton);
QM_REGISTER_COMPONENT(LeaveCancelButton);
QM_REGISTER_COMPONENT(LeaveLevelPopup);
QM_REGISTER_COMPONENT(AdBreakPopUp);

// Drops every subscriber of all six events; a pop-up that is still alive no longer reacts until it
// subscribes again.
void GameUIEvents::Reset() {
  OnLeaveButtonClicked.Clear();
  OnCancelLeaveButtonClicked.Clear();
  OnRestartButtonClicked.Clear();
  OnCancelRestartButtonClicked.Clear();
  OnShowAdBrake.Clear();
  OnHideAdBrake.Clear();
}

void LeaveLevelPopup::Start() {
  GameUIEvents::OnLeaveButtonClicked.Add(static_cast<PopUp*>(this), &PopUp::EnablePopUp);
  GameUIEvents::OnCancelLeaveButtonClicked.Add(static_cast<PopUp*>(this), &PopUp::DisablePopUp);
  DisablePopUp();
}

void LeaveLevelPopup::OnDestroy() {
  GameUIEvents::OnLeaveButtonClicked.Remove(static_cast<PopUp*>(this), &PopUp::EnablePopUp);
  GameUIEvents::OnCancelLeaveButtonClicked.Remove(static_cast<PopUp*>(this), &PopUp::DisablePopUp);
}

void AdBreakPopUp::Start() {
  GameUIEvents::OnShowAdBrake.Add(this, &AdBreakPopUp::ShowAdBreak);
  GameUIEvents::OnHideAdBrake.Add(this, &AdBreakPopUp::HideAdBreak);
  HideAdBreak();
}

void AdBreakPopUp::OnDestroy() {
  GameUIEvents::OnShowAdBrake.Remove(this, &AdBreakPopUp::ShowAdBreak);
  GameUIEvents::OnHideAdBrake.Remove(this, &AdBreakPopUp::HideAdBreak);
}

void AdBreakPopUp::ShowAdBreak() {
  gameObject()->SetActive(true);
  StartRoutine("CountdownRoutine", CountdownRoutine());
}

// With _countdownStart at 3 the label reads 3, 2, 1, one second each. The request goes out before
// HideAdBreak, which deactivates the object this routine was started on.
qm::Routine AdBreakPopUp::CountdownRoutine() {
  int value = _countdownStart;
  for (int i = 0; i < _countdownStart; ++i) {
    StartRoutine("CircleFillRoutine", CircleFillRoutine());
    _countdown->text = std::to_string(value);
    --value;
    co_await qm::Wait::Seconds(1.0f);
  }
  Ads::AdsEvents::SendShowInterstitial();
  HideAdBreak();
}

qm::Routine AdBreakPopUp::CircleFillRoutine() {
  float t = 0.0f;
  while (t < kFillDuration) {
    _circle->SetFillAmount(1.0f - qm::Mathf::Clamp01(t / kFillDuration));
    t += qm::Time::deltaTime();
    co_await qm::Wait::NextFrame();
  }
  // The loop ends once t reaches the duration, so its last step may have drawn a small remainder;
  // this empties the ring exactly.
  _circle->SetFillAmount(kFillEnd);
}

}  // namespace Quillmoor::Game
