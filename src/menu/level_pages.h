#pragma once
// The levels window's pages: which page a level is on, how far a page may turn, and what a
// drag across the window counts as. Level numbers are 1-based, pages 0-based (the indicator
// shows page + 1).

#include <algorithm>
#include <cmath>

namespace Quillmoor::Menu::LevelPages {

// Pages needed for `levels` buttons; a career without levels still has its one (empty) page.
constexpr int PageCount(int levels, int perPage) {
  if (levels <= 0 || perPage <= 0) return 1;
  return (levels + perPage - 1) / perPage;
}

constexpr int ClampPage(int page, int pageCount) { return std::clamp(page, 0, std::max(pageCount, 1) - 1); }

// The page holding level `levelNumber`; numbers before the first or past the last level land
// on the first or last page.
constexpr int PageOfLevel(int levelNumber, int levels, int perPage) {
  if (perPage <= 0) return 0;
  return ClampPage((std::max(levelNumber, 1) - 1) / perPage, PageCount(levels, perPage));
}

// A drag counts as a swipe once it has travelled this share of the window's width sideways.
inline constexpr float kSwipeWidthShare = 0.12f;
// ... and at least this many pixels, so a narrow window does not turn on a finger's jitter.
inline constexpr float kSwipeMinPixels = 40.0f;
// ... and mostly sideways: a vertical drag is not a page turn.
inline constexpr float kSwipeSlope = 1.0f;  // |dy| may be at most this times |dx|

// The page step of a drag that has moved (dx, dy) screen pixels since it went down, over a
// window `windowWidth` pixels wide: +1 (the next page: the finger moves right to left), -1 (the
// previous one), 0 (not a swipe yet).
inline int SwipeStep(float dx, float dy, float windowWidth) {
  if (!std::isfinite(dx) || !std::isfinite(dy)) return 0;
  const float threshold = std::max(kSwipeMinPixels, kSwipeWidthShare * std::max(windowWidth, 0.0f));
  if (std::fabs(dx) < threshold || std::fabs(dy) > kSwipeSlope * std::fabs(dx)) return 0;
  return dx < 0 ? 1 : -1;
}

}  // namespace Quillmoor::Menu::LevelPages
