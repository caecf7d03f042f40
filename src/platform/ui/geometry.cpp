#include "platform/ui/geometry.h"

#include <cmath>

namespace qm {

float UiMesh::Area() const {
  float a = 0;
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    const Vector2 p = vertices[indices[i]].pos, q = vertices[indices[i + 1]].pos, r = vertices[indices[i + 2]].pos;
    a += std::fabs((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)) * 0.5f;
  }
  return a;
}

namespace {

// A point given in the rect's unit square (0..1 both ways) with the same uv.
void AddUnit(UiMesh& m, const Rect& r, float u, float v) {
  m.vertices.push_back({{r.x + u * r.width, r.y + v * r.height}, {u, v}});
}

void AddQuad(UiMesh& m, const Rect& r, float u0, float v0, float u1, float v1) {
  const auto base = static_cast<std::uint16_t>(m.vertices.size());
  AddUnit(m, r, u0, v0);
  AddUnit(m, r, u0, v1);
  AddUnit(m, r, u1, v1);
  AddUnit(m, r, u1, v0);
  const std::uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
  for (std::uint16_t i : idx) m.indices.push_back(static_cast<std::uint16_t>(base + i));
}

// Radial fill in the unit square: a fan from the centre over the angle swept from the top.
// Angles are measured clockwise from straight up in the square's own (unit) space, so the
// corners sit at 45°, 135°, 225° and 315° whatever the rect's aspect.
void AddRadial(UiMesh& m, const Rect& r, float amount, bool clockwise) {
  if (amount <= 0.0f) return;
  auto boundary = [&](float deg) {
    const float rad = deg * Mathf::Deg2Rad;
    float dx = std::sin(rad), dy = std::cos(rad);
    if (!clockwise) dx = -dx;
    const float k = 1.0f / Mathf::Max(std::fabs(dx), std::fabs(dy));
    return Vector2{0.5f + 0.5f * dx * k, 0.5f + 0.5f * dy * k};
  };
  const auto centre = static_cast<std::uint16_t>(m.vertices.size());
  AddUnit(m, r, 0.5f, 0.5f);
  const float end = amount * 360.0f;
  float prev = 0.0f;
  Vector2 p = boundary(0.0f);
  AddUnit(m, r, p.x, p.y);
  // Break the sweep at every corner so each triangle keeps to one edge of the square.
  for (float corner = 45.0f; prev < end; corner += 90.0f) {
    const float next = corner < end ? corner : end;
    p = boundary(next);
    AddUnit(m, r, p.x, p.y);
    const auto last = static_cast<std::uint16_t>(m.vertices.size() - 1);
    m.indices.push_back(centre);
    m.indices.push_back(static_cast<std::uint16_t>(last - 1));
    m.indices.push_back(last);
    prev = next;
  }
}

void AddSliced(UiMesh& m, const Rect& r, const ImageShape& s) {
  // Border sizes in rect units, shrunk together when the rect is smaller than the borders.
  float l = s.border.x * s.unitsPerPixel, b = s.border.y * s.unitsPerPixel;
  float rt = s.border.z * s.unitsPerPixel, t = s.border.w * s.unitsPerPixel;
  if (l + rt > r.width && l + rt > 0) {
    const float k = r.width / (l + rt);
    l *= k;
    rt *= k;
  }
  if (b + t > r.height && b + t > 0) {
    const float k = r.height / (b + t);
    b *= k;
    t *= k;
  }
  const float xs[4] = {r.x, r.x + l, r.xMax() - rt, r.xMax()};
  const float ys[4] = {r.y, r.y + b, r.yMax() - t, r.yMax()};
  const float sw = s.spriteSize.x > 0 ? s.spriteSize.x : 1, sh = s.spriteSize.y > 0 ? s.spriteSize.y : 1;
  const float us[4] = {0, s.border.x / sw, 1 - s.border.z / sw, 1};
  const float vs[4] = {0, s.border.y / sh, 1 - s.border.w / sh, 1};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
      const auto base = static_cast<std::uint16_t>(m.vertices.size());
      m.vertices.push_back({{xs[i], ys[j]}, {us[i], vs[j]}});
      m.vertices.push_back({{xs[i], ys[j + 1]}, {us[i], vs[j + 1]}});
      m.vertices.push_back({{xs[i + 1], ys[j + 1]}, {us[i + 1], vs[j + 1]}});
      m.vertices.push_back({{xs[i + 1], ys[j]}, {us[i + 1], vs[j]}});
      const std::uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
      for (std::uint16_t k : idx) m.indices.push_back(static_cast<std::uint16_t>(base + k));
    }
}

}  // namespace

void BuildImageMesh(const Rect& rect, const ImageShape& shape, UiMesh& out) {
  out.Clear();
  if (rect.width <= 0 || rect.height <= 0) return;
  switch (shape.type) {
    case ImageType::Simple:
      AddQuad(out, rect, 0, 0, 1, 1);
      return;
    case ImageType::Sliced:
      AddSliced(out, rect, shape);
      return;
    case ImageType::Filled:
      break;
  }
  const float amount = Mathf::Clamp01(shape.fillAmount);
  if (amount <= 0.0f) return;
  switch (shape.fillMethod) {
    case FillMethod::Horizontal:
      if (shape.fillOrigin == 1) AddQuad(out, rect, 1 - amount, 0, 1, 1);
      else AddQuad(out, rect, 0, 0, amount, 1);
      return;
    case FillMethod::Vertical:
      if (shape.fillOrigin == 1) AddQuad(out, rect, 0, 1 - amount, 1, 1);
      else AddQuad(out, rect, 0, 0, 1, amount);
      return;
    case FillMethod::Radial360:
    default:
      AddRadial(out, rect, amount, shape.fillClockwise);
      return;
  }
}

}  // namespace qm
