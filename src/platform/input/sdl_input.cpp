/*
 * Turns each polled SDL event into calls on InputEvents, converting key codes, positions, axes and
 * buttons on the way. HandleSdlEvent picks the case by event type and hands it to small mapping
 * helpers; events that map to nothing are dropped. The helpers share one SdlState with the window
 * size and the open controllers. SdlInputInit has to succeed with the controller subsystem before
 * device-added events open anything, and SdlInputShutdown closes what was opened before it quits
 * that subsystem.
 */
#include "platform/input/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/input/input_events.h"

namespace qm {

namespace {

struct SdlState {
  // Zero means not set yet; Height and Width then ask SDL for the event's window.
  int width = 0, height = 0;
  bool controllersReady = false;
  // Open handles keyed by joystick instance id, the same id that InputEvents is given.
  // OpenController adds entries and CloseController closes and erases them.
  std::vector<std::pair<SDL_JoystickID, SDL_GameController*>> controllers;
};

// Built on first use and kept until the program ends. The handles inside are raw pointers, so
// SdlInputShutdown has to release them; no destructor does.
SdlState& St() {
  static SdlState s;
  return s;
}

// The ranges need KeyCode to number its letters, digits, F keys and keypad 1 to 9 in the same
// unbroken order as SDL: SDLK_c is SDLK_a + 2, so it becomes KeyCode::A + 2. A key with no mapping
// gives None, which HandleSdlEvent drops.
KeyCode MapKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
  // SDL numbers keypad 0 after keypad 9, so it cannot join this range and has its own case below.
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (k - SDLK_KP_1));
  switch (k) {
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_AC_BACK: return KeyCode::Escape;  // Android's back button, as a usual engine maps it
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_DELETE: return KeyCode::Delete;
    case SDLK_INSERT: return KeyCode::Insert;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_PAGEUP: return KeyCode::PageUp;
    case SDLK_PAGEDOWN: return KeyCode::PageDown;
    case SDLK_CAPSLOCK: return KeyCode::CapsLock;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_MINUS: return KeyCode::Minus;
    case SDLK_EQUALS: return KeyCode::Equals;
    case SDLK_LEFTBRACKET: return KeyCode::LeftBracket;
    case SDLK_RIGHTBRACKET: return KeyCode::RightBracket;
    case SDLK_BACKSLASH: return KeyCode::Backslash;
    case SDLK_SEMICOLON: return KeyCode::Semicolon;
    case SDLK_QUOTE: return KeyCode::Quote;
    case SDLK_BACKQUOTE: return KeyCode::BackQuote;
    case SDLK_COMMA: return KeyCode::Comma;
    case SDLK_PERIOD: return KeyCode::Period;
    case SDLK_SLASH: return KeyCode::Slash;
    case SDLK_KP_0: return KeyCode::Keypad0;
    case SDLK_KP_PLUS: return KeyCode::KeypadPlus;
    case SDLK_KP_MINUS: return KeyCode::KeypadMinus;
    case SDLK_KP_MULTIPLY: return KeyCode::KeypadMultiply;
    case SDLK_KP_DIVIDE: return KeyCode::KeypadDivide;
    case SDLK_KP_PERIOD: return KeyCode::KeypadPeriod;
    case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
    default: return KeyCode::None;
  }
}

// SDL buttons 1 left, 2 middle, 3 right -> 0 left, 1 right, 2 middle; -1 for the rest.
int MapButton(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

// Window height for the y flip: the configured size, else the event's window.
int Height(Uint32 windowId) {
  if (St().height > 0) return St().height;
  if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
    int width = 0, height = 0;
    SDL_GetWindowSize(w, &width, &height);
    return height;
  }
  return 0;
}
// Same lookup as Height, for scaling a finger's x.
int Width(Uint32 windowId) {
  if (St().width > 0) return St().width;
  if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
    int width = 0, height = 0;
    SDL_GetWindowSize(w, &width, &height);
    return width;
  }
  return 0;
}

// Mouse events come in window units; the screen is in drawable pixels, of which a high-density
// display (or a phone's browser) has more than units.
Vector2 MousePixel(Uint32 windowId, int x, int y) {
  float sx = 1.0f, sy = 1.0f;
  if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    SDL_GL_GetDrawableSize(w, &dw, &dh);
    // A missing window or a zero size leaves the scale at 1, which also avoids a division by zero.
    if (ww > 0 && wh > 0 && dw > 0 && dh > 0) {
      sx = static_cast<float>(dw) / static_cast<float>(ww);
      sy = static_cast<float>(dh) / static_cast<float>(wh);
    }
  }
  // The - 1 puts SDL's row 0 on the topmost pixel row. With an 800x600 window, a 1600x1200
  // drawable and a stored height of 1200, the point (100, 50) becomes (200, 1199 - 100) = (200,
  // 1099).
  return {static_cast<float>(x) * sx, static_cast<float>(Height(windowId) - 1) - static_cast<float>(y) * sy};
}

// SDL gives fingers in 0..1 of the window from its top left.
Vector2 FingerPixel(Uint32 windowId, float nx, float ny) {
  auto w = static_cast<float>(Width(windowId));
  auto h = static_cast<float>(Height(windowId));
  // Fingers are fractions, so they need no unit scale: (0.25, 0.25) on 800x600 gives (200, 450).
  return {nx * w, (1.0f - ny) * h};
}

// Takes a device index, which is only good for finding a newly added device. Later events name the
// controller by instance id, so that is what the list stores.
void OpenController(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  auto& list = St().controllers;
  // A controller already in the list is skipped, or it would be opened and reported as added
  // twice.
  if (std::any_of(list.begin(), list.end(), [&](const auto& p) { return p.first == id; })) return;
  SDL_GameController* gc = SDL_GameControllerOpen(deviceIndex);
  if (!gc) {
    Log::Warning(std::string("Game controller could not be opened: ") + SDL_GetError());
    return;
  }
  // Read again from the opened joystick, so the stored id belongs to the device that was really
  // opened.
  id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
  list.emplace_back(id, gc);
  InputEvents::ControllerAdded(id);
  Log::Info(std::string("Game controller connected: ") + (SDL_GameControllerName(gc) ? SDL_GameControllerName(gc) : "?"));
}

void CloseController(SDL_JoystickID id) {
  auto& list = St().controllers;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.first == id; });
  // Devices that were not game controllers or failed to open are not in the list, so their removal
  // is not reported.
  if (it == list.end()) return;
  SDL_GameControllerClose(it->second);
  // The id parameter is a copy, so it stays valid here even though SdlInputShutdown reads it from
  // the entry being erased.
  list.erase(it);
  InputEvents::ControllerRemoved(id);
  Log::Info("Game controller disconnected");
}

void ControllerAxis(const SDL_ControllerAxisEvent& e) {
  using A = InputEvents::ControllerAxis;
  // SDL's range is -32768..32767, so the lowest value would land just below -1 without the clamp.
  // No dead zone is applied here; a small drift is passed on as it is.
  float v = std::clamp(static_cast<float>(e.value) / 32767.0f, -1.0f, 1.0f);
  A axis;
  switch (e.axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: axis = A::LeftX; break;
    // SDL counts stick y downwards: a raw -32767 is fully up and becomes +1.
    case SDL_CONTROLLER_AXIS_LEFTY: axis = A::LeftY; v = -v; break;
    case SDL_CONTROLLER_AXIS_RIGHTX: axis = A::RightX; break;
    case SDL_CONTROLLER_AXIS_RIGHTY: axis = A::RightY; v = -v; break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: axis = A::TriggerLeft; v = std::max(v, 0.0f); break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: axis = A::TriggerRight; v = std::max(v, 0.0f); break;
    default: return;
  }
  // The which field is the instance id, matching the one given to ControllerAdded.
  InputEvents::ControllerAxisMoved(e.which, axis, v);
}

void ControllerButton(const SDL_ControllerButtonEvent& e, bool down) {
  PadButton b;
  switch (e.button) {
    case SDL_CONTROLLER_BUTTON_A: b = PadButton::A; break;
    case SDL_CONTROLLER_BUTTON_B: b = PadButton::B; break;
    case SDL_CONTROLLER_BUTTON_X: b = PadButton::X; break;
    case SDL_CONTROLLER_BUTTON_Y: b = PadButton::Y; break;
    case SDL_CONTROLLER_BUTTON_BACK: b = PadButton::Back; break;
    case SDL_CONTROLLER_BUTTON_START: b = PadButton::Start; break;
    case SDL_CONTROLLER_BUTTON_GUIDE: b = PadButton::Guide; break;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: b = PadButton::LeftShoulder; break;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: b = PadButton::RightShoulder; break;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: b = PadButton::LeftStick; break;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: b = PadButton::RightStick; break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: b = PadButton::DPadUp; break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: b = PadButton::DPadDown; break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: b = PadButton::DPadLeft; break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: b = PadButton::DPadRight; break;
    default: return;
  }
  InputEvents::ControllerButton(e.which, b, down);
}

}  // namespace

bool SdlInputInit() {
  // Set before the controller subsystem is tried, so the cursor lock works even when this function
  // returns false.
  InputEvents::SetCursorLockHandler([](bool locked) {
    if (SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE) != 0)
      Log::Warning(std::string("Cursor lock is not available: ") + SDL_GetError());
  });
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    Log::Warning(std::string("Game controllers are not available: ") + SDL_GetError());
    return false;
  }
  // Lets HandleSdlEvent open controllers, and makes SdlInputShutdown quit the subsystem only if it
  // was started here.
  St().controllersReady = true;
  return true;
}

void SdlInputShutdown() {
  // Controllers are closed first, each reporting its removal, because their handles must not
  // outlive the subsystem.
  auto& s = St();
  while (!s.controllers.empty()) CloseController(s.controllers.back().first);
  if (s.controllersReady) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  s.controllersReady = false;
  InputEvents::SetCursorLockHandler(nullptr);
}

// The stored size takes precedence over asking the window; a value of 0 brings the lookup back.
void SdlInputSetWindowSize(int width, int height) {
  St().width = width;
  St().height = height;
}

void HandleSdlEvent(const void* sdlEvent) {
  if (!sdlEvent) return;
  const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // A held key makes SDL repeat key-down; only the first press is passed on.
      if (e.key.repeat) return;
      KeyCode k = MapKey(e.key.keysym.sym);
      if (k == KeyCode::None) return;
      e.type == SDL_KEYDOWN ? InputEvents::KeyDown(k) : InputEvents::KeyUp(k);
      return;
    }
    case SDL_MOUSEMOTION:
      // The position is scaled to drawable pixels, while the movement keeps SDL's units with y
      // negated so that up is positive. In relative mode the movement still arrives although the
      // cursor stands still.
      InputEvents::MouseMoved(MousePixel(e.motion.windowID, e.motion.x, e.motion.y),
                              {static_cast<float>(e.motion.xrel), static_cast<float>(-e.motion.yrel)});
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int b = MapButton(e.button.button);
      if (b < 0) return;
      // Moves to where the press happened without reporting movement for the axes.
      InputEvents::MouseMoved(MousePixel(e.button.windowID, e.button.x, e.button.y), {});
      // SDL also makes mouse events out of touches; the last argument marks those, so they can be
      // told from a real mouse.
      InputEvents::MouseButton(b, e.type == SDL_MOUSEBUTTONDOWN, e.button.which == SDL_TOUCH_MOUSEID);
      return;
    }
    case SDL_MOUSEWHEEL: {
      // A flipped wheel reports reversed values, and multiplying by -1 turns them back. The
      // precise fields keep fractions of a notch, as touchpads send them.
      float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      InputEvents::MouseWheel({e.wheel.preciseX * flip, e.wheel.preciseY * flip});
      return;
    }
    case SDL_FINGERDOWN:
      InputEvents::TouchBegin(e.tfinger.fingerId, FingerPixel(e.tfinger.windowID, e.tfinger.x, e.tfinger.y));
      return;
    case SDL_FINGERMOTION:
      InputEvents::TouchMove(e.tfinger.fingerId, FingerPixel(e.tfinger.windowID, e.tfinger.x, e.tfinger.y));
      return;
    case SDL_FINGERUP:
      InputEvents::TouchEnd(e.tfinger.fingerId, FingerPixel(e.tfinger.windowID, e.tfinger.x, e.tfinger.y));
      return;
    case SDL_CONTROLLERDEVICEADDED:
      // For this event the which field is a device index; for the controller events below it is an
      // instance id.
      if (St().controllersReady) OpenController(e.cdevice.which);
      return;
    case SDL_CONTROLLERDEVICEREMOVED: CloseController(e.cdevice.which); return;
    case SDL_CONTROLLERAXISMOTION: ControllerAxis(e.caxis); return;
    case SDL_CONTROLLERBUTTONDOWN: ControllerButton(e.cbutton, true); return;
    case SDL_CONTROLLERBUTTONUP: ControllerButton(e.cbutton, false); return;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        // The event gives window units; fingers and the mouse are mapped to drawable pixels.
        int w = e.window.data1, h = e.window.data2;
        // If the window is no longer found, the event's own size is kept.
        if (SDL_Window* win = SDL_GetWindowFromID(e.window.windowID)) SDL_GL_GetDrawableSize(win, &w, &h);
        SdlInputSetWindowSize(w, h);
      }
      return;
    default: return;
  }
}

}  // namespace qm
