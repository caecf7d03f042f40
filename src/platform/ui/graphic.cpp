/*
 * Turns image and text components into painter calls on the retained layer. Both Draw methods
 * multiply drawColor's alpha by the group alpha and return early when nothing would show.
 */
#include "platform/ui/graphic.h"

#include <cmath>

#include "platform/core/registration.h"
#include "platform/ui/layout.h"
#include "platform/ui/painter.h"

namespace qm {

QM_REGISTER_COMPONENT(Image);
QM_REGISTER_COMPONENT(Text);

Color Graphic::drawColor() const { return color * tint; }

ImageShape Image::shape() const {
  ImageShape s;
  s.type = type;
  s.fillMethod = fillMethod;
  s.fillAmount = fillAmount;
  s.fillClockwise = fillClockwise;
  s.fillOrigin = fillOrigin;
  // Without a sprite, the border and size keep ImageShape's defaults.
  if (const Sprite* sp = sprite.get()) {
    s.border = sp->border;
    s.spriteSize = {static_cast<float>(sp->width()), static_cast<float>(sp->height())};
  }
  // A multiplier of 2 gives 0.5 units per pixel, so a 10-pixel border takes 5 units; the lower
  // limit prevents division by zero.
  s.unitsPerPixel = 1.0f / Mathf::Max(pixelsPerUnitMultiplier, 1e-3f);
  return s;
}

void Image::Draw(ui_detail::Painter& painter, const UiFrame& frame, float groupAlpha) const {
  // One scratch mesh for every image: drawing a steady frame allocates nothing.
  static UiMesh mesh;
  BuildImageMesh(frame.rect, shape(), mesh);
  if (mesh.indices.empty()) return;
  Color c = drawColor();
  c.a *= groupAlpha;
  if (c.a <= 0.0f) return;
  painter.Mesh(ui_detail::Layer::Retained, sprite.get(), mesh, frame.toScreen, c);
}

void Text::Draw(ui_detail::Painter& painter, const UiFrame& frame, float groupAlpha) const {
  if (text.empty()) return;
  Color c = drawColor();
  c.a *= groupAlpha;
  if (c.a <= 0.0f) return;
  // The length of (a, b) gives the scale even under rotation: a = 0, b = 2 yields 2, so fontSize
  // 14 becomes 28 pixels.
  const float scale = std::sqrt(frame.toScreen.a * frame.toScreen.a + frame.toScreen.b * frame.toScreen.b);
  const float px = static_cast<float>(fontSize) * scale;
  if (px < 1.0f) return;
  painter.Text(ui_detail::Layer::Retained, text, ui_detail::ScreenBounds(frame), px, c, alignment, wrap);
}

}  // namespace qm
