#pragma once
// Drawn interface elements: images and text labels.
//
// A graphic draws its object's rectangle (see rect_transform.h). Its colour is multiplied by
// the tint its control sets (button transitions) and by the alpha of the canvas groups above
// it. With `raycastTarget` it catches the pointer (see ui_subsystem.h).

#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/ui/geometry.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/sprite.h"

namespace qm {

namespace ui_detail {
class Painter;
}

class Graphic : public Component {
 public:
  Color color = Color::white();
  bool raycastTarget = true;

  // Set by the control that uses this graphic as its target (colour transitions); not saved.
  Color tint = Color::white();

  // The colour drawn: color × tint, alpha also × the canvas groups' alpha.
  Color drawColor() const;
  // Draws into the current frame; `frame` is this object's frame.
  virtual void Draw(ui_detail::Painter& painter, const UiFrame& frame, float groupAlpha) const = 0;

 protected:
  template <class V>
  void ReflectGraphic(V& v) {
    v.Field("color", color);
    v.Field("raycastTarget", raycastTarget);
  }
};

class Image final : public Graphic {
  QM_COMPONENT(Image)

 public:
  Asset<Sprite> sprite;  // none: a plain rectangle of the colour
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  // 0..1 (values outside are drawn clamped; SetFillAmount stores them clamped).
  float fillAmount = 1.0f;
  bool fillClockwise = true;
  int fillOrigin = 0;
  // Sliced images: sprite pixels per canvas unit in the corners (larger: thinner corners).
  float pixelsPerUnitMultiplier = 1.0f;

  void SetFillAmount(float amount) { fillAmount = Mathf::Clamp01(amount); }
  ImageShape shape() const;
  void Draw(ui_detail::Painter& painter, const UiFrame& frame, float groupAlpha) const override;

  template <class V>
  void Reflect(V& v) {
    ReflectGraphic(v);
    v.Field("sprite", sprite);
    v.Field("type", type);
    v.Field("fillMethod", fillMethod);
    v.Field("fillAmount", fillAmount);
    v.Field("fillClockwise", fillClockwise);
    v.Field("fillOrigin", fillOrigin);
    v.Field("pixelsPerUnitMultiplier", pixelsPerUnitMultiplier);
  }
};

enum class TextAnchor : int {
  UpperLeft = 0, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};
QM_ENUM_NAMES(TextAnchor, TextAnchor::UpperLeft, TextAnchor::UpperCenter, TextAnchor::UpperRight, TextAnchor::MiddleLeft, TextAnchor::MiddleCenter, TextAnchor::MiddleRight, TextAnchor::LowerLeft, TextAnchor::LowerCenter, TextAnchor::LowerRight)

// A label in the TTF font (DejaVu Sans), `fontSize` in canvas units, aligned in its rect and
// wrapped at words to the rect's width when `wrap` is on.
class Text final : public Graphic {
  QM_COMPONENT(Text)

 public:
  std::string text;
  int fontSize = 14;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;

  void Draw(ui_detail::Painter& painter, const UiFrame& frame, float groupAlpha) const override;

  template <class V>
  void Reflect(V& v) {
    ReflectGraphic(v);
    v.Field("text", text);
    v.Field("fontSize", fontSize);
    v.Field("alignment", alignment);
    v.Field("wrap", wrap);
  }
};

}  // namespace qm
