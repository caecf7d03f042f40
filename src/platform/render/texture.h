#pragma once
// RGBA8 textures: loaded from PNG files or generated in code. Row 0 is the bottom row
// (texture coordinate v = 0), as the renderer samples it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/enum_names.h"
#include "platform/core/math.h"
#include "platform/render/bitmap.h"

namespace qm {

enum class FilterMode : int { Point = 0, Bilinear = 1, Trilinear = 2 };
QM_ENUM_NAMES(FilterMode, FilterMode::Point, FilterMode::Bilinear, FilterMode::Trilinear)
// Named apart from the animation clips' WrapMode (both live in qm).
enum class TextureWrapMode : int { Repeat = 0, Clamp = 1 };
QM_ENUM_NAMES(TextureWrapMode, TextureWrapMode::Repeat, TextureWrapMode::Clamp)

class Texture {
 public:
  Texture();
  Texture(int width, int height, Color fill = Color::white());

  std::string name;
  FilterMode filterMode = FilterMode::Trilinear;
  TextureWrapMode wrapMode = TextureWrapMode::Repeat;

  int width() const { return bitmap_.width(); }
  int height() const { return bitmap_.height(); }
  // 4 bytes a pixel, rows bottom to top.
  const std::vector<std::uint8_t>& pixels() const { return bitmap_.pixels(); }
  const Bitmap& bitmap() const { return bitmap_; }
  Color GetPixel(int x, int y) const { return bitmap_.GetPixel(x, y); }
  // Out-of-range coordinates are ignored.
  void SetPixel(int x, int y, Color c) { bitmap_.SetPixel(x, y, c); }
  // Marks the pixels changed so the renderer uploads them again.
  void Apply() { ++version_; }

  std::uint64_t id() const { return id_; }
  std::uint32_t version() const { return version_; }

  // From a PNG (or any format stb reads) on disk; null with `error` set on failure.
  static std::shared_ptr<Texture> LoadFile(const std::string& file, std::string& error);
  // Two-colour checker board of `cells` by `cells` squares.
  static std::shared_ptr<Texture> Checker(int size, int cells, Color a, Color b);
  // Round spot fading from `centre` colour to transparent at the rim (glow decals, particles).
  static std::shared_ptr<Texture> RadialGlow(int size, Color centre);
  static std::shared_ptr<Texture> White();

 private:
  Bitmap bitmap_;
  std::uint64_t id_;
  std::uint32_t version_ = 1;
};

// Writes RGBA8 pixels (rows bottom to top, as read back from the GPU) as a PNG with the top
// row first. False when the file cannot be written.
bool WritePng(const std::string& file, int width, int height, const std::vector<std::uint8_t>& rgbaBottomUp);

}  // namespace qm
