#include "level/solver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "level/autopilot.h"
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

qm::Vector3 Forward(double heading) {
  const float h = static_cast<float>(heading) * kPi / 180.0f;
  return {std::sin(h), 0.0f, std::cos(h)};
}

double Heading(const qm::Transform& t) { return t.eulerAngles().y; }

}  // namespace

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
  r.timeLimit = timeLimit;
  const float groundY = t->position().y;
  const CarShape s = *shape;
  const qm::Vector3 half{s.halfWidth + kClearance, (s.top - s.bottom - kGroundClearance) * 0.5f, s.halfLength + kClearance};
  const float midY = groundY + s.bottom + kGroundClearance + half.y;
  r.free = [=](const Planner::Pose2& p) {
    const qm::Vector3 c = qm::Vector3{static_cast<float>(p.x), midY, static_cast<float>(p.z)} + Forward(p.heading) * s.centreZ;
    const qm::Quaternion q = qm::Quaternion::Euler(0, static_cast<float>(p.heading), 0);
    for (const qm::Collider* hit : qm::Physics::OverlapBox(c, half, q, qm::Physics::AllLayers, false))
      if (!IsPlayerCollider(hit)) return false;
    return true;
  };
  return Planner::Solve(r);
}

void LoadRoute(AutopilotRoute& route, const Planner::Plan& plan) {
  route.segments.clear();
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
    frames_ = settle_ = replans_ = 0;
    plan_ = {};
    referee_ = nullptr;
    countdown_ = kUnread;
  }

  SolveRun(int level, int car, std::function<void(int)> finish, std::optional<StartOffset> start, bool printRoute)
      : level_(level), car_(car), finish_(std::move(finish)), start_(start), printRoute_(printRoute) {}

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
    if (pm && !pm->over() && frames_ % kStrayCheckFrames == 0 && replans_ < kMaxReplans && Strayed(*car)) {
      // Off the way (a skid, a wheel on a kerb): a new way from where the car is now.
      ++replans_;
      const Planner::Plan again = PlanToBay(*car, kPlanSeconds);
      std::printf("re-%s\n", PlanText(again).c_str());
      if (again.solved && route_) {
        LoadRoute(*route_, again);
        plan_ = again;
        if (Autopilot* driver = qm::FindObjectOfType<Autopilot>()) driver->Restart();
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
  static constexpr int kMaxReplans = 3;
  static constexpr float kStrayMetres = 1.5f;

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
    if (printRoute_ && route_) PrintRoute(*route_);
    std::fflush(stdout);
    finish_(code);
  }

  // The way last loaded, as the segments of a level's AutopilotRoute (route-frame metres), on
  // one line, so a content tool can store it as the level's built-in route. After a re-plan it
  // starts where the car strayed, which the line says: such a way does not drive from the start.
  void PrintRoute(const AutopilotRoute& route) const {
    std::printf("route: replans=%d segments=[", replans_);
    for (size_t i = 0; i < route.segments.size(); ++i) {
      const AutopilotSegment& s = route.segments[i];
      std::printf("%s{\"reverse\":%s,\"speed\":%.2f,\"points\":[", i ? "," : "", s.reverse ? "true" : "false", s.speed);
      for (size_t k = 0; k < s.points.size(); ++k)
        std::printf("%s[%.3f,%.3f,%.3f]", k ? "," : "", s.points[k].x, s.points[k].y, s.points[k].z);
      std::printf("]}");
    }
    std::printf("]\n");
  }

  // The car put down at the offset from where it stands, at rest; false where it cannot stand.
  static bool MoveCar(VehicleController2017& car, const StartOffset& o) {
    qm::Transform* t = car.transform();
    const double heading = Heading(*t) + o.turn;
    const qm::Vector3 p = t->position() + t->right() * o.right + t->forward() * o.ahead;
    const std::optional<CarShape> shape = MeasureCar(car);
    if (!shape) return false;
    const qm::Vector3 half{shape->halfWidth + kClearance, (shape->top - shape->bottom - kGroundClearance) * 0.5f,
                           shape->halfLength + kClearance};
    const qm::Vector3 c = qm::Vector3{p.x, p.y + shape->bottom + kGroundClearance + half.y, p.z} + Forward(heading) * shape->centreZ;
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
  bool printRoute_ = false;
  Planner::Plan plan_;
  qm::Ref<AutopilotRoute> route_;
  int replans_ = 0;
  static constexpr double kUnread = -2;
  double countdown_ = kUnread;  // seconds the countdown had when the car spawned; -1: none
  bool checked_ = false, planned_ = false, done_ = false;
  int frames_ = 0, settle_ = 0;
  qm::Ref<ParkingManager> referee_;
};

}  // namespace

std::unique_ptr<SolveRunner> MakeSolveRun(int level, int car, std::function<void(int)> finish,
                                          std::optional<StartOffset> start, bool printRoute) {
  return std::make_unique<SolveRun>(level, car, std::move(finish), start, printRoute);
}

}  // namespace Quillmoor::Game
