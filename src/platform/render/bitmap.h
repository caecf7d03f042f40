#pragma once
// RGBA8 pixels, 4 bytes a pixel, rows bottom to top (row 0 is the bottom of the image, texture
// coordinate v = 0). The one pixel store behind Texture and Sprite.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace qm {

class Bitmap {
 public:
  Bitmap() = default;
  // Negative sizes count as 0.
  Bitmap(int width, int height, Color fill);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  std::vector<std::uint8_t>& pixels() { return pixels_; }
  // Clear outside the image.
  Color GetPixel(int x, int y) const;
  // Out-of-range coordinates are ignored.
  void SetPixel(int x, int y, Color c);

  // Any image stb reads (PNG), top row first in the file. False with `why` set (stb's reason)
  // on failure; `out` is left as it was.
  static bool Load(const std::string& file, Bitmap& out, std::string& why);

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace qm
