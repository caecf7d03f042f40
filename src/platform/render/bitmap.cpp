/*
 * Turns float colours into bytes and back, and fills the byte store from decoded image files. Both
 * pixel accessors index with (y * width + x) * 4, so the store has to stay width * height * 4
 * bytes long. Load decodes into a separate image and moves it to the caller last, which is why a
 * failed decode leaves the caller's bitmap alone.
 */
#include "platform/render/bitmap.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>

namespace qm {
namespace {
// Clamping comes first so the product stays within 0..255 and the cast cannot wrap; 0.5 becomes
// 127.5 and rounds to 128.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(Mathf::Clamp01(v) * 255.0f)); }
}  // namespace

Bitmap::Bitmap(int width, int height, Color fill) : width_(std::max(0, width)), height_(std::max(0, height)) {
  pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
  const std::uint8_t f[4] = {ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)};
  for (std::size_t i = 0; i < pixels_.size(); i += 4) std::copy(f, f + 4, pixels_.begin() + static_cast<std::ptrdiff_t>(i));
}

Color Bitmap::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::clear();
  const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Bitmap::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4];
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
}

bool Bitmap::Load(const std::string& file, Bitmap& out, std::string& why) {
  int w = 0, h = 0, n = 0;
  // The rows are flipped here rather than through stb's process-wide flip flag, which would
  // change every other stb load in the process.
  unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 4);
  if (!data) {
    const char* reason = stbi_failure_reason();
    // The null check matters because assigning a null pointer to a std::string is undefined.
    why = reason ? reason : "";
    return false;
  }
  Bitmap img;
  img.width_ = w;
  img.height_ = h;
  img.pixels_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  // File row h - 1 - y lands in row y: with h = 3, row 0 comes from file row 2.
  for (int y = 0; y < h; ++y)
    std::copy(data + static_cast<std::size_t>(h - 1 - y) * row, data + static_cast<std::size_t>(h - y) * row,
              img.pixels_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row));
  stbi_image_free(data);
  out = std::move(img);
  return true;
}

}  // namespace qm
