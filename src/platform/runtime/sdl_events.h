#pragma once
// What the main loop itself needs to know of a window event.

namespace qm {
// True for the window's close request (the player closed the window).
bool IsQuitEvent(const void* sdlEvent);
}  // namespace qm
