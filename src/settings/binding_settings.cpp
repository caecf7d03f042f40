/*
 * Lets the player step through the driving actions and give each a new pad button or key. The
 * Listen methods only set a mode; Update does the capturing over later frames, first waiting for
 * the starting press to be released, then taking the first new press. Show redraws all three texts
 * from the current state, so each change of action or mode ends with it.
 */
#include "settings/binding_settings.h"

#include <string>

#include "game/bindings.h"
#include "platform/core/registration.h"
#include "platform/input/input.h"
#include "platform/ui/graphic.h"

namespace Quillmoor {

namespace {
constexpr int kActions = static_cast<int>(DriveAction::Count);
DriveAction At(int i) { return static_cast<DriveAction>(i); }
bool AnyPadButtonHeld() {
  for (int b = 0; b < static_cast<int>(qm::PadButton::Count); ++b)
    if (qm::Input::GetPadButton(static_cast<qm::PadButton>(b))) return true;
  return false;
}
void SetText(const qm::Ref<qm::Text>& t, std::string s) {
  if (qm::Text* text = t.get()) text->text = std::move(s);
}
}  // namespace

void BindingSettings::Start() { Show(); }

void BindingSettings::NextAction() {
  action_ = (action_ + 1) % kActions;
  // Stepping to another action stops listening, so a later press cannot bind to an action the
  // player did not choose.
  listen_ = Listen::None;
  Show();
}

void BindingSettings::PreviousAction() {
  // Adding kActions - 1 steps back without going negative: from 0 it wraps to the last action.
  action_ = (action_ + kActions - 1) % kActions;
  listen_ = Listen::None;
  Show();
}

void BindingSettings::ListenPad() {
  listen_ = Listen::Pad;
  armed_ = false;
  Show();
}

void BindingSettings::ListenKey() {
  listen_ = Listen::Key;
  armed_ = false;
  Show();
}

void BindingSettings::ResetBindings() {
  Bindings::ResetAll();
  listen_ = Listen::None;
  Show();
}

void BindingSettings::Show() {
  const DriveAction a = At(action_);
  SetText(actionText, std::string(Bindings::Default(a).name));
  SetText(padText, listen_ == Listen::Pad ? "Press a button" : "Pad: " + std::string(qm::PadButtonName(Bindings::Pad(a))));
  SetText(keyText, listen_ == Listen::Key ? "Press a key" : "Key: " + std::string(qm::KeyCodeName(Bindings::Key(a))));
}

void BindingSettings::Update() {
  if (listen_ == Listen::None) return;
  // The click (or pad press) that started listening must not bind itself.
  if (!armed_) {
    // The left mouse button counts too, since a click may have started listening. Capture begins
    // on the next Update at the earliest.
    armed_ = !AnyPadButtonHeld() && !qm::Input::GetMouseButton(0);
    return;
  }
  const DriveAction a = At(action_);
  // Checked before the scans and in both modes, so Escape and Back can never be bound here.
  if (qm::Input::GetKeyDown(qm::KeyCode::Escape) || qm::Input::GetPadButtonDown(qm::PadButton::Back)) {
    listen_ = Listen::None;
    Show();
    return;
  }
  if (listen_ == Listen::Pad) {
    // If two buttons go down in the same frame, the lower-numbered one is bound.
    for (int b = 0; b < static_cast<int>(qm::PadButton::Count); ++b)
      if (qm::Input::GetPadButtonDown(static_cast<qm::PadButton>(b))) {
        Bindings::SetPad(a, static_cast<qm::PadButton>(b));
        listen_ = Listen::None;
        break;
      }
  } else {
    for (int k = static_cast<int>(qm::KeyCode::None) + 1; k < static_cast<int>(qm::KeyCode::Count); ++k)
      if (qm::Input::GetKeyDown(static_cast<qm::KeyCode>(k))) {
        Bindings::SetKey(a, static_cast<qm::KeyCode>(k));
        listen_ = Listen::None;
        break;
      }
  }
  if (listen_ == Listen::None) Show();
}

QM_REGISTER_COMPONENT(BindingSettings);

}  // namespace Quillmoor
