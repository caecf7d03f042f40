#pragma once
// The raw event queue the input backends write into (SDL2, scripted). Game code reads Input
// instead. Events are applied, in the order queued, at the start of the next frame.

#include <cstdint>
#include <functional>

#include "platform/core/math.h"
#include "platform/input/input.h"

namespace qm::InputEvents {

// A pointer source: an SDL finger id, a scripted finger id, or the simulated mouse touch.
using FingerSource = std::int64_t;

void KeyDown(KeyCode key);
void KeyUp(KeyCode key);
// The pointer is now at `position`; `delta` is how far it moved (both pixels, bottom-left
// origin). With the cursor locked the position may stay while delta does not.
void MouseMoved(Vector2 position, Vector2 delta);
// fromTouch: SDL's mouse event made from a touch (it never becomes a simulated touch).
void MouseButton(int button, bool down, bool fromTouch = false);
// Wheel notches; +y away from the user, +x to the right.
void MouseWheel(Vector2 notches);
void TouchBegin(FingerSource finger, Vector2 position);
void TouchMove(FingerSource finger, Vector2 position);
void TouchEnd(FingerSource finger, Vector2 position);
void TouchCancel(FingerSource finger);

using ControllerAxis = PadAxis;
// A controller's axis value: sticks -1..1 with +y up, triggers 0..1 (the dead zone is applied
// when the axes are read). `controller` is any stable id of the device.
void ControllerAxisMoved(std::int32_t controller, ControllerAxis axis, float value);
void ControllerButton(std::int32_t controller, PadButton button, bool down);
void ControllerAdded(std::int32_t controller);
void ControllerRemoved(std::int32_t controller);

// Called when the game locks or unlocks the cursor (the SDL2 backend applies it to SDL).
void SetCursorLockHandler(std::function<void(bool locked)> handler);

// Dead zone of controller sticks; smaller values read as 0.
inline constexpr float kStickDeadZone = 0.19f;

}  // namespace qm::InputEvents
