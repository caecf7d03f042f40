/*
 * Gives the engine its value types for vectors, rotations, colours, matrices, boxes and rays, on
 * top of the scalar helpers in Mathf. The types are plain public floats with no shared state, so
 * every result depends only on the arguments; the damping functions keep their progress in a
 * velocity that the caller passes back each time. Normalising and projecting have a fallback for
 * lengths near zero, while the plain division operators do not. Quaternion products and rotations
 * do not renormalise, so keeping rotations at unit length is up to the caller.
 */
#pragma once
// Math types of the engine. Conventions: x right, y up, z forward (left-handed); metres, seconds;
// angles in degrees at every public call, radians only inside these functions.
// A positive rotation about y turns +z towards +x (a right turn seen from above); about x it turns
// +z towards -y (pitch down); about z it turns +x towards +y.
// Euler angles (x, y, z) apply z first, then x, then y about fixed axes: q = qy * qx * qz.

#include <cmath>
#include <cstdint>

namespace qm {

namespace Mathf {
inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
inline constexpr float Epsilon = 1.0e-6f;
inline constexpr float Infinity = INFINITY;

// NaN fails both comparisons and comes back unchanged.
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
// Lerp clamps t to [0, 1]; LerpUnclamped does not.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Equal ends return 0 instead of dividing by zero. The ends may run downwards: InverseLerp(10, 0,
// 2.5) is -7.5 / -10 = 0.75.
inline float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }
// Zero counts as positive, so the result is never 0.
inline float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
inline float Abs(float v) { return std::fabs(v); }
inline float Min(float a, float b) { return a < b ? a : b; }
inline float Max(float a, float b) { return a > b ? a : b; }
// floor rounds towards minus infinity, so negative input wraps upwards: Repeat(-30, 360) is -30 +
// 360 = 330. The clamp catches rounding that would land just outside the range, which means the
// result can equal length.
inline float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
// Difference b - a wrapped into [-180, 180].
inline float DeltaAngle(float a, float b) {
  // From 350 to 10 the raw difference -340 repeats to 20; from 10 to 350 it is 340, which becomes
  // -20. A half turn stays +180.
  float d = Repeat(b - a, 360.0f);
  return d > 180.0f ? d - 360.0f : d;
}
// Angle lerp along the shorter way round.
inline float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
// Returning target itself once it is within reach prevents overshoot and ends on the exact value.
// A negative maxDelta moves away from target.
inline float MoveTowards(float cur, float target, float maxDelta) {
  if (std::fabs(target - cur) <= maxDelta) return target;
  return cur + Sign(target - cur) * maxDelta;
}
// The tolerance grows with the larger operand (0.001 at 1000) and has a floor of about 9.5e-7,
// without which values near zero would hardly ever match. Two equal infinities compare false
// because their difference is NaN.
inline bool Approximately(float a, float b) {
  return std::fabs(b - a) < Max(1e-6f * Max(std::fabs(a), std::fabs(b)), 1.1920929e-7f * 8.0f);
}
// Here t is a blend weight, not a value between two edges. The cubic is flat at both ends:
// SmoothStep(0, 10, 0.25) gives the weight 0.15625 and so 1.5625.
inline float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}
// Critically damped spring towards target; velocity is kept by the caller. smoothTime in seconds.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = Infinity);
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                      float deltaTime, float maxSpeed = Infinity);
}  // namespace Mathf

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
  // Compares components exactly, with no tolerance; Mathf::Approximately is the tolerant test for
  // single floats.
  constexpr bool operator==(const Vector2&) const = default;
  float magnitude() const { return std::sqrt(x * x + y * y); }
  float sqrMagnitude() const { return x * x + y * y; }
  // A vector no longer than 1e-5 gives the zero vector, so callers can't count on unit length for
  // tiny input.
  Vector2 normalized() const { float m = magnitude(); return m > 1e-5f ? *this / m : Vector2{}; }
  static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
  static Vector2 Lerp(Vector2 a, Vector2 b, float t) { t = Mathf::Clamp01(t); return a + (b - a) * t; }
};
constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr bool operator==(const Vector3&) const = default;
  // There is no range check: any index other than 0 or 1 selects z.
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  float sqrMagnitude() const { return x * x + y * y + z * z; }
  Vector3 normalized() const { float m = magnitude(); return m > 1e-5f ? *this / m : Vector3{}; }

  // These are functions because Vector3 is still incomplete inside its own body, where a constexpr
  // static member of that type could not be defined.
  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 down() { return {0, -1, 0}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
  static constexpr Vector3 left() { return {-1, 0, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 back() { return {0, 0, -1}; }

  static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // The order matters, as swapping the arguments flips the result. Cross(right, up) is forward and
  // Cross(up, forward) is right.
  static Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  // Multiplies component by component; this is neither Dot nor Cross.
  static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
  static Vector3 Lerp(Vector3 a, Vector3 b, float t) { t = Mathf::Clamp01(t); return a + (b - a) * t; }
  static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
  static Vector3 Project(Vector3 v, Vector3 n) {
    float d = Dot(n, n);
    // Dividing by n's squared length means n need not be a unit vector: (3, 4, 0) onto (2, 0, 0)
    // is n * (6 / 4) = (3, 0, 0). The limit applies to the squared length, so an n shorter than
    // about 1e-6 gives zero.
    return d < 1e-12f ? Vector3{} : n * (Dot(v, n) / d);
  }
  // With a near-zero n the projection is zero and v comes back unchanged.
  static Vector3 ProjectOnPlane(Vector3 v, Vector3 n) { return v - Project(v, n); }
  static Vector3 ClampMagnitude(Vector3 v, float maxLength) {
    float m = v.magnitude();
    // With a maxLength of zero or more, a zero vector never reaches the division.
    return m > maxLength ? v * (maxLength / m) : v;
  }
  static Vector3 MoveTowards(Vector3 cur, Vector3 target, float maxDelta) {
    Vector3 d = target - cur;
    float m = d.magnitude();
    // The m == 0 test matters when maxDelta is negative: the first test then fails even at the
    // target, and d / m would divide by zero.
    return (m <= maxDelta || m == 0.0f) ? target : cur + d / m * maxDelta;
  }
  // Works on each component separately, so the result is the low corner of the box around both
  // points and may equal neither: (1, 5, 0) and (2, 3, 0) give (1, 3, 0).
  static Vector3 Min(Vector3 a, Vector3 b) { return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)}; }
  static Vector3 Max(Vector3 a, Vector3 b) { return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)}; }
  // Unsigned angle in degrees, in [0, 180].
  static float Angle(Vector3 a, Vector3 b);
  // Angle from a to b in degrees, signed by the turn about axis, in [-180, 180].
  static float SignedAngle(Vector3 a, Vector3 b, Vector3 axis);
  static Vector3 SmoothDamp(Vector3 cur, Vector3 target, Vector3& velocity, float smoothTime,
                            float deltaTime, float maxSpeed = Mathf::Infinity);
};
constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr bool operator==(const Vector4&) const = default;
};

struct Quaternion {
  // The default w of 1 makes a fresh quaternion the identity rotation; all zeros would not be a
  // rotation.
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  // Compares components, so q and -q are unequal although they turn vectors the same way.
  constexpr bool operator==(const Quaternion&) const = default;

  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
  // Degrees; q = qy * qx * qz.
  static Quaternion Euler(float xDeg, float yDeg, float zDeg);
  static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
  static Quaternion AngleAxis(float deg, Vector3 axis);
  // Forward along `forward`, up as close to `up` as the forward allows.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
  static Quaternion FromToRotation(Vector3 from, Vector3 to);
  // Negating the vector part gives the conjugate, which is the inverse only at unit length.
  static Quaternion Inverse(Quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }
  // For unit quaternions the absolute value is the cosine of half the angle between them; the sign
  // flips when either one is negated.
  static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  // Angle in degrees between two rotations, in [0, 180].
  static float Angle(Quaternion a, Quaternion b);
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  static Quaternion Lerp(Quaternion a, Quaternion b, float t);
  static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees);

  // Euler angles in degrees, each in [0, 360).
  Vector3 eulerAngles() const;
  Quaternion normalized() const;

  // The right-hand operand acts first: (a * b) * v equals a * (b * v). Rounding builds up over
  // long chains of products, and normalized() restores unit length.
  Quaternion operator*(Quaternion b) const {
    return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y - x * b.z + y * b.w + z * b.x,
            w * b.z + x * b.y - y * b.x + z * b.w, w * b.w - x * b.x - y * b.y - z * b.z};
  }
  Vector3 operator*(Vector3 v) const {
    // v' = v + 2w(q x v) + 2 q x (q x v)
    Vector3 q{x, y, z};
    // For 90 degrees about y, q is (0, 0.7071, 0) with w 0.7071. Turning (0, 0, 1) gives t =
    // (1.4142, 0, 0), t * w = (1, 0, 0) and q x t = (0, 0, -1), which sum to (1, 0, 0). The
    // formula holds only for a unit quaternion.
    Vector3 t = Vector3::Cross(q, v) * 2.0f;
    return v + t * w + Vector3::Cross(q, t);
  }
};

struct Color {
  // Alpha starts at 1, so a default colour is opaque black, not clear.
  float r = 0, g = 0, b = 0, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;
  // Alpha is scaled too: white times 0.5 is half transparent. None of these operators clamps, so
  // adding two opaque colours gives an alpha of 2.
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  static Color Lerp(Color a, Color b, float t) {
    t = Mathf::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
  }
  // Hue, saturation and value each in [0, 1].
  static Color HSVToRGB(float h, float s, float v);
  static void RGBToHSV(Color c, float& h, float& s, float& v);
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  // Not pure yellow: an exact comparison with (1, 1, 0) fails.
  static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
};

// Column-major 4x4 matrix (m[col][row]); used for poses and by the renderer.
struct Matrix4x4 {
  // Each inner brace group is a column, not a row. The identity looks the same either way, but any
  // asymmetric literal must be written column by column.
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  // Relies on the member initialiser above; changing that default would change identity() as well.
  static Matrix4x4 identity() { return {}; }
  static Matrix4x4 TRS(Vector3 t, Quaternion r, Vector3 s);
  Matrix4x4 operator*(const Matrix4x4& o) const;
  Vector3 MultiplyPoint(Vector3 p) const;
  Vector3 MultiplyVector(Vector3 v) const;
  Matrix4x4 inverse() const;
};

// Stored as centre and half size, with the corners derived: centre (1, 0, 0) and extents (2, 1, 1)
// span (-1, -1, -1) to (3, 1, 1). A default Bounds is a single point at the origin, not an empty
// box, so start from a real point when gathering others.
struct Bounds {
  Vector3 center;
  Vector3 extents;  // half size
  Vector3 size() const { return extents * 2.0f; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  void Encapsulate(Vector3 p);
  void Encapsulate(const Bounds& b);
  bool Contains(Vector3 p) const;
  bool Intersects(const Bounds& b) const;
};

struct Ray {
  Vector3 origin;
  Vector3 direction;  // unit length
  // d is a distance only while direction has unit length, which nothing here enforces. A negative
  // d gives a point behind the origin.
  Vector3 GetPoint(float d) const { return origin + direction * d; }
};

}  // namespace qm
