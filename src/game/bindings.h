#pragma once
// The game's remappable buttons: each driving action has a game-controller button and a key,
// stored under "PadBinding<i>" and "KeyBinding<i>" (i the action's index below; the value is
// the button's or key's enumerator index). An absent key, or a stored value that names no
// button or key, reads as the default, so a damaged store cannot leave an action unbound.
//
// Steering, throttle and brake are not here: the left stick and the triggers (and the arrow
// keys / W A S D) drive through the "Horizontal" and "Vertical" axes.

#include <array>
#include <string_view>

#include "game/keys.h"
#include "platform/input/input.h"

namespace Quillmoor {

enum class DriveAction : int { HandBrake, Camera, GetOut, Pause, Headlights, Flip, Count };

struct ActionBinding {
  std::string_view name;  // as the settings show it
  qm::PadButton pad;
  qm::KeyCode key;
};

inline constexpr std::array<ActionBinding, static_cast<std::size_t>(DriveAction::Count)> kDefaultBindings{{
    {"Hand brake", qm::PadButton::A, qm::KeyCode::Space},
    {"Next camera", qm::PadButton::Y, qm::KeyCode::C},
    {"Get out / in", qm::PadButton::X, qm::KeyCode::F},
    {"Pause", qm::PadButton::Start, qm::KeyCode::P},
    {"Full beam", qm::PadButton::RightShoulder, qm::KeyCode::L},
    {"Flip the car", qm::PadButton::LeftShoulder, qm::KeyCode::R},
}};

namespace Bindings {

inline const ActionBinding& Default(DriveAction a) { return kDefaultBindings[static_cast<std::size_t>(a)]; }

inline qm::PadButton Pad(DriveAction a) {
  const int v = Keys::Get(Keys::kPadBinding(static_cast<int>(a)));
  if (v < 0 || v >= static_cast<int>(qm::PadButton::Count)) return Default(a).pad;
  return static_cast<qm::PadButton>(v);
}

inline qm::KeyCode Key(DriveAction a) {
  const int v = Keys::Get(Keys::kKeyBinding(static_cast<int>(a)));
  if (v <= static_cast<int>(qm::KeyCode::None) || v >= static_cast<int>(qm::KeyCode::Count)) return Default(a).key;
  return static_cast<qm::KeyCode>(v);
}

inline void SetPad(DriveAction a, qm::PadButton b) { Keys::Set(Keys::kPadBinding(static_cast<int>(a)), static_cast<int>(b)); }
inline void SetKey(DriveAction a, qm::KeyCode k) { Keys::Set(Keys::kKeyBinding(static_cast<int>(a)), static_cast<int>(k)); }
inline void ResetAll() {
  for (int i = 0; i < static_cast<int>(DriveAction::Count); ++i) {
    Keys::Delete(Keys::kPadBinding(i));
    Keys::Delete(Keys::kKeyBinding(i));
  }
}

// Pressed this frame / held, on the pad or (when `keyboard`) on its key.
inline bool Down(DriveAction a, bool keyboard = true) {
  return qm::Input::GetPadButtonDown(Pad(a)) || (keyboard && qm::Input::GetKeyDown(Key(a)));
}
inline bool Held(DriveAction a, bool keyboard = true) {
  return qm::Input::GetPadButton(Pad(a)) || (keyboard && qm::Input::GetKey(Key(a)));
}

}  // namespace Bindings
}  // namespace Quillmoor
