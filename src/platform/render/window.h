#pragma once
// The desktop window with its OpenGL 3.3 core context (SDL2 underneath).
//
// Creation fails without a display (or without a usable GL driver): Create returns null and
// says why, and the runtime goes headless. SDL_VIDEODRIVER=offscreen gives a window-less EGL
// context on Mesa, enough for screenshots without an X server.

#include <functional>
#include <memory>
#include <string>

namespace qm {

struct WindowOptions {
  std::string title = "Window";
  int width = 1280;
  int height = 720;
  bool vsync = true;  // attempted; a driver that refuses it is harmless
  bool resizable = true;
  bool hidden = false;  // no visible window (benchmarks, screenshot runs)
};

class Window {
 public:
  static std::unique_ptr<Window> Create(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Hands every pending SDL_Event to fn (as a pointer to the SDL_Event), quit events too; the
  // input module decodes them. width()/height() always report the current drawable size.
  void PollEvents(const std::function<void(const void* sdlEvent)>& fn);
  void Swap();
  // Drawable size in pixels.
  int width() const;
  int height() const;
  struct Size {
    int width, height;
  };
  Size size() const { return {width(), height()}; }
  void SetSize(int width, int height);
  void SetFullscreen(bool on);
  // 0 off, 1 on; false when the driver refuses (harmless).
  bool SetSwapInterval(int interval);
  void MakeCurrent();

  // "x11", "offscreen", ...; the GL renderer and version strings of the context.
  const std::string& videoDriver() const;
  const std::string& glRenderer() const;
  const std::string& glVersion() const;

  // The SDL_Window* for modules that need it (the interface toolkit's platform binding).
  void* nativeWindow() const;
  void* glContext() const;

 private:
  struct Impl;
  explicit Window(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qm
