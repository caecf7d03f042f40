/*
 * Turns anchors, pivots and sizes into rectangles on the screen. ResolveFrame climbs from an
 * object to its root canvas, then ChildFrame works back down, multiplying the parent's map by the
 * child's own, so the result takes local canvas units to pixels. The corner, bounds and hit-test
 * queries work on such a frame. Nothing is cached here: a query on a RectTransform climbs the
 * hierarchy again. A null canvas marks an object that is not laid out.
 */
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

#include "platform/core/registration.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout.h"

namespace qm {

QM_REGISTER_COMPONENT(RectTransform);

// The columns of o go through this map, and only the translation also picks up tx and ty.
// Translate({10, 0}) * Scale({2, 2}) takes x = 3 to 16; the other order takes it to 26.
Affine2 Affine2::operator*(const Affine2& o) const {
  Affine2 r;
  r.a = a * o.a + c * o.b;
  r.b = b * o.a + d * o.b;
  r.c = a * o.c + c * o.d;
  r.d = b * o.c + d * o.d;
  r.tx = a * o.tx + c * o.ty + tx;
  r.ty = b * o.tx + d * o.ty + ty;
  return r;
}

bool Affine2::Inverse(Affine2& out) const {
  const float det = a * d - b * c;
  // The determinant shrinks with the square of a uniform scale: 1e-5 gives 1e-10 and still
  // inverts, 1e-7 gives 1e-14 and does not.
  if (std::fabs(det) < 1e-12f) {
    out = Affine2{};
    return false;
  }
  const float inv = 1.0f / det;
  // out must not be this same map: a to d are still read after out.a is written.
  out.a = d * inv;
  out.b = -b * inv;
  out.c = -c * inv;
  out.d = a * inv;
  out.tx = -(out.a * tx + out.c * ty);
  out.ty = -(out.b * tx + out.d * ty);
  return true;
}

Affine2 Affine2::Rotate(float degrees) {
  const float r = degrees * Mathf::Deg2Rad;
  const float cs = std::cos(r), sn = std::sin(r);
  return {cs, sn, -sn, cs, 0, 0};
}

namespace ui_detail {

UiFrame RootFrame(Canvas* canvas) {
  UiFrame f;
  const float s = canvas->ComputeScale();
  const Vector2 size = canvas->canvasSize();
  f.rect = {0, 0, size.x, size.y};
  f.toScreen = Affine2::Scale({s, s});
  f.canvas = canvas;
  return f;
}

UiFrame ChildFrame(const UiFrame& parent, const GameObject* go) {
  return ChildFrame(parent, go, go->GetComponent<RectTransform>());
}

UiFrame ChildFrame(const UiFrame& parent, const GameObject* go, const RectTransform* rt) {
  // Without a RectTransform the parent's frame is handed on as it is, so the object's own rotation
  // and scale have no effect.
  if (!rt || !parent.canvas) return parent;
  const Rect& pr = parent.rect;
  // The parent's rect is in the parent's local space. A parent 200 wide with pivot 0.5 starts at x
  // = -100; anchors 0 and 1 then span -100 to 100, and sizeDelta.x = -20 leaves a width of 180.
  const Vector2 amin{pr.x + rt->anchorMin.x * pr.width, pr.y + rt->anchorMin.y * pr.height};
  const Vector2 amax{pr.x + rt->anchorMax.x * pr.width, pr.y + rt->anchorMax.y * pr.height};
  const Vector2 box = amax - amin;
  const Vector2 size = box + rt->sizeDelta;
  const Vector2 pivotPoint{amin.x + rt->pivot.x * box.x + rt->anchoredPosition.x,
                           amin.y + rt->pivot.y * box.y + rt->anchoredPosition.y};
  const Transform* t = go->transform();
  const Vector3 scale = t->localScale();
  // Most of the interface stands unrotated: skip the Euler conversion then.
  const Quaternion q = t->localRotation();
  const bool unrotated = q.x == 0.0f && q.y == 0.0f && q.z == 0.0f;
  const float angle = unrotated ? 0.0f : t->localEulerAngles().z;
  // The product applies right to left: scale, turn, then move to the pivot point. In another order
  // the offset from the parent would be scaled or swung as well.
  Affine2 local = Affine2::Translate(pivotPoint);
  if (angle != 0.0f) local = local * Affine2::Rotate(angle);
  if (scale.x != 1.0f || scale.y != 1.0f) local = local * Affine2::Scale({scale.x, scale.y});
  UiFrame f;
  f.rect = {-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y};
  f.toScreen = parent.toScreen * local;
  f.canvas = parent.canvas;
  return f;
}

}  // namespace ui_detail

UiFrame ResolveFrame(const GameObject* go) {
  if (!go) return {};
  // A canvas that is disabled or not a root does not end the climb; running out of parents gives a
  // null canvas.
  if (Canvas* cv = go->GetComponent<Canvas>(); cv && cv->enabled() && cv->isRootCanvas()) return ui_detail::RootFrame(cv);
  const Transform* parent = go->transform()->parent();
  if (!parent) return {};
  const UiFrame p = ResolveFrame(parent->gameObject());
  if (!p.canvas) return {};
  return ui_detail::ChildFrame(p, go);
}

void ui_detail::Corners(const UiFrame& f, Vector2 out[4]) {
  const Rect& r = f.rect;
  out[0] = f.toScreen.Apply({r.xMin(), r.yMin()});
  out[1] = f.toScreen.Apply({r.xMin(), r.yMax()});
  out[2] = f.toScreen.Apply({r.xMax(), r.yMax()});
  out[3] = f.toScreen.Apply({r.xMax(), r.yMin()});
}

Rect ui_detail::ScreenBounds(const UiFrame& f) {
  Vector2 c[4];
  Corners(f, c);
  float x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
  for (const Vector2& p : c) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  return Rect::MinMax(x0, y0, x1, y1);
}

bool ui_detail::FrameContains(const UiFrame& f, Vector2 screen) {
  if (!f.canvas) return false;
  Affine2 inv;
  // Testing in local space keeps the hit exact for a turned rectangle, where ScreenBounds would
  // also take in the empty corners.
  if (!f.toScreen.Inverse(inv)) return false;
  return f.rect.Contains(inv.Apply(screen));
}

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
  Vector2 c[4];
  // Off a canvas the frame is an empty rect with the identity map, so the corners all come out at
  // (0, 0).
  ui_detail::Corners(ResolveFrame(gameObject()), c);
  for (int i = 0; i < 4; ++i) corners[i] = {c[i].x, c[i].y, 0.0f};
}

Rect RectTransform::screenRect() const { return ui_detail::ScreenBounds(ResolveFrame(gameObject())); }

bool RectTransform::ScreenPointToLocalPoint(Vector2 screen, Vector2& local) const {
  const UiFrame f = ResolveFrame(gameObject());
  Affine2 inv;
  // local is left untouched on failure.
  if (!f.canvas || !f.toScreen.Inverse(inv)) return false;
  local = inv.Apply(screen);
  return true;
}

bool RectTransform::ContainsScreenPoint(Vector2 screen) const {
  return ui_detail::FrameContains(ResolveFrame(gameObject()), screen);
}

}  // namespace qm
