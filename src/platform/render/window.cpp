/*
 * Opens an SDL window with an OpenGL context and wraps both behind a type that keeps SDL out of
 * its header. Creation runs in a fixed order: video subsystem, context attributes, window,
 * context, version check, and then the driver strings. A failure at any of these stages returns
 * null with a reason, and whatever was already made is released by Impl's destructor. The other
 * methods are thin calls on the handles Impl holds.
 */
#include "platform/render/window.h"

#include <SDL.h>
#include "platform/render/gl_api.h"

#include "platform/core/log.h"

namespace qm {

// Owns one reference to SDL's video subsystem along with the handles, so it must be created only
// after SDL_InitSubSystem has succeeded.
struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::string driver, renderer, version;
  ~Impl() {
    // Released in reverse order of creation: the context before its window, and the video
    // subsystem last. The null checks cover a Create that stopped halfway.
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
Window::~Window() = default;

std::unique_ptr<Window> Window::Create(const WindowOptions& o, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display: ") + SDL_GetError();
    // No Impl exists yet, so SDL_QuitSubSystem is not called for an initialisation that failed.
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  const char* driver = SDL_GetCurrentVideoDriver();
  impl->driver = driver ? driver : "";

  // SDL reads these attributes when it creates the window and the context, so they have to be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, QM_GLES ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, QM_GLES ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The scene is drawn into the renderer's own (multisampled) target; the window only needs
  // colour for the composed image and the interface on top of it.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
  // A width or height of zero or less falls back to 1280 or 720, each on its own.
  impl->window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  o.width > 0 ? o.width : 1280, o.height > 0 ? o.height : 720, flags);
  if (!impl->window) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  impl->context = SDL_GL_CreateContext(impl->window);
  if (!impl->context) {
    error = std::string("no ") + glapi::NeededVersionText() + " context: " + SDL_GetError();
    return nullptr;
  }
  // The version check, glGetString and the swap interval below all work on the current context.
  SDL_GL_MakeCurrent(impl->window, impl->context);
  if (!glapi::VersionIsEnough()) {
    // The version is one number, major times ten plus minor: 33 is printed as 3.3.
    error = std::string(glapi::NeededVersionText()) + " is needed, the driver offers " +
            std::to_string(glapi::Version() / 10) + "." + std::to_string(glapi::Version() % 10);
    return nullptr;
  }
  // glGetString may return null, which std::string must not be built from.
  auto str = [](GLenum e) {
    const GLubyte* s = glGetString(e);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
  };
  impl->renderer = str(GL_RENDERER);
  impl->version = str(GL_VERSION);
  // The constructor is private, so make_unique cannot reach it.
  auto w = std::unique_ptr<Window>(new Window(std::move(impl)));
  // The interval is set even when vsync is off, since the driver's default may be on; a refusal is
  // logged only if vsync was asked for.
  if (!w->SetSwapInterval(o.vsync ? 1 : 0) && o.vsync)
    Log::Info("window: vertical sync not available on this driver");
  Log::Info("window: " + w->impl_->driver + ", " + w->impl_->renderer + ", OpenGL " + w->impl_->version);
  return w;
}

void Window::PollEvents(const std::function<void(const void*)>& fn) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // An empty fn still drains the queue; the events are then dropped. The pointer is to a local
    // that the next event overwrites, so fn must copy what it wants to keep.
    if (fn) fn(&e);
  }
}

void Window::Swap() { SDL_GL_SwapWindow(impl_->window); }

int Window::width() const {
  int w = 0, h = 0;
  // Asked of SDL on each call. On a high-DPI display this can be larger than the window size that
  // SetSize takes.
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return w;
}
int Window::height() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return h;
}

void Window::SetSize(int width, int height) {
  if (width > 0 && height > 0) SDL_SetWindowSize(impl_->window, width, height);
}

// The desktop variant keeps the display's current mode and stretches the window over it, so no
// mode switch happens.
void Window::SetFullscreen(bool on) { SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0); }

bool Window::SetSwapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }
void Window::MakeCurrent() { SDL_GL_MakeCurrent(impl_->window, impl_->context); }

const std::string& Window::videoDriver() const { return impl_->driver; }
const std::string& Window::glRenderer() const { return impl_->renderer; }
const std::string& Window::glVersion() const { return impl_->version; }
void* Window::nativeWindow() const { return impl_->window; }
void* Window::glContext() const { return impl_->context; }

}  // namespace qm
