#include "level/show_me.h"

#include <cmath>
#include <memory>

#include "game/keys.h"
#include "level/ghost.h"
#include "level/parking.h"
#include "level/solver.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "vehicle/vehicle_controller.h"

namespace Quillmoor::Game {

namespace {
constexpr const char* kHintName = "Hint ghost";
// A hint is asked for while the game waits: the searches' budgets keep it short on any machine
// the game supports (under a second mostly); this only stops a machine far too busy.
constexpr double kHintSearchSeconds = 10.0;

// Height of the surface under a point (metres, world y): the first upward face below `above`,
// the car's own body aside; `fallback` where there is none. The way is clear of obstacles, so
// that face is what the car drives on there (the ground, a ramp, a deck).
float SurfaceY(double x, double z, float above, float fallback) {
  for (const qm::RaycastHit& hit : qm::Physics::RaycastAll({static_cast<float>(x), above, static_cast<float>(z)}, {0, -1, 0}, 12.0f,
                                                            qm::Physics::AllLayers, false))
    if (!IsPlayerCollider(hit.collider) && hit.normal.y > 0.7f) return hit.point.y;
  return fallback;
}

// The plan as a ghost's track: a pose every tenth frame of 0.02 s along the way at the speeds,
// at the height of the surface under it (`lift`: the car's origin above the surface).
Replay::Tape Track(const Planner::Plan& plan, float y, float lift, float speed, float reverseSpeed) {
  Replay::Tape t;
  t.car = Keys::Get(Keys::kCarIndex);
  t.frameDt = 0.02;
  double seconds = 0;
  std::uint32_t frame = 0;
  const float above = y + 6.0f;
  auto put = [&](const Planner::Pose2& p) {
    const float at = SurfaceY(p.x, p.z, above, y - lift) + lift;
    t.checkpoints.push_back({frame, 0, static_cast<float>(p.x), at, static_cast<float>(p.z), static_cast<float>(p.heading)});
  };
  for (const Planner::Segment& s : plan.segments) {
    const double v = s.reverse ? reverseSpeed : speed;
    for (std::size_t i = 0; i + 1 < s.points.size(); ++i) {
      const Planner::Pose2& a = s.points[i];
      const Planner::Pose2& b = s.points[i + 1];
      const double legSeconds = std::hypot(b.x - a.x, b.z - a.z) / v;
      // Poses on the checkpoint clock, interpolated along the leg.
      while (frame * 0.02 <= seconds + legSeconds) {
        const double k = legSeconds > 0 ? (frame * 0.02 - seconds) / legSeconds : 1.0;
        Planner::Pose2 p{a.x + (b.x - a.x) * k, a.z + (b.z - a.z) * k, a.heading};
        const double turn = std::remainder(b.heading - a.heading, 360.0);
        p.heading = a.heading + turn * k;
        put(p);
        frame += Replay::kCheckpointEvery;
      }
      seconds += legSeconds;
    }
  }
  if (!plan.segments.empty() && !plan.segments.back().points.empty()) put(plan.segments.back().points.back());
  t.frames.resize(frame + 1);
  return t;
}
}  // namespace

void ShowMe::Start() {
  if (!qm::FindObjectOfType<ParkingManager>()) gameObject()->SetActive(false);
}

void ShowMe::Play() {
  const VehicleController2017* car = qm::FindObjectOfType<VehicleController2017>();
  if (!car) return;
  if (qm::GameObject* old = qm::GameObject::Find(kHintName)) qm::Destroy(old);
  const Planner::Plan plan = PlanWholeJob(*car, kHintSearchSeconds);
  if (!plan.solved) {
    qm::Log::Info("Show me: " + PlanText(plan));
    return;
  }
  qm::GameObject* go = qm::GameObject::Create(kHintName);
  auto* ghost = go->AddComponent<ReplayGhost>();
  const qm::Vector3 at = car->transform()->position();
  const float lift = at.y - SurfaceY(at.x, at.z, at.y + 6.0f, at.y);
  if (!ghost->Show(std::make_shared<const Replay::Tape>(Track(plan, at.y, lift, speed, reverseSpeed)))) qm::Destroy(go);
}

QM_REGISTER_COMPONENT(ShowMe);

}  // namespace Quillmoor::Game
