#pragma once
// Internal to the interface toolkit: the drawing backend. Records the frame's interface into
// Dear ImGui draw lists (with its font atlas) whether or not anything is shown; with an OpenGL
// context attached, the lists are drawn over the 3D image. No library type appears here.

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/core/math.h"
#include "platform/ui/geometry.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"
#include "platform/ui/rect_transform.h"

namespace qm::ui_detail {

enum class Layer { Retained, Immediate };

struct DrawStats {
  int meshes = 0;
  int texts = 0;
  int triangles = 0;
  // What reached OpenGL for the frame (0 headless): draw calls and vertices sent.
  int drawCalls = 0;
  int vertices = 0;
  // Screen pixels the drawn triangles cover, overlaps counted each time: each is blended.
  double coveredPixels = 0;
};

class Painter {
 public:
  Painter();
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // The painter whose frame is open, or null (Gui calls outside a frame do nothing).
  static Painter* Current();

  void BeginFrame(int screenWidth, int screenHeight, float dt);
  bool frameOpen() const { return frameOpen_; }
  // Closes the frame; with draw (inside the renderer's overlay hook) and an OpenGL context
  // attached, draws it.
  void EndFrame(bool draw);
  // Called on the render thread with the window's context current (inside the renderer's
  // overlay hook): sets up the OpenGL side once. False when it cannot.
  bool AttachGL();
  bool glAttached() const;

  // Triangles of a local-space mesh mapped to the screen; sprite null: solid colour.
  void Mesh(Layer layer, const Sprite* sprite, const UiMesh& mesh, const Affine2& toScreen, Color color);
  // A screen rectangle (bottom-left origin), optionally with rounded corners.
  void FillRect(Layer layer, const Rect& screen, Color color, float rounding = 0.0f);
  void StrokeRect(Layer layer, const Rect& screen, Color color, float thickness = 1.0f);
  // Text inside a screen rectangle (bottom-left origin).
  void Text(Layer layer, std::string_view text, const Rect& screen, float pixelSize, Color color, TextAnchor anchor,
            bool wrap);
  // Size in pixels of the text at that size (wrapped at wrapWidth when > 0).
  Vector2 Measure(std::string_view text, float pixelSize, float wrapWidth) const;

  const DrawStats& stats() const { return stats_; }
  // True when the TTF font was found (else the built-in bitmap font is used).
  static bool hasTrueTypeFont();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool frameOpen_ = false;
  int screenH_ = 0;
  DrawStats stats_;
};

}  // namespace qm::ui_detail
