// What leads the player stays in sight: in the career's gate levels, the arrow over the next
// gate (and the trailer to back onto, before it is coupled) is drawn in the screen's free
// middle by the chase and the overhead camera, never under a piece of the driving interface.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/keys.h"
#include "game_world.h"
#include "level/autopilot.h"
#include "level/checkpoints.h"
#include "level/parking.h"
#include "platform/core/gameobject.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/settings.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_subsystem.h"
#include "vehicle/trailer.h"

namespace Quillmoor::Game {
namespace {

// The driving interface as drawn: every shown graphic smaller than half the screen (a
// full-screen dimmer is no piece of it), in screen pixels.
std::vector<qm::Rect> HudRects() {
  std::vector<qm::Rect> out;
  const float screen = static_cast<float>(qm::Screen::width()) * static_cast<float>(qm::Screen::height());
  for (qm::Graphic* g : qm::FindObjectsOfType<qm::Graphic>()) {
    if (!g->enabled() || !g->gameObject()->activeInHierarchy() || g->color.a <= 0.01f) continue;
    if (qm::GroupStateOf(g->gameObject()).alpha <= 0.01f) continue;
    const qm::Rect r = qm::UiSubsystem::ScreenRectOf(g->gameObject());
    if (r.width <= 0 || r.width * r.height > 0.5f * screen) continue;
    out.push_back(r);
  }
  return out;
}

qm::Camera* ActiveCamera() {
  for (qm::Camera* c : qm::Camera::allCameras())
    if (c->enabled() && c->gameObject()->activeInHierarchy()) return c;
  return nullptr;
}

// Seconds the camera is given to bring a newly placed arrow into the free middle.
constexpr float kSettle = 0.5f;

struct Tally {
  int seen = 0;    // frames the target was on screen
  int hidden = 0;  // of those, under the interface
  std::string first;
};

class GuidanceInSight : public Testing::GameWorldTest, public ::testing::WithParamInterface<std::tuple<int, int>> {
 protected:
  ~GuidanceInSight() override { Autopilot::SetEnabled(false); }

  // Projects `p` with the active camera; counts it when it lands on the screen.
  void Check(const qm::Vector3& p, const char* what, Tally& t) {
    qm::Camera* cam = ActiveCamera();
    if (!cam) return;
    const qm::Vector3 s = cam->WorldToScreenPoint(p);
    if (s.z <= 0 || s.x < 0 || s.y < 0 || s.x > qm::Screen::width() || s.y > qm::Screen::height()) return;
    ++t.seen;
    for (const qm::Rect& r : HudRects())
      if (r.Contains({s.x, s.y})) {
        if (t.hidden++ == 0)
          t.first = std::string(what) + " at " + std::to_string(int(s.x)) + "," + std::to_string(int(s.y)) +
                    " with " + cam->gameObject()->name() + " at t=" + std::to_string(qm::Time::time());
        break;
      }
  }
};

TEST_P(GuidanceInSight, TheNextTargetIsNeverUnderTheInterface) {
  const auto [level, camera] = GetParam();
  Start("fill=0");
  Keys::Set(Keys::kCurrentScene, "Levels");
  Keys::Set(Keys::kLevelId, level);
  Autopilot::SetEnabled(true);
  StartScene("City");
  ASSERT_TRUE(RunUntil([] { return qm::FindObjectOfType<CheckpointManager>() != nullptr; }, 1.0));
  Run(0.5);
  // The overhead camera: what CAM switches to.
  if (camera == 1) {
    ASSERT_TRUE(Click("CameraButton"));
  }
  qm::Ref<ParkingManager> referee = qm::FindObjectOfType<ParkingManager>();
  Tally tally;
  qm::Vector3 lastArrow;
  float settleUntil = 0.0f;
  const bool ended = RunUntil(
      [&] {
        ParkingManager* m = referee.get();
        if (!m || m->over()) return true;
        if (CheckpointManager* chain = qm::FindObjectOfType<CheckpointManager>()) {
          if (qm::Transform* a = chain->arrow.get(); a && a->gameObject()->activeInHierarchy()) {
            // A passed gate sends the arrow on to the next: the camera takes a moment to turn.
            if ((a->position() - lastArrow).magnitude() > 2.0f) settleUntil = qm::Time::time() + kSettle;
            lastArrow = a->position();
            if (qm::Time::time() >= settleUntil) Check(a->position(), "the gate arrow", tally);
          }
        }
        const Trailer* t = qm::FindObjectOfType<Trailer>();
        if (t && !t->isActive) Check(t->transform()->position() + qm::Vector3{0, 1, 0}, "the trailer", tally);
        return false;
      },
      180.0);
  ASSERT_TRUE(ended);
  EXPECT_GT(tally.seen, 0);
  EXPECT_EQ(tally.hidden, 0) << "of " << tally.seen << " frames on screen; first: " << tally.first;
}

INSTANTIATE_TEST_SUITE_P(GateLevels, GuidanceInSight,
                         ::testing::Combine(::testing::Values(10, 11), ::testing::Values(0, 1)),
                         [](const auto& info) {
                           return "Level" + std::to_string(std::get<0>(info.param) + 1) +
                                  (std::get<1>(info.param) ? "_Overhead" : "_Chase");
                         });

}  // namespace
}  // namespace Quillmoor::Game
