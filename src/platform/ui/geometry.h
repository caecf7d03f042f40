#pragma once
// Image geometry: the triangles an image draws, in its local rectangle, with texture
// coordinates (v = 0 at the bottom of the sprite). Pure functions, so fill rules are testable
// without drawing.
//
// Filled images: horizontal fill runs from the left (origin 0) or the right (origin 1);
// vertical from the bottom (0) or the top (1); radial 360 starts at the top and runs clockwise
// (or anticlockwise when asked), as a fan around the centre. The amount is clamped to [0, 1].

#include <cstdint>
#include <vector>

#include "platform/core/enum_names.h"
#include "platform/core/math.h"
#include "platform/ui/rect.h"

namespace qm {

enum class ImageType : int { Simple = 0, Sliced = 1, Filled = 3 };
QM_ENUM_NAMES(ImageType, ImageType::Simple, ImageType::Sliced, ImageType::Filled)
enum class FillMethod : int { Horizontal = 0, Vertical = 1, Radial360 = 4 };
QM_ENUM_NAMES(FillMethod, FillMethod::Horizontal, FillMethod::Vertical, FillMethod::Radial360)

struct UiVertex {
  Vector2 pos;
  Vector2 uv;
};

struct UiMesh {
  std::vector<UiVertex> vertices;
  std::vector<std::uint16_t> indices;  // triangles, counter-clockwise or clockwise alike
  void Clear() {
    vertices.clear();
    indices.clear();
  }
  // Sum of the triangles' areas.
  float Area() const;
};

struct ImageShape {
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  float fillAmount = 1.0f;
  bool fillClockwise = true;
  int fillOrigin = 0;
  // Sliced: the sprite's border (left, bottom, right, top) in sprite pixels, the sprite's
  // size in pixels and how many rect units one sprite pixel takes.
  Vector4 border;
  Vector2 spriteSize{1, 1};
  float unitsPerPixel = 1.0f;
};

// Replaces `out` with the image's triangles for `rect`. Reuses out's storage.
void BuildImageMesh(const Rect& rect, const ImageShape& shape, UiMesh& out);

}  // namespace qm
