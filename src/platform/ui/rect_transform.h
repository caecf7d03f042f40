#pragma once
// Layout of interface objects: a RectTransform beside the object's Transform places a
// rectangle relative to its parent's rectangle with anchors, a pivot and a size.
//
// Units are canvas units; a canvas maps them to screen pixels (see canvas.h). The object's
// Transform contributes its z rotation (degrees, positive turns +x towards +y) and its x/y
// scale, both about the pivot; its position is not used (anchoredPosition places the object).
//
//   anchor box   = parent rect's min + anchorMin/anchorMax × parent size
//   size         = anchor box size + sizeDelta
//   pivot point  = anchor box min + pivot × anchor box size + anchoredPosition
//   own rect     = (-pivot × size, size) around the pivot point, in the object's local space
//
// An object under a canvas without a RectTransform fills its parent's rectangle.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/ui/rect.h"

namespace qm {

class Canvas;
class GameObject;

// 2D affine map: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Affine2 operator*(const Affine2& o) const;  // this after o
  // False (and identity) when the map is degenerate (a zero scale).
  bool Inverse(Affine2& out) const;
  static Affine2 Translate(Vector2 t) { return {1, 0, 0, 1, t.x, t.y}; }
  static Affine2 Scale(Vector2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
  static Affine2 Rotate(float degrees);
};

// Where an object's rectangle lies: its rect in its own local space and the map from that
// space to screen pixels. `canvas` is the root canvas it is drawn on; null when the object is
// not under an enabled canvas (then nothing else is meaningful).
struct UiFrame {
  Rect rect;
  Affine2 toScreen;
  Canvas* canvas = nullptr;
};

UiFrame ResolveFrame(const GameObject* go);

class RectTransform final : public Component {
  QM_COMPONENT(RectTransform)

 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition;
  Vector2 sizeDelta{100.0f, 100.0f};

  // Stretch to the parent's rectangle on both axes (anchors 0..1, no size change).
  void StretchToParent() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {};
    sizeDelta = {};
  }

  // The rectangle in the object's local space (the pivot at the origin), canvas units.
  Rect rect() const { return ResolveFrame(gameObject()).rect; }
  // Corners in screen pixels (z = 0): bottom left, top left, top right, bottom right.
  void GetWorldCorners(Vector3 corners[4]) const;
  // Bounding box of the corners in screen pixels.
  Rect screenRect() const;
  // The screen point in the object's local space; false when the object is not laid out on
  // a canvas (or is scaled to nothing).
  bool ScreenPointToLocalPoint(Vector2 screen, Vector2& local) const;
  bool ContainsScreenPoint(Vector2 screen) const;

  template <class V>
  void Reflect(V& v) {
    v.Field("anchorMin", anchorMin);
    v.Field("anchorMax", anchorMax);
    v.Field("pivot", pivot);
    v.Field("anchoredPosition", anchoredPosition);
    v.Field("sizeDelta", sizeDelta);
  }
};

}  // namespace qm
