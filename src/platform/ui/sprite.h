#pragma once
// Sprites: RGBA8 images the interface draws (held as a Bitmap, like textures), tinted by the
// widget's colour.
//
// Loaded as assets by path "sprites/<name>": a PNG at content/sprites/<name>.png when there is
// one, else the built-in generated sprite of that name. Built-in shapes are white on clear so a
// widget's colour tints them: "roundedPanel", "star", "lock", "arrowLeft", "arrowRight",
// "circle", "square". The game's own art (the pedals, the steering wheel) is content, written by
// tools/game_art.py.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/bitmap.h"

namespace qm {

class Sprite {
 public:
  Sprite(int width, int height, Color fill = Color::clear());

  std::string name;
  // Nine-slice border in pixels (left, bottom, right, top): the corners keep their size when a
  // sliced image is stretched.
  Vector4 border;

  int width() const { return bitmap_.width(); }
  int height() const { return bitmap_.height(); }
  // 4 bytes a pixel, rows bottom to top (row 0 is the bottom of the image).
  const std::vector<std::uint8_t>& pixels() const { return bitmap_.pixels(); }
  const Bitmap& bitmap() const { return bitmap_; }
  Color GetPixel(int x, int y) const { return bitmap_.GetPixel(x, y); }
  // Out-of-range coordinates are ignored. Call Apply() after a batch of changes.
  void SetPixel(int x, int y, Color c) { bitmap_.SetPixel(x, y, c); }
  void Apply() { ++version_; }

  // Unique for the process; the drawing backend keys its textures on it.
  std::uint64_t id() const { return id_; }
  std::uint32_t version() const { return version_; }

  // One of the built-in shapes (see above) at size × size pixels; null for an unknown name.
  static std::shared_ptr<Sprite> Generate(std::string_view name, int size = 128);
  static const std::vector<std::string>& GeneratedNames();
  // The asset loader of "sprites/<name>" (RegisterUiTypes calls it; again is harmless).
  static void RegisterLoader();
  // Any image stb reads (PNG); null with `error` set on failure.
  static std::shared_ptr<Sprite> LoadFile(const std::string& file, std::string& error);

 private:
  Bitmap bitmap_;
  std::uint64_t id_;
  std::uint32_t version_ = 0;
};

}  // namespace qm
