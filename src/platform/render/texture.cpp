#include "platform/render/texture.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace qm {
namespace {
std::atomic<std::uint64_t> g_nextTextureId{1};
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(Mathf::Clamp01(v) * 255.0f)); }
}  // namespace

Texture::Texture() : id_(g_nextTextureId++) {}

Texture::Texture(int width, int height, Color fill) : id_(g_nextTextureId++) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  pixels_.resize(static_cast<std::size_t>(width_) * height_ * 4);
  for (std::size_t i = 0; i < pixels_.size(); i += 4) {
    pixels_[i] = ToByte(fill.r);
    pixels_[i + 1] = ToByte(fill.g);
    pixels_[i + 2] = ToByte(fill.b);
    pixels_[i + 3] = ToByte(fill.a);
  }
}

Color Texture::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::clear();
  const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
}

std::shared_ptr<Texture> Texture::LoadFile(const std::string& file, std::string& error) {
  int w = 0, h = 0, channels = 0;
  // Files store the top row first; our rows run bottom to top.
  stbi_set_flip_vertically_on_load(1);
  unsigned char* data = stbi_load(file.c_str(), &w, &h, &channels, 4);
  if (!data) {
    const char* why = stbi_failure_reason();
    error = "texture '" + file + "': " + (why ? why : "cannot be read");
    return nullptr;
  }
  auto t = std::make_shared<Texture>();
  t->width_ = w;
  t->height_ = h;
  t->pixels_.assign(data, data + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(data);
  t->name = file;
  return t;
}

std::shared_ptr<Texture> Texture::Checker(int size, int cells, Color a, Color b) {
  auto t = std::make_shared<Texture>(size, size);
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
      float dx = (x + 0.5f - r) / r, dy = (y + 0.5f - r) / r;
      float f = Mathf::Clamp01(1.0f - std::sqrt(dx * dx + dy * dy));
      f = f * f;
      t->SetPixel(x, y, {centre.r, centre.g, centre.b, centre.a * f});
    }
  t->wrapMode = WrapMode::Clamp;
  t->name = "glow";
  return t;
}

std::shared_ptr<Texture> Texture::White() {
  static std::shared_ptr<Texture> white = [] {
    auto t = std::make_shared<Texture>(4, 4, Color::white());
    t->name = "white";
    return t;
  }();
  return white;
}

bool WritePng(const std::string& file, int width, int height, const std::vector<std::uint8_t>& rgba) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4) return false;
  // Our rows run bottom to top; PNG stores the top row first.
  stbi_flip_vertically_on_write(1);
  return stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

}  // namespace qm
