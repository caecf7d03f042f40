/*
 * Implements smoothing, rotation, color, matrix and bounding-box arithmetic as functions without
 * shared state; smoothing keeps its velocity in a variable owned by the caller. Rotation builders
 * feed one another: Euler composes AngleAxis results, LookRotation builds an orthonormal basis for
 * FromBasis, and RotateTowards combines Angle with Slerp. Matrices are stored by column as
 * m[column][row] and multiply points as column vectors. Degenerate input is mostly caught by small
 * thresholds that select a fallback result.
 */
#include "platform/core/math.h"

#include <algorithm>

namespace qm {

namespace Mathf {
// Moves current toward target like a critically damped spring, where e approximates exp(-x). From
// 0 toward 10 with zero velocity, smoothTime 1, deltaTime 0.5 and a large maxSpeed, omega is 2, x
// is 1 and e is about 0.368; the result is about 2.63 and velocity about 7.37. The caller must
// pass the same velocity variable on each step.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
  // The floor keeps the division below finite when smoothTime is zero or negative.
  smoothTime = Max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float original = target;
  float maxChange = maxSpeed * smoothTime;
  // Limiting the gap limits the speed: maxSpeed 2 and smoothTime 0.5 treat a gap of 10 as 1. The
  // target is moved to match, and original keeps the real one for the overshoot test.
  change = Clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // If the step passed the real target, land on it exactly. As out then equals original, velocity
  // becomes zero.
  if ((original - current > 0.0f) == (out > original)) {
    out = original;
    velocity = deltaTime > 0 ? (out - original) / deltaTime : 0.0f;
  }
  return out;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                      float deltaTime, float maxSpeed) {
  // The target is restated as an offset from current, so the result continues from current and is
  // not wrapped into a fixed range here.
  target = current + DeltaAngle(current, target);
  return SmoothDamp(current, target, velocity, smoothTime, deltaTime, maxSpeed);
}
}  // namespace Mathf

float Vector3::Angle(Vector3 a, Vector3 b) {
  float d = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
  if (d < 1e-15f) return 0.0f;
  // Rounding can push the cosine slightly beyond 1, where acos would return NaN.
  float c = Mathf::Clamp(Dot(a, b) / d, -1.0f, 1.0f);
  return std::acos(c) * Mathf::Rad2Deg;
}

// The sign tells whether the cross product points along the axis or against it: from +X to +Y
// gives 90 about +Z and -90 about -Z. A dot product of zero keeps the angle positive.
float Vector3::SignedAngle(Vector3 a, Vector3 b, Vector3 axis) {
  float angle = Angle(a, b);
  float s = Dot(axis, Cross(a, b));
  return s < 0.0f ? -angle : angle;
}

Vector3 Vector3::SmoothDamp(Vector3 cur, Vector3 target, Vector3& velocity, float smoothTime,
                            float deltaTime, float maxSpeed) {
  smoothTime = Mathf::Max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vector3 change = cur - target;
  Vector3 original = target;
  // The gap is limited by its length, not per component, so the direction of travel is kept.
  change = ClampMagnitude(change, maxSpeed * smoothTime);
  target = cur - change;
  Vector3 temp = (velocity + change * omega) * deltaTime;
  velocity = (velocity - temp * omega) * e;
  Vector3 out = target + (change + temp) * e;
  // A positive dot product means the step went beyond the target as seen from the start, so it is
  // snapped as in the scalar version.
  if (Dot(original - cur, out - original) > 0.0f) {
    out = original;
    velocity = deltaTime > 0 ? (out - original) / deltaTime : Vector3{};
  }
  return out;
}

Quaternion Quaternion::AngleAxis(float deg, Vector3 axis) {
  Vector3 n = axis.normalized();
  // Quaternions store the half angle: 90 degrees about Y gives y and w of about 0.707.
  float h = deg * Mathf::Deg2Rad * 0.5f;
  float s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
  // The product applies Z first, then X, then Y. eulerAngles extracts angles for this same order,
  // so the two must change together.
  return AngleAxis(yDeg, {0, 1, 0}) * AngleAxis(xDeg, {1, 0, 0}) * AngleAxis(zDeg, {0, 0, 1});
}

namespace {
// Expects perpendicular unit axes. Each branch solves first for a component that is large enough
// to divide by. A half turn about Y has diagonal (-1, 1, -1) and trace -1, so the second diagonal
// wins: s is 4 and y is 1, while the trace formula would divide by zero.
Quaternion FromBasis(Vector3 xa, Vector3 ya, Vector3 za) {
  // Columns of the rotation matrix are the images of the unit axes.
  float m00 = xa.x, m01 = ya.x, m02 = za.x;
  float m10 = xa.y, m11 = ya.y, m12 = za.y;
  float m20 = xa.z, m21 = ya.z, m22 = za.z;
  float trace = m00 + m11 + m22;
  Quaternion q;
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

float Wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  // fmod keeps the sign of its input, so -30 becomes 330. A tiny negative value can round up to
  // exactly 360 in the addition, which the next test turns into 0.
  if (r < 0.0f) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;
  return r;
}
}  // namespace

// Forward is matched exactly while up is only a hint, since y is recomputed from z and x. A
// near-zero forward gives the identity.
Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 z = forward.normalized();
  if (z.sqrMagnitude() < 1e-12f) return identity();
  Vector3 x = Vector3::Cross(up, z);
  if (x.sqrMagnitude() < 1e-12f) {
    // Forward parallel to up: pick any perpendicular.
    x = Vector3::Cross(std::fabs(z.y) < 0.99f ? Vector3::up() : Vector3::right(), z);
  }
  x = x.normalized();
  // z and x are perpendicular unit vectors here, so y needs no normalizing.
  Vector3 y = Vector3::Cross(z, x);
  return FromBasis(x, y, z);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  Vector3 a = from.normalized(), b = to.normalized();
  float d = Vector3::Dot(a, b);
  if (d > 0.999999f) return identity();
  // Opposite vectors have no unique rotation axis and would make the formula below nearly zero, so
  // a half turn about some perpendicular is used. The second cross product covers a vector lying
  // along X.
  if (d < -0.999999f) {
    Vector3 axis = Vector3::Cross(Vector3::right(), a);
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
    return AngleAxis(180.0f, axis);
  }
  Vector3 c = Vector3::Cross(a, b);
  // The cross product has length sin(d) and the last term is 1 + cos(d) for an angle d, which are
  // in the ratio of the half-angle sine and cosine. For 90 degrees both are 1, and normalizing
  // gives about 0.707 each.
  return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Quaternion Quaternion::normalized() const {
  float m = std::sqrt(x * x + y * y + z * z + w * w);
  if (m < 1e-12f) return identity();
  return {x / m, y / m, z / m, w / m};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  // q and -q are the same rotation, so the absolute value yields the smaller angle, at most 180
  // degrees.
  float d = std::fabs(Dot(a.normalized(), b.normalized()));
  d = Mathf::Min(d, 1.0f);
  // Nearly equal rotations report exactly 0, which RotateTowards relies on before it divides by
  // the angle.
  return d > 0.9999999f ? 0.0f : 2.0f * std::acos(d) * Mathf::Rad2Deg;
}

// Expects unit quaternions, because the dot product is used directly as a cosine.
Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  t = Mathf::Clamp01(t);
  float d = Dot(a, b);
  // Negating b keeps the same rotation but makes the interpolation take the shorter arc.
  if (d < 0.0f) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
  // For nearly equal inputs sin(theta) approaches zero and the weights below become unstable, so
  // the normalized linear blend is used.
  if (d > 0.9995f) return Lerp(a, b, t);
  float theta = std::acos(d);
  float s = std::sin(theta);
  float wa = std::sin((1.0f - t) * theta) / s, wb = std::sin(t * theta) / s;
  return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
      .normalized();
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
  t = Mathf::Clamp01(t);
  if (Dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
  return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                    a.w + (b.w - a.w) * t}
      .normalized();
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  // With 90 degrees to go and maxDegrees 30, t is one third; capping it at 1 prevents passing the
  // goal.
  return Slerp(from, to, Mathf::Min(1.0f, maxDegrees / angle));
}

Vector3 Quaternion::eulerAngles() const {
  Quaternion q = normalized();
  float m02 = 2 * (q.x * q.z + q.w * q.y);
  float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
  float m10 = 2 * (q.x * q.y + q.w * q.z);
  float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
  float m12 = 2 * (q.y * q.z - q.w * q.x);
  float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
  float m20 = 2 * (q.x * q.z - q.w * q.y);
  // In the Y-X-Z order m12 is minus the sine of the X angle. asin yields -90 to 90, so other X
  // angles come back in an equivalent form: (120, 0, 0) reads as about (60, 180, 180).
  float sx = Mathf::Clamp(-m12, -1.0f, 1.0f);
  float ex = std::asin(sx);
  float ey, ez;
  if (std::fabs(sx) < 0.99999f) {
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else {
    // Near X = 90 or -90 degrees, Y and Z turn about the same line and cannot be told apart. Z is
    // set to 0 and Y takes the whole turn.
    ey = std::atan2(-m20, m00);
    ez = 0.0f;
  }
  return {Wrap360(ex * Mathf::Rad2Deg), Wrap360(ey * Mathf::Rad2Deg), Wrap360(ez * Mathf::Rad2Deg)};
}

Color Color::HSVToRGB(float h, float s, float v) {
  // The integer part of the scaled hue selects one of six sectors and f is the position within it.
  // For h 0.25 with s and v 1, the scaled hue is 1.5, so sector 1 with q 0.5 gives (0.5, 1, 0).
  h = Mathf::Repeat(h, 1.0f) * 6.0f;
  int i = static_cast<int>(std::floor(h)) % 6;
  float f = h - std::floor(h);
  float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0: return {v, t, p, 1};
    case 1: return {q, v, p, 1};
    case 2: return {p, v, t, 1};
    case 3: return {p, q, v, 1};
    case 4: return {t, p, v, 1};
    default: return {v, p, q, 1};
  }
}

void Color::RGBToHSV(Color c, float& h, float& s, float& v) {
  float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
  v = mx;
  float d = mx - mn;
  s = mx > 0 ? d / mx : 0;
  // Greys have no hue, so 0 is reported; this also avoids dividing by zero.
  if (d <= 0) { h = 0; return; }
  // Adding 6 keeps the hue from going negative: (1, 0, 0.5) gives 5.5, which becomes about 0.917.
  if (mx == c.r) h = (c.g - c.b) / d + (c.g < c.b ? 6.0f : 0.0f);
  else if (mx == c.g) h = (c.b - c.r) / d + 2.0f;
  else h = (c.r - c.g) / d + 4.0f;
  h /= 6.0f;
}

// Each of the first three columns is a rotated axis times its scale, and the last is the
// translation, so a point is scaled, then rotated, then moved.
Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion r, Vector3 s) {
  Quaternion q = r.normalized();
  Matrix4x4 o;
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  o.m[0][0] = (1 - 2 * (yy + zz)) * s.x; o.m[0][1] = 2 * (xy + wz) * s.x; o.m[0][2] = 2 * (xz - wy) * s.x; o.m[0][3] = 0;
  o.m[1][0] = 2 * (xy - wz) * s.y; o.m[1][1] = (1 - 2 * (xx + zz)) * s.y; o.m[1][2] = 2 * (yz + wx) * s.y; o.m[1][3] = 0;
  o.m[2][0] = 2 * (xz + wy) * s.z; o.m[2][1] = 2 * (yz - wx) * s.z; o.m[2][2] = (1 - 2 * (xx + yy)) * s.z; o.m[2][3] = 0;
  o.m[3][0] = t.x; o.m[3][1] = t.y; o.m[3][2] = t.z; o.m[3][3] = 1;
  return o;
}

// The product applies b first and this matrix second.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& b) const {
  Matrix4x4 o;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += m[k][r] * b.m[c][k];
      o.m[c][r] = s;
    }
  return o;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  float x = m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0];
  float y = m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1];
  float z = m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2];
  float w = m[0][3] * p.x + m[1][3] * p.y + m[2][3] * p.z + m[3][3];
  // The perspective divide is skipped for w of 1, where it changes nothing, and for 0, where it is
  // impossible.
  return w != 0.0f && w != 1.0f ? Vector3{x / w, y / w, z / w} : Vector3{x, y, z};
}

// The fourth column is left out, so translation has no effect, while rotation and scale still
// apply.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
  return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
          m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

Matrix4x4 Matrix4x4::inverse() const {
  // General 4x4 inverse by cofactors (column-major storage, flattened).
  const float* a = &m[0][0];
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // The determinant reuses the four cofactors that belong to the first stored column.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Matrix4x4 o;
  // A near-singular matrix yields a default-constructed Matrix4x4. The limit is absolute: a
  // uniform scale of 1e-7 has determinant 1e-21 and is rejected, while 1e-6 is still inverted.
  if (std::fabs(det) < 1e-20f) return o;
  float* out = &o.m[0][0];
  for (int i = 0; i < 16; ++i) out[i] = inv[i] / det;
  return o;
}

void Bounds::Encapsulate(Vector3 p) {
  // Both corners are computed before center and extents are overwritten. On one axis, a box from
  // -1 to 1 extended to 5 gets center 2 and extent 3.
  Vector3 mn = Vector3::Min(min(), p), mx = Vector3::Max(max(), p);
  center = (mn + mx) * 0.5f;
  extents = (mx - mn) * 0.5f;
}

void Bounds::Encapsulate(const Bounds& b) {
  // Two opposite corners are enough for an axis-aligned box.
  Encapsulate(b.min());
  Encapsulate(b.max());
}

bool Bounds::Contains(Vector3 p) const {
  Vector3 mn = min(), mx = max();
  // Points on the boundary count as inside.
  return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
}

bool Bounds::Intersects(const Bounds& b) const {
  Vector3 a0 = min(), a1 = max(), b0 = b.min(), b1 = b.max();
  // Boxes overlap only if their ranges meet on all three axes; touching faces count.
  return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
}

}  // namespace qm
