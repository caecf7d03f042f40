#include "level/solver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "level/autopilot.h"
#include "level/level_area.h"
#include "level/parking.h"
#include "platform/core/gameobject.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "vehicle/vehicle_controller.h"

namespace Quillmoor::Game {

namespace {

constexpr float kPi = 3.14159265f;
// Room kept around the car's box in every collision test, metres.
constexpr float kClearance = 0.12f;
// Body parts this low (kerbs, bay markings, the ground) are driven over.
constexpr float kGroundClearance = 0.2f;
// The body sits this much lower on its springs when it brakes or leans in a turn, metres.
constexpr float kBodyDip = 0.08f;
// Extra room kept along the way (metres), roomiest first: from kTaperStart metres off the
// start and the bay, in full kTaperLength metres after that.
constexpr double kWayRooms[] = {0.6, 0.35, 0.15, 0.0};
constexpr double kTaperStart = 1.0, kTaperLength = 3.0;
// Metres from the start over which the clearance grows to its whole, from kStartClearance
// (less than none: a car pressed against a wall overlaps it by a few millimetres).
constexpr double kStartEase = 0.6;
constexpr float kStartClearance = -0.05f;
// Seconds each roomier way is searched for before a tighter one is tried.
constexpr double kTierSeconds = 0.4;

qm::Vector3 Forward(double heading) {
  const float h = static_cast<float>(heading) * kPi / 180.0f;
  return {std::sin(h), 0.0f, std::cos(h)};
}

double Heading(const qm::Transform& t) { return t.eulerAngles().y; }

}  // namespace

// The test box spans from the body's lowest point (less its dip) to its roof, and never lower
// than the ground clearance: what is lower than the body is driven over, nothing higher is.
float CarShape::boxBottom() const { return std::max(bottom - kBodyDip, kGroundClearance); }
float CarShape::boxHalfHeight() const { return (top - boxBottom()) * 0.5f; }
float CarShape::boxMiddle() const { return boxBottom() + boxHalfHeight(); }

float CarShape::turningRadius() const {
  const float rear = wheelBase / std::tan(maxSteer * kPi / 180.0f);
  // The origin sits (0 - rearAxleZ) ahead of the rear axle: it turns on a wider circle.
  return std::sqrt(rear * rear + rearAxleZ * rearAxleZ);
}

std::optional<CarShape> MeasureCar(const VehicleController2017& car) {
  CarShape s;
  const qm::Transform* root = car.transform();
  bool any = false;
  float minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
  for (const qm::BoxCollider* box : car.gameObject()->GetComponentsInChildren<qm::BoxCollider>()) {
    if (box->isTrigger) continue;
    const qm::Transform* t = box->transform();
    const qm::Vector3 half = box->size * 0.5f;
    for (int corner = 0; corner < 8; ++corner) {
      const qm::Vector3 local = box->center + qm::Vector3{corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y,
                                                         corner & 4 ? half.z : -half.z};
      const qm::Vector3 p = root->InverseTransformPoint(t->TransformPoint(local));
      if (!any) {
        minX = maxX = p.x;
        minY = maxY = p.y;
        minZ = maxZ = p.z;
        any = true;
      }
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
      minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    }
  }
  if (!any) return std::nullopt;
  s.halfWidth = (maxX - minX) * 0.5f;
  s.halfLength = (maxZ - minZ) * 0.5f;
  s.centreZ = (maxZ + minZ) * 0.5f;
  s.bottom = minY;
  s.top = maxY;
  const auto& w = car.Wheel_Colliders;
  if (w.size() >= 4 && w[0] && w[1] && w[2] && w[3]) {
    const float front = (root->InverseTransformPoint(w[0]->transform()->position()).z +
                         root->InverseTransformPoint(w[1]->transform()->position()).z) * 0.5f;
    const float rear = (root->InverseTransformPoint(w[2]->transform()->position()).z +
                        root->InverseTransformPoint(w[3]->transform()->position()).z) * 0.5f;
    if (front - rear > 0.5f) {
      s.wheelBase = front - rear;
      s.rearAxleZ = rear;
    }
  }
  s.maxSteer = car.maxSteer;
  return s;
}

std::optional<Planner::Pose2> BayPose(const CarShape& shape) {
  qm::Vector3 centre;
  int corners = 0;
  for (const ParkingTrigger* t : qm::FindObjectsOfType<ParkingTrigger>()) {
    centre += t->transform()->position();
    ++corners;
  }
  const TriggerFrontBack* front = nullptr;
  const TriggerFrontBack* back = nullptr;
  for (const TriggerFrontBack* t : qm::FindObjectsOfType<TriggerFrontBack>())
    (t->triggerType == TriggerFrontBack::TriggerType::Front ? front : back) = t;
  if (corners == 0 || !front || !back) return std::nullopt;
  centre = centre / static_cast<float>(corners);
  const qm::Vector3 in = front->transform()->position() - back->transform()->position();
  const double heading = std::atan2(in.x, in.z) * 180.0 / kPi;
  // The footprint's centre on the bay's: the origin sits centreZ behind it.
  const qm::Vector3 origin = centre - Forward(heading) * shape.centreZ;
  return Planner::Pose2{origin.x, origin.z, heading < 0 ? heading + 360 : heading};
}

Planner::Plan PlanToBay(const VehicleController2017& car, double timeLimit) {
  Planner::Plan none;
  const std::optional<CarShape> shape = MeasureCar(car);
  if (!shape) return none.why = "the car has no body to plan with", none;
  const std::optional<Planner::Pose2> bay = BayPose(*shape);
  if (!bay) return none.why = "the level has no bay", none;
  const qm::Transform* t = car.transform();
  Planner::Request r;
  r.start = {t->position().x, t->position().z, Heading(*t)};
  r.goal = *bay;
  // The autopilot's pursuit cannot hold full lock exactly: plan on a wider circle.
  r.turningRadius = shape->turningRadius() * 1.25;
  const double margin = 25;
  r.minX = std::min(r.start.x, r.goal.x) - margin;
  r.maxX = std::max(r.start.x, r.goal.x) + margin;
  r.minZ = std::min(r.start.z, r.goal.z) - margin;
  r.maxZ = std::max(r.start.z, r.goal.z) + margin;
  const float groundY = t->position().y;
  const CarShape s = *shape;
  const Planner::Pose2 from = r.start, to = r.goal;
  const LevelArea* area = qm::FindObjectOfType<LevelArea>();
  // The car's box grown by `room` all round; then more room along the way, where the
  // autopilot's tracking swings wider than the planned curve, tapering to the plain clearance
  // at the start and in the bay (which may be tighter than that).
  auto test = [=](double room) {
    return [=](const Planner::Pose2& p) {
      const double near = std::min(std::hypot(p.x - from.x, p.z - from.z), std::hypot(p.x - to.x, p.z - to.z));
      const float extra = static_cast<float>(room * std::clamp((near - kTaperStart) / kTaperLength, 0.0, 1.0));
      // Right at the start the car may stand closer than the clearance (planning again after
      // a touch, or from where a player left it): it only has to drive away from there.
      const double fromStart = std::hypot(p.x - from.x, p.z - from.z);
      const float ease = static_cast<float>(std::clamp(fromStart / kStartEase, 0.0, 1.0));
      const float clearance = kStartClearance + (kClearance - kStartClearance) * ease;
      const qm::Vector3 half{s.halfWidth + clearance + extra, s.boxHalfHeight(), s.halfLength + clearance + extra};
      const float midY = groundY + s.boxMiddle();
      const qm::Vector3 c = qm::Vector3{static_cast<float>(p.x), midY, static_cast<float>(p.z)} + Forward(p.heading) * s.centreZ;
      const qm::Quaternion q = qm::Quaternion::Euler(0, static_cast<float>(p.heading), 0);
      if (area) {
        // The whole body on the level's ground: a corner over its edge loses or resets the level.
        const qm::Vector3 ahead = Forward(p.heading), side{ahead.z, 0, -ahead.x};
        for (const float u : {-1.0f, 1.0f})
          for (const float v : {-1.0f, 1.0f})
            if (!area->Contains(c + side * (u * half.x) + ahead * (v * half.z))) return false;
      }
      for (const qm::Collider* hit : qm::Physics::OverlapBox(c, half, q, qm::Physics::AllLayers, false))
        if (!IsPlayerCollider(hit)) return false;
      return true;
    };
  };
  // The roomiest way first, each for a short while; a lane too narrow for one gets the next.
  // The last, with no extra room, has what is left of the time.
  Planner::Plan plan;
  double spent = 0;
  for (std::size_t i = 0; i < std::size(kWayRooms); ++i) {
    const bool lastTier = i + 1 == std::size(kWayRooms);
    r.free = test(kWayRooms[i]);
    r.timeLimit = lastTier ? std::max(0.1, timeLimit - spent) : std::min(kTierSeconds, timeLimit / 8);
    plan = Planner::Solve(r);
    spent += plan.seconds;
    // The start and the bay are tested with the plain clearance in every tier: blocked is final.
    if (plan.solved || plan.why.find("blocked") != std::string::npos) break;
  }
  plan.seconds = spent;
  return plan;
}

void LoadRoute(AutopilotRoute& route, const Planner::Plan& plan) {
  route.segments.clear();
  // A planned way's stops are poses the next stretch starts from, not places near a mark: the
  // car stops close on them (metres).
  route.stopTolerance = 0.15f;
  route.parkTolerance = 0.1f;
  for (const Planner::Segment& seg : plan.segments) {
    if (seg.points.size() < 2) continue;
    AutopilotSegment s;
    s.reverse = seg.reverse;
    s.speed = seg.reverse ? 1.6f : 2.6f;
    for (const Planner::Pose2& p : seg.points)
      s.points.push_back(route.transform()->InverseTransformPoint({static_cast<float>(p.x), 0, static_cast<float>(p.z)}));
    route.segments.push_back(std::move(s));
  }
}

std::string PlanText(const Planner::Plan& plan) {
  char line[160];
  if (!plan.solved) {
    std::snprintf(line, sizeof line, "plan: none (%s), searched %.2f s", plan.why.c_str(), plan.seconds);
  } else {
    std::snprintf(line, sizeof line, "plan: %.1f m, %d reversal%s, planned in %.3f s", plan.length, plan.reversals,
                  plan.reversals == 1 ? "" : "s", plan.seconds);
  }
  return line;
}

}  // namespace Quillmoor::Game

#include "level/level_setup.h"
#include "platform/scene/resources.h"
#include "platform/scene/scene_manager.h"

namespace Quillmoor::Game {

namespace {

class SolveRun final : public SolveRunner {
 public:
  void Restart(std::optional<StartOffset> start) override {
    start_ = start;
    checked_ = planned_ = done_ = false;
    frames_ = settle_ = replans_ = lastSegment_ = touches_ = 0;
    plan_ = {};
    referee_ = nullptr;
    countdown_ = kUnread;
  }

  SolveRun(int level, int car, std::function<void(int)> finish, std::optional<StartOffset> start)
      : level_(level), car_(car), finish_(std::move(finish)), start_(start) {}

  void EndFrame() override {
    if (done_ || qm::SceneManager::GetActiveScene().name != "City") return;
    ++frames_;
    if (!checked_) {
      checked_ = true;
      int levels = 0;
      if (const LevelsSetup* setup = qm::FindObjectOfType<LevelsSetup>(true))
        levels = std::min(setup->transform()->childCount(), setup->_maxLevels);
      int cars = 0;
      for (const qm::GameObject* t : qm::Resources::LoadAll("Prefabs/Cars"))
        if (t && t->GetComponent<VehicleController2017>()) ++cars;
      if (level_ > levels) return End(2, "there is no level " + std::to_string(level_) + " (the career has " + std::to_string(levels) + ")");
      if (car_ >= cars) return End(2, "there is no car " + std::to_string(car_) + " (there are " + std::to_string(cars) + ", from 0)");
    }
    VehicleController2017* car = qm::FindObjectOfType<VehicleController2017>();
    if (!car) {
      if (frames_ > 100) End(1, "the car was not spawned");
      return;
    }
    if (countdown_ == kUnread) {
      // The countdown as it stands when the car appears: the level's whole countdown, to a frame.
      const ParkingManager* pm = qm::FindObjectOfType<ParkingManager>();
      const int left = pm ? pm->TimeLeftSteps() : -1;
      countdown_ = left < 0 ? -1.0 : left * 0.02;
    }
    if (start_) {
      if (++settle_ < kSettleFrames) return;
      if (!MoveCar(*car, *start_)) return End(kStartBlocked, "the start given is blocked");
      start_.reset();
      settle_ = 0;
      return;
    }
    if (!planned_) {
      if (++settle_ < kSettleFrames) return;
      planned_ = true;
      const Planner::Plan plan = PlanToBay(*car, kPlanSeconds);
      std::printf("%s\n", PlanText(plan).c_str());
      std::fflush(stdout);
      if (!plan.solved)
        return End(1, "level " + std::to_string(level_) + " is unsolvable for car " + std::to_string(car_) + ": " + plan.why);
      AutopilotRoute* route = qm::FindObjectOfType<AutopilotRoute>();
      if (!route) route = qm::GameObject::Create("Planned route")->AddComponent<AutopilotRoute>();
      LoadRoute(*route, plan);
      plan_ = plan;
      route_ = route;
      referee_ = qm::FindObjectOfType<ParkingManager>();
      Autopilot::SetEnabled(true);
      return;
    }
    const ParkingManager* pm = referee_.get();
    // QM_SOLVE_TRACE=1: the car's pose against the way every tenth frame, for tuning the driver.
    if (std::getenv("QM_SOLVE_TRACE") && frames_ % 10 == 0) {
      const Autopilot* d = qm::FindObjectOfType<Autopilot>();
      const qm::Vector3 p = car->transform()->position();
      double best = 1e9;
      for (const Planner::Segment& sg : plan_.segments)
        for (const Planner::Pose2& q : sg.points) best = std::min(best, std::hypot(q.x - p.x, q.z - p.z));
      std::printf("trace f=%d seg=%d pos=%.2f,%.2f,%.2f h=%.1f off=%.2f touches=%d\n", frames_, d ? d->segmentIndex() : -1, p.x, p.y, p.z,
                  Heading(*car->transform()), best, pm ? pm->CollisionCount : -1);
    }
    Autopilot* driver = qm::FindObjectOfType<Autopilot>();
    if (pm && !pm->over() && replans_ < kMaxReplans && route_) {
      // A new way from where the car is now: at each stop where it changes direction (what was
      // missed by then would grow along the next stretch), where it stopped for good short of
      // the bay, and off the way (a skid, a wheel on a kerb).
      const int segment = driver ? driver->segmentIndex() : 0;
      const char* why = nullptr;
      if (driver && driver->parked()) why = "stopped outside the bay";
      else if (pm->CollisionCount > touches_) why = "after a touch";
      else if (segment != lastSegment_ && segment > 0 && OffAtStop(*car, segment)) why = "at a change of direction";
      else if (frames_ % kStrayCheckFrames == 0 && Strayed(*car)) why = "off the way";
      lastSegment_ = segment;
      touches_ = pm->CollisionCount;
      if (why) {
        ++replans_;
        const Planner::Plan again = PlanToBay(*car, kPlanSeconds);
        std::printf("re-%s (%s)\n", PlanText(again).c_str(), why);
        if (again.solved) {
          LoadRoute(*route_, again);
          plan_ = again;
          lastSegment_ = 0;
          if (driver) driver->Restart();
        }
      }
    }
    if (!pm) return End(1, "the level was lost at the collision limit");
    if (pm->over()) {
      if (pm->FinisheD && pm->CollisionCount == 0) return End(0, "");
      return End(1, pm->FinisheD ? "won, but with touches" : "the level was lost");
    }
    if (frames_ > kMaxFrames) End(1, "the car did not park in " + std::to_string(kMaxFrames / 50) + " s");
  }

 private:
  static constexpr int kSettleFrames = 25;   // the car down on its springs before planning
  static constexpr double kPlanSeconds = 8;  // under the 10 s in which an unreachable bay is told
  static constexpr int kMaxFrames = 12000;
  static constexpr int kStrayCheckFrames = 25;
  static constexpr int kMaxReplans = 12;
  static constexpr float kStrayMetres = 0.8f;
  static constexpr double kStopOffMetres = 0.35, kStopOffDegrees = 8;

  // Standing at the stop before `segment` farther from the planned pose than the next stretch
  // can make good (metres to the side, degrees of heading).
  bool OffAtStop(const VehicleController2017& car, int segment) const {
    if (segment <= 0 || segment > static_cast<int>(plan_.segments.size())) return false;
    const Planner::Pose2& stop = plan_.segments[static_cast<std::size_t>(segment - 1)].points.back();
    const qm::Vector3 p = car.transform()->position();
    const double turn = std::fabs(std::remainder(Heading(*car.transform()) - stop.heading, 360.0));
    return std::hypot(p.x - stop.x, p.z - stop.z) > kStopOffMetres || turn > kStopOffDegrees;
  }

  // Farther from every point of the way than the autopilot's tracking ever drifts.
  bool Strayed(const VehicleController2017& car) const {
    const qm::Vector3 p = car.transform()->position();
    double best = 1e9;
    for (const Planner::Segment& s : plan_.segments)
      for (const Planner::Pose2& q : s.points) best = std::min(best, std::hypot(q.x - p.x, q.z - p.z));
    return best > kStrayMetres;
  }

  void End(int code, const std::string& why) {
    done_ = true;
    Autopilot::SetEnabled(false);
    // One line of key=value fields that tools (the level generator, the checker) parse: the
    // countdown figures are in seconds, -1 where the level has none.
    if (const ParkingManager* pm = referee_.get()) {
      const int left = pm->TimeLeftSteps();
      const int stars = pm->FinisheD ? std::max(0, 3 - pm->CollisionCount) : 0;
      std::printf("result: level=%d car=%d won=%d stars=%d touches=%d time_left=%.2f countdown=%.2f frames=%d\n",
                  level_, car_, pm->FinisheD ? 1 : 0, stars, pm->CollisionCount, left < 0 ? -1.0 : left * 0.02,
                  countdown_, frames_);
    }
    if (!why.empty()) std::fprintf(code == 2 ? stderr : stdout, "%s%s\n", code == 2 ? "quillmoor-parking: --solve: " : "solve: ", why.c_str());
    std::fflush(stdout);
    finish_(code);
  }

  // The car put down at the offset from where it stands, at rest; false where it cannot stand.
  static bool MoveCar(VehicleController2017& car, const StartOffset& o) {
    qm::Transform* t = car.transform();
    const double heading = Heading(*t) + o.turn;
    const qm::Vector3 p = t->position() + t->right() * o.right + t->forward() * o.ahead;
    const std::optional<CarShape> shape = MeasureCar(car);
    if (!shape) return false;
    const qm::Vector3 half{shape->halfWidth + kClearance, shape->boxHalfHeight(), shape->halfLength + kClearance};
    const qm::Vector3 c = qm::Vector3{p.x, p.y + shape->boxMiddle(), p.z} + Forward(heading) * shape->centreZ;
    const qm::Quaternion q = qm::Quaternion::Euler(0, static_cast<float>(heading), 0);
    for (const qm::Collider* hit : qm::Physics::OverlapBox(c, half, q, qm::Physics::AllLayers, false))
      if (!IsPlayerCollider(hit)) return false;
    qm::Rigidbody* body = car.GetComponent<qm::Rigidbody>();
    if (!body) return false;
    body->MovePosition(p);
    body->MoveRotation(q);
    body->SetVelocity({});
    body->SetAngularVelocity({});
    return true;
  }

  int level_, car_;
  std::function<void(int)> finish_;
  std::optional<StartOffset> start_;
  Planner::Plan plan_;
  qm::Ref<AutopilotRoute> route_;
  int replans_ = 0;
  int lastSegment_ = 0;  // the autopilot's segment when last looked at
  int touches_ = 0;      // the referee's count when last looked at
  static constexpr double kUnread = -2;
  double countdown_ = kUnread;  // seconds the countdown had when the car spawned; -1: none
  bool checked_ = false, planned_ = false, done_ = false;
  int frames_ = 0, settle_ = 0;
  qm::Ref<ParkingManager> referee_;
};

}  // namespace

std::unique_ptr<SolveRunner> MakeSolveRun(int level, int car, std::function<void(int)> finish,
                                          std::optional<StartOffset> start) {
  return std::make_unique<SolveRun>(level, car, std::move(finish), start);
}

}  // namespace Quillmoor::Game
