#pragma once
// The SDL2 input backend. The window and the SDL event loop belong to the runtime: it calls
// SdlInputInit once after SDL_Init, SdlInputSetWindowSize when the window is made, and hands
// every polled event to HandleSdlEvent: before the World's frame, or from the event pump it
// gives the InputSubsystem. SDL types never appear here.
//
// Conversions: SDL's top-left pixel origin becomes bottom-left (+y up); touch positions are
// normalised coordinates times the window size; stick y is flipped to +y up. The left stick
// and the triggers drive "Horizontal"/"Vertical" (right trigger +, left trigger -).

namespace qm {

// Opens SDL's game-controller subsystem (controllers already connected arrive as
// device-added events) and lets Input lock the cursor through SDL's relative mouse mode.
// False, with a warning logged, when controllers cannot be used; keyboard, mouse and touch
// work either way.
bool SdlInputInit();
// Closes the controllers and the controller subsystem.
void SdlInputShutdown();
// Window size in pixels (window coordinates, as SDL's mouse events use them). Size-changed
// window events update it on their own.
void SdlInputSetWindowSize(int width, int height);
// One SDL_Event (passed as a pointer to it). Events that are not input are ignored.
void HandleSdlEvent(const void* sdlEvent);

}  // namespace qm
