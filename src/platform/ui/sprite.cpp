/*
 * Supplies sprites from image files or from shapes computed in code. The asset loader tries a PNG
 * in the content folder first, then Generate, which picks a predicate by name and samples it over
 * the pixels to get an alpha mask. Both ways end in Apply, so a finished sprite has a version
 * above zero. The loader is registered during static initialization and again by RegisterUiTypes.
 */
#include "platform/ui/sprite.h"


#include <atomic>
#include <cmath>
#include <functional>
#include <sys/stat.h>

#include "platform/core/reflect.h"

namespace qm {

namespace {
// Atomic, so sprites made on different threads still get different ids. Counting starts at 1,
// which leaves 0 free to mean no sprite.
std::atomic<std::uint64_t> g_nextSpriteId{1};


// Shapes are predicates on the square [-1, 1]², +y up; coverage is sampled 4 × 4 per pixel
// so the edges are smooth at any tint.
using Shape = std::function<bool(float x, float y)>;

bool InRoundedBox(float x, float y, float hx, float hy, float r) {
  // Distances past the centre of the corner arc. With half size 1 and r = 0.375, (0.95, 0.95)
  // gives 0.325 on both axes: 0.211 exceeds r² = 0.141, so it is outside, while (0.95, 0) is
  // inside.
  const float qx = std::fabs(x) - (hx - r), qy = std::fabs(y) - (hy - r);
  const float ox = Mathf::Max(qx, 0.0f), oy = Mathf::Max(qy, 0.0f);
  return ox * ox + oy * oy <= r * r && Mathf::Max(qx, qy) <= r;
}
bool InTriangle(float px, float py, Vector2 a, Vector2 b, Vector2 c) {
  auto cross = [](Vector2 o, Vector2 u, float x, float y) { return (u.x - o.x) * (y - o.y) - (u.y - o.y) * (x - o.x); };
  const float d1 = cross(a, b, px, py), d2 = cross(b, c, px, py), d3 = cross(c, a, px, py);
  // Mixed signs mean the point is outside. Testing for both signs accepts either winding, and a
  // zero, a point on an edge, counts as inside.
  const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}
bool InStar(float x, float y) {
  // Five points, one straight up; inner radius 0.4 of the outer.
  const float r = std::sqrt(x * x + y * y);
  if (r > 0.98f) return false;
  float a = std::atan2(x, y);  // clockwise from up
  const float sector = 2.0f * Mathf::PI / 5.0f;
  // Adding a full turn keeps fmod's result from going negative. A point at -10° becomes 350°, then
  // 62° within its 72° sector, and folds to 10°.
  a = std::fmod(a + 2.0f * Mathf::PI, sector);
  if (a > sector * 0.5f) a = sector - a;  // fold onto the half-sector [0, 36°]
  // Edge from the point (0.98 at 0°) to the inner vertex (0.392 at 36°).
  const Vector2 tip{0.0f, 0.98f};
  const Vector2 inner{0.392f * std::sin(sector * 0.5f), 0.392f * std::cos(sector * 0.5f)};
  const Vector2 p{r * std::sin(a), r * std::cos(a)};
  return InTriangle(p.x, p.y, Vector2{0, 0}, tip, inner);
}
bool InArrowRight(float x, float y) {
  // The shaft runs to x = 0.15, past the head's base at 0.1, so no gap shows between them.
  return InTriangle(x, y, {0.1f, 0.75f}, {0.9f, 0.0f}, {0.1f, -0.75f}) ||
         (x >= -0.85f && x <= 0.15f && std::fabs(y) <= 0.28f);
}
bool InLock(float x, float y) {
  const bool body = InRoundedBox(x, y + 0.3f, 0.72f, 0.55f, 0.12f);
  const float sx = x, sy = y - 0.25f;  // shackle: half ring above the body
  const float r = std::sqrt(sx * sx + sy * sy);
  // The legs reach down to y = 0.05, inside the body whose top is at 0.25, so the two parts join.
  const bool shackle = (sy >= 0.0f && r <= 0.55f && r >= 0.36f) || (sy < 0.0f && sy > -0.2f && std::fabs(sx) <= 0.55f && std::fabs(sx) >= 0.36f);
  // Key hole cut from the body.
  const bool hole = (x * x + (y + 0.18f) * (y + 0.18f) <= 0.12f * 0.12f) || (std::fabs(x) <= 0.05f && y < -0.18f && y > -0.5f);
  return (body && !hole) || shackle;
}
Shape ShapeFor(std::string_view name) {
  // Names here must match GeneratedNames. An unknown name gives an empty function, which Generate
  // tests for.
  if (name == "square") return [](float, float) { return true; };
  if (name == "circle") return [](float x, float y) { return x * x + y * y <= 0.98f * 0.98f; };
  if (name == "roundedPanel") return [](float x, float y) { return InRoundedBox(x, y, 1.0f, 1.0f, 0.375f); };
  if (name == "star") return &InStar;
  if (name == "lock") return &InLock;
  if (name == "arrowRight") return &InArrowRight;
  if (name == "arrowLeft") return [](float x, float y) { return InArrowRight(-x, y); };
  return nullptr;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "sprites/<name>": a PNG in the content folder wins over the built-in shape of that name.
std::shared_ptr<Sprite> LoadSpriteAsset(const std::string& path, std::string& error) {
  const std::string file = Assets::ContentRoot() + "/" + path + ".png";
  if (FileExists(file)) {
    auto s = Sprite::LoadFile(file, error);
    if (s) s->name = path;
    // A file that exists but cannot be read fails here with LoadFile's error; the built-in shape
    // does not stand in for it.
    return s;
  }
  const std::string prefix = "sprites/";
  if (path.compare(0, prefix.size(), prefix) == 0) {
    if (auto s = Sprite::Generate(std::string_view(path).substr(prefix.size()))) return s;
  }
  error = "no sprite '" + path + "' (no file " + file + " and no built-in sprite of that name)";
  return nullptr;
}

struct LoaderRegistrar {
  LoaderRegistrar() { Sprite::RegisterLoader(); }
} g_loaderRegistrar;
}  // namespace

// A bitmap is at least 1 × 1, whatever size is asked for.
Sprite::Sprite(int width, int height, Color fill)
    : bitmap_(width < 1 ? 1 : width, height < 1 ? 1 : height, fill), id_(g_nextSpriteId++) {}

void Sprite::RegisterLoader() { Assets::RegisterLoader<Sprite>("sprite", &LoadSpriteAsset); }

const std::vector<std::string>& Sprite::GeneratedNames() {
  static const std::vector<std::string> names{"roundedPanel", "star", "lock", "arrowLeft", "arrowRight", "circle", "square"};
  return names;
}

std::shared_ptr<Sprite> Sprite::Generate(std::string_view name, int size) {
  Shape shape = ShapeFor(name);
  if (!shape) return nullptr;
  if (size < 4) size = 4;
  auto s = std::make_shared<Sprite>(size, size, Color::clear());
  s->name = "sprites/" + std::string(name);
  constexpr int kSub = 4;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          // Samples sit at the centres of a 4 × 4 grid in the pixel. At size 128 the first is
          // 0.125 / 128 * 2 - 1, about -0.998. Row 0 is the bottom, which matches the shapes' +y
          // up.
          const float u = (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSub) / static_cast<float>(size) * 2.0f - 1.0f;
          const float v = (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSub) / static_cast<float>(size) * 2.0f - 1.0f;
          if (shape(u, v)) ++hits;
        }
      // Only alpha carries the coverage: 8 of 16 hits give 0.5. Pixels without a hit stay clear.
      if (hits) s->SetPixel(x, y, Color(1, 1, 1, static_cast<float>(hits) / (kSub * kSub)));
    }
  // The panel's corners (radius 0.375 of the half size) stay unstretched when sliced.
  if (name == "roundedPanel") {
    // A radius of 0.375 of the half size is 0.1875 of the full size: 24 pixels at 128. Rounding up
    // keeps the whole arc inside the border.
    const float b = std::ceil(static_cast<float>(size) * 0.1875f);
    s->border = {b, b, b, b};
  }
  s->Apply();
  return s;
}

std::shared_ptr<Sprite> Sprite::LoadFile(const std::string& file, std::string& error) {
  Bitmap img;
  std::string why;
  if (!Bitmap::Load(file, img, why)) {
    error = "cannot read image " + file + (why.empty() ? std::string() : ": " + why);
    return nullptr;
  }
  // The 1 × 1 bitmap is a placeholder that the loaded image replaces; the sprite keeps the id it
  // got here.
  auto s = std::make_shared<Sprite>(1, 1);
  s->name = file;
  s->bitmap_ = std::move(img);
  s->Apply();
  return s;
}

}  // namespace qm
