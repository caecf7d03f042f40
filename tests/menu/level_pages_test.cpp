// The levels window's page arithmetic: pages of a count, the page of a level, clamping, and
// what a drag counts as.

#include <gtest/gtest.h>

#include <limits>

#include "menu/level_pages.h"

namespace Quillmoor::Menu::LevelPages {
namespace {

TEST(LevelPages, PagesAndThePageOfALevel) {
  struct Case {
    int levels, perPage, level;
    int pages, page;
  };
  const Case cases[] = {
      {12, 12, 1, 1, 0},  {12, 12, 12, 1, 0}, {12, 12, 13, 1, 0},  // all won: the level after the last
      {60, 12, 12, 5, 0}, {60, 12, 13, 5, 1}, {60, 12, 24, 5, 1}, {60, 12, 25, 5, 2},
      {60, 12, 60, 5, 4}, {60, 12, 61, 5, 4}, {61, 12, 61, 6, 5},  // a last page of one
      {60, 12, 0, 5, 0},  {60, 12, -3, 5, 0},                      // before the first level
      {0, 12, 1, 1, 0},   {5, 0, 3, 1, 0},                         // nothing to page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.levels << " levels, " << c.perPage << " a page, level " << c.level);
    EXPECT_EQ(PageCount(c.levels, c.perPage), c.pages);
    EXPECT_EQ(PageOfLevel(c.level, c.levels, c.perPage), c.page);
  }
}

TEST(LevelPages, ATurnStopsAtTheFirstAndTheLastPage) {
  struct Case {
    int page, pages, shown;
  };
  for (const Case c : {Case{-1, 5, 0}, Case{0, 5, 0}, Case{4, 5, 4}, Case{5, 5, 4}, Case{3, 1, 0}, Case{2, 0, 0}})
    EXPECT_EQ(ClampPage(c.page, c.pages), c.shown) << "page " << c.page << " of " << c.pages;
}

TEST(LevelPages, ASwipeIsALongEnoughMostlySidewaysDrag) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float dx, dy, width;
    int step;
  };
  const Case cases[] = {
      {-130, 0, 1000, 1},   {130, 0, 1000, -1},   // past 12 % of the window: next / previous
      {-110, 0, 1000, 0},   {110, 20, 1000, 0},   // short of it
      {-200, 190, 1000, 1}, {-200, 210, 1000, 0}, // steeper than 45 degrees is no page turn
      {-39, 0, 200, 0},     {-41, 0, 200, 1},     // a narrow window still needs 40 px
      {-41, 0, 0, 1},       {-41, 0, -5, 1},
      {inf, 0, 1000, 0},    {-200, std::numeric_limits<float>::quiet_NaN(), 1000, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SwipeStep(c.dx, c.dy, c.width), c.step) << c.dx << ", " << c.dy << " over " << c.width;
}

}  // namespace
}  // namespace Quillmoor::Menu::LevelPages
