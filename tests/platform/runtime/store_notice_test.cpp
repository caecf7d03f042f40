// The store's lines for the player reach the screen, one at a time, each for a while.

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/runtime/store_notice.h"
#include "platform/store/store.h"

namespace qm {
namespace {

TEST(StoreNoticeTest, EachLineIsShownInTurnForItsTimeThenGoes) {
  Log::SetEcho(false);
  World world;
  MemoryStore store;
  Prefs::Install(&store);
  auto* notice = world.AddSubsystem(std::make_unique<StoreNoticeSubsystem>());
  world.Step(0.02);
  EXPECT_EQ(notice->shown(), "");
  // With nothing posted the banner has no width, so there is nothing to draw.
  EXPECT_EQ(notice->BannerRect().width, 0);

  store.PostPlayerNotice("first");
  store.PostPlayerNotice("second");
  // Both lines were posted before this step, yet just the first may show; the second has to wait
  // its turn.
  world.Step(0.02);
  EXPECT_EQ(notice->shown(), "first");
  EXPECT_GT(notice->BannerRect().width, 0);
  // The number of steps in one showing time. Stopping ten short keeps the first line up, and the
  // twenty steps after that carry past its end and into the second line's time.
  const int frames = static_cast<int>(StoreNoticeSubsystem::kShowSeconds / 0.02);
  for (int i = 0; i < frames - 10; ++i) world.Step(0.02);
  EXPECT_EQ(notice->shown(), "first") << "still up near the end of its time";
  for (int i = 0; i < 20; ++i) world.Step(0.02);
  EXPECT_EQ(notice->shown(), "second");
  for (int i = 0; i < frames + 10; ++i) world.Step(0.02);
  EXPECT_EQ(notice->shown(), "");
  Prefs::Install(nullptr);
  Log::SetEcho(true);
}

}  // namespace
}  // namespace qm
