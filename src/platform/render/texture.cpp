/*
 * Makes RGBA8 textures, either decoded from an image file or painted pixel by pixel in code, and
 * writes pixel buffers out as PNG. Both constructors draw an id from one shared counter, and the
 * loader and generators all build through them.
 */
#include "platform/render/texture.h"

#include <stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace qm {
namespace {
// Atomic, so textures constructed on different threads still get distinct ids; counting from 1
// leaves 0 unused.
std::atomic<std::uint64_t> g_nextTextureId{1};
}  // namespace

Texture::Texture() : id_(g_nextTextureId++) {}

Texture::Texture(int width, int height, Color fill) : bitmap_(width, height, fill), id_(g_nextTextureId++) {}

std::shared_ptr<Texture> Texture::LoadFile(const std::string& file, std::string& error) {
  auto t = std::make_shared<Texture>();
  std::string why;
  if (!Bitmap::Load(file, t->bitmap_, why)) {
    error = "texture '" + file + "': " + (why.empty() ? "cannot be read" : why);
    return nullptr;
  }
  t->name = file;
  return t;
}

std::shared_ptr<Texture> Texture::Checker(int size, int cells, Color a, Color b) {
  auto t = std::make_shared<Texture>(size, size);
  // The inner max keeps zero cells from dividing by zero, the outer one keeps a square at least
  // one pixel wide. Size 64 with 8 cells gives 8-pixel squares.
  int cell = std::max(1, size / std::max(1, cells));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) t->SetPixel(x, y, ((x / cell + y / cell) % 2) ? b : a);
  t->name = "checker";
  return t;
}

std::shared_ptr<Texture> Texture::RadialGlow(int size, Color centre) {
  auto t = std::make_shared<Texture>(size, size, Color::clear());
  float r = size * 0.5f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Measured from the pixel's centre with the rim at distance 1: for size 4, r is 2 and x = 0
      // gives (0.5 - 2) / 2 = -0.75.
      float dx = (x + 0.5f - r) / r, dy = (y + 0.5f - r) / r;
      float f = Mathf::Clamp01(1.0f - std::sqrt(dx * dx + dy * dy));
      // Squaring steepens the fade: halfway to the rim, alpha is a quarter of the centre's.
      f = f * f;
      t->SetPixel(x, y, {centre.r, centre.g, centre.b, centre.a * f});
    }
  t->wrapMode = TextureWrapMode::Clamp;
  t->name = "glow";
  return t;
}

std::shared_ptr<Texture> Texture::White() {
  // Built on the first call and shared by every caller, so changing its pixels or modes changes it
  // for all of them.
  static std::shared_ptr<Texture> white = [] {
    auto t = std::make_shared<Texture>(4, 4, Color::white());
    t->name = "white";
    return t;
  }();
  return white;
}

bool WritePng(const std::string& file, int width, int height, const std::vector<std::uint8_t>& rgba) {
  // The cast comes first so the product is computed in size_t and not in int. A longer buffer is
  // accepted and its tail ignored.
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4) return false;
  // Our rows run bottom to top; PNG stores the top row first.
  stbi_flip_vertically_on_write(1);
  return stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

}  // namespace qm
