/*
 * Treats SDL's application quit and window close events alike; a null event gives false.
 */
#include "platform/runtime/sdl_events.h"

#include <SDL.h>

namespace qm {
bool IsQuitEvent(const void* sdlEvent) {
  const auto* e = static_cast<const SDL_Event*>(sdlEvent);
  return e && (e->type == SDL_QUIT || (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_CLOSE));
}
}  // namespace qm
