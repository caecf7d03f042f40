#include "level/solver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "level/autopilot.h"
#include "level/checkpoints.h"
#include "level/level_area.h"
#include "level/parking.h"
#include "level/trailer_connection.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "vehicle/trailer.h"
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
// Metres the wheels' faces may lie above or below the one the car stands on (a ramp's slope
// under the wheelbase).
constexpr float kWheelSpread = 0.6f;
// Backing onto a trailer: metres of straight run before the hitch reaches the coupling, and
// past it at the most.
constexpr float kHitchRunUp = 2.0f, kHitchPast = 0.4f;
// A trailer in tow: the turning circle planned, in the car's own.
constexpr double kTowRadius = 1.4;
// Metres of the straight run into a bay beyond the car's own length.
constexpr float kStraightExtra = 5.0f;
// The turning circle planned, in the car's own at full lock: the tyres slip and the pursuit
// lags a little where a curve starts from a stop.
constexpr double kPlanRadius = 1.25;
// Poses each roomier way is searched with before a tighter one is tried (about 0.4 s on a
// quiet machine), and the tightest. Budgets, not seconds, so a busy machine plans the same way;
// the time limit only bounds the whole.
constexpr long long kTierTests = 150000, kLastTierTests = 2500000;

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
    if (box->isTrigger()) continue;
    const qm::Transform* t = box->transform();
    const qm::Vector3 half = box->size() * 0.5f;
    for (int corner = 0; corner < 8; ++corner) {
      const qm::Vector3 local = box->center() + qm::Vector3{corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y,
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

namespace {

// The bay's volumes: the hidden bay at the end of a chain of gates as well as a shown one.
struct BayVolumes {
  std::vector<const ParkingTrigger*> corners;
  const TriggerFrontBack* front = nullptr;
  const TriggerFrontBack* back = nullptr;
};

// The active level's checkpoint chain, shown or still hidden (the trailer's level shows it once
// the car is at the trailer).
const CheckpointManager* ActiveChain() {
  if (const CheckpointManager* chain = qm::FindObjectOfType<CheckpointManager>()) return chain;
  const LevelArea* level = qm::FindObjectOfType<LevelArea>();
  if (!level) return nullptr;
  for (const CheckpointManager* chain : level->gameObject()->GetComponentsInChildren<CheckpointManager>(true)) return chain;
  return nullptr;
}

BayVolumes FindBay() {
  BayVolumes v;
  const qm::GameObject* hidden = nullptr;
  if (const CheckpointManager* chain = ActiveChain())
    if (!chain->checkpoints.empty()) hidden = chain->checkpoints.back().get();
  if (hidden && !hidden->GetComponentsInChildren<ParkingTrigger>(true).empty()) {
    for (const ParkingTrigger* t : hidden->GetComponentsInChildren<ParkingTrigger>(true)) v.corners.push_back(t);
    for (const TriggerFrontBack* t : hidden->GetComponentsInChildren<TriggerFrontBack>(true))
      (t->triggerType == TriggerFrontBack::TriggerType::Front ? v.front : v.back) = t;
    return v;
  }
  for (const ParkingTrigger* t : qm::FindObjectsOfType<ParkingTrigger>()) v.corners.push_back(t);
  for (const TriggerFrontBack* t : qm::FindObjectsOfType<TriggerFrontBack>())
    (t->triggerType == TriggerFrontBack::TriggerType::Front ? v.front : v.back) = t;
  return v;
}

// The gates of the active level's chain still to pass, in order: where the car's origin
// crosses each (its centre) and the way through it (either way counts).
std::vector<Planner::Pose2> GatesLeft() {
  std::vector<Planner::Pose2> out;
  const CheckpointManager* chain = ActiveChain();
  if (!chain) return out;
  for (std::size_t i = static_cast<std::size_t>(std::max(0, chain->currentCheckpoint)); i < chain->checkpoints.size(); ++i) {
    const qm::GameObject* g = chain->checkpoints[i].get();
    if (!g || !g->GetComponent<Checkpoint>()) continue;
    const qm::Vector3 p = g->transform()->position();
    out.push_back({p.x, p.z, Heading(*g->transform())});
  }
  return out;
}

// The surfaces the car can drive on, found from where it stands: a grid of cells, each with
// the heights (metres, world y) of the upward faces reached from the start over steps no
// taller than a kerb. A cell can hold more than one (the ground under a deck, the deck), and a
// face only reached over a cliff (a deck's edge, a wall's top) is not among them.
class DrivableGround {
 public:
  DrivableGround(double minX, double maxX, double minZ, double maxZ, qm::Vector3 start)
      : x0_(minX), z0_(minZ), nx_(static_cast<int>(std::ceil((maxX - minX) / kCell)) + 1),
        nz_(static_cast<int>(std::ceil((maxZ - minZ) / kCell)) + 1), top_(start.y + kRayAbove), start_(start.y) {
    cells_.resize(static_cast<std::size_t>(nx_) * static_cast<std::size_t>(nz_));
    const int si = Index(start.x, start.z);
    if (si < 0) return;
    // Where the car stands now: the face nearest under its origin.
    const std::vector<float>& here = Candidates(si);
    float h = start.y;
    float best = 1e9f;
    for (float c : here)
      if (std::fabs(c - start.y) < best) best = std::fabs(c - start.y), h = c;
    Flood(si, h);
  }

  // The reached heights of the cell under a world point; empty where there are none.
  const std::vector<float>& At(double x, double z) const {
    static const std::vector<float> none;
    const int i = Index(x, z);
    return i < 0 ? none : cells_[static_cast<std::size_t>(i)].reached;
  }

 private:
  static constexpr double kCell = 0.5;     // metres a side
  static constexpr float kStep = 0.25f;    // metres of height between neighbouring cells at most
  static constexpr float kRayAbove = 6.0f; // rays start this high above the start (decks, ramps)
  static constexpr float kSame = 0.05f;    // heights this close are one face

  struct Cell {
    bool cast = false;
    std::vector<float> faces;    // every upward face under the ray
    std::vector<float> reached;  // those reached from the start
  };

  int Index(double x, double z) const {
    const int i = static_cast<int>(std::floor((x - x0_) / kCell + 0.5));
    const int k = static_cast<int>(std::floor((z - z0_) / kCell + 0.5));
    if (i < 0 || k < 0 || i >= nx_ || k >= nz_) return -1;
    return k * nx_ + i;
  }

  const std::vector<float>& Candidates(int index) {
    Cell& c = cells_[static_cast<std::size_t>(index)];
    if (c.cast) return c.faces;
    c.cast = true;
    const double x = x0_ + (index % nx_) * kCell, z = z0_ + (index / nx_) * kCell;
    for (const qm::RaycastHit& hit : qm::Physics::RaycastAll({static_cast<float>(x), top_, static_cast<float>(z)}, {0, -1, 0},
                                                              kRayAbove * 2, qm::Physics::AllLayers, false)) {
      if (IsPlayerCollider(hit.collider) || hit.normal.y < 0.7f) continue;
      c.faces.push_back(hit.point.y);
    }
    // A level with no ground collider: the plane the car stands on.
    if (c.faces.empty()) c.faces.push_back(start_);
    return c.faces;
  }

  void Flood(int first, float height) {
    std::vector<std::pair<int, float>> todo{{first, height}};
    cells_[static_cast<std::size_t>(first)].reached.push_back(height);
    while (!todo.empty()) {
      const auto [index, h] = todo.back();
      todo.pop_back();
      const int i = index % nx_, k = index / nx_;
      const int next[4][2] = {{i + 1, k}, {i - 1, k}, {i, k + 1}, {i, k - 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= nx_ || n[1] >= nz_) continue;
        const int j = n[1] * nx_ + n[0];
        for (const float f : Candidates(j)) {
          if (std::fabs(f - h) > kStep) continue;
          std::vector<float>& got = cells_[static_cast<std::size_t>(j)].reached;
          bool known = false;
          for (float g : got) known = known || std::fabs(g - f) < kSame;
          if (known) continue;
          got.push_back(f);
          todo.push_back({j, f});
        }
      }
    }
  }

  double x0_, z0_;
  int nx_, nz_;
  float top_;
  float start_;  // the face the car stands on
  std::vector<Cell> cells_;
};

}  // namespace

std::optional<Planner::Pose2> BayPose(const CarShape& shape) {
  const BayVolumes bay = FindBay();
  if (bay.corners.empty() || !bay.front || !bay.back) return std::nullopt;
  // The car's footprint centred between the volumes its front and back ends must reach (a
  // long bay's corners also take in the trailer behind).
  const qm::Vector3 centre = (bay.front->transform()->position() + bay.back->transform()->position()) * 0.5f;
  const qm::Vector3 in = bay.front->transform()->position() - bay.back->transform()->position();
  const double heading = std::atan2(in.x, in.z) * 180.0 / kPi;
  // The footprint's centre on the bay's: the origin sits centreZ behind it.
  const qm::Vector3 origin = centre - Forward(heading) * shape.centreZ;
  return Planner::Pose2{origin.x, origin.z, heading < 0 ? heading + 360 : heading};
}

namespace {

// Appends `leg` to `plan`, one stretch where the two run on the same way (no stop at a gate).
void Append(Planner::Plan& plan, Planner::Plan&& leg) {
  for (Planner::Segment& s : leg.segments) {
    if (!plan.segments.empty() && plan.segments.back().reverse == s.reverse) {
      auto& into = plan.segments.back().points;
      into.insert(into.end(), s.points.begin() + 1, s.points.end());
    } else {
      if (!plan.segments.empty()) ++plan.reversals;
      plan.segments.push_back(std::move(s));
    }
  }
  plan.length += leg.length;
  plan.score += leg.score;
  plan.seconds += leg.seconds;
  plan.tests += leg.tests;
  if (leg.cutShort) plan.cutShort = true, plan.why = leg.why;
  plan.solved = !plan.segments.empty();
}

}  // namespace

namespace {

// The level's trailer, seen from the car: where its coupling is and how far it reaches.
struct TrailerView {
  const Trailer* trailer = nullptr;
  qm::Vector3 coupling;     // world point of the trailer's coupling volume
  double heading = 0;       // the trailer's, degrees
  float behind = 0;         // metres from the coupling back to the trailer's tail
  float halfWidth = 0;      // metres
};

std::optional<TrailerView> FindTrailer() {
  const Trailer* trailer = qm::FindObjectOfType<Trailer>();
  if (!trailer) return std::nullopt;
  TrailerView v;
  v.trailer = trailer;
  const qm::Transform* root = trailer->transform();
  v.heading = Heading(*root);
  bool found = false;
  float tail = 0;
  for (const qm::BoxCollider* box : trailer->gameObject()->GetComponentsInChildren<qm::BoxCollider>(true)) {
    const qm::Vector3 at = root->InverseTransformPoint(box->transform()->TransformPoint(box->center()));
    if (box->isTrigger()) {
      if (box->gameObject()->name() == "Connect_Trigger") v.coupling = box->transform()->TransformPoint(box->center()), found = true;
      continue;
    }
    tail = std::min(tail, at.z - box->size().z * 0.5f);
    v.halfWidth = std::max(v.halfWidth, std::fabs(at.x) + box->size().x * 0.5f);
  }
  if (!found) return std::nullopt;
  v.behind = root->InverseTransformPoint(v.coupling).z - tail;
  return v;
}

// The car's tow hitch (placed on it in a level with a trailer), car-local z; none once coupled.
std::optional<float> HitchZ(const VehicleController2017& car) {
  for (const TrailerConnection* c : car.gameObject()->GetComponentsInChildren<TrailerConnection>())
    return car.transform()->InverseTransformPoint(c->transform()->position()).z;
  return std::nullopt;
}

}  // namespace

namespace {

// The way from where the car stands, or (`towFrom`) from a pose it is assumed to stand at with
// the level's trailer coupled: planned ahead, before the car has reached the trailer.
Planner::Plan PlanWay(const VehicleController2017& car, double safetySeconds, bool straightIn,
                      std::optional<Planner::Pose2> towFrom) {
  const auto t0 = std::chrono::steady_clock::now();
  // The whole of the planning time, the survey of the ground included.
  auto timed = [t0](Planner::Plan p) {
    p.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return p;
  };
  Planner::Plan none;
  const std::optional<CarShape> carShape = MeasureCar(car);
  if (!carShape) return none.why = "the car has no body to plan with", none;
  const qm::Transform* t = car.transform();
  const Planner::Pose2 start = towFrom ? *towFrom : Planner::Pose2{t->position().x, t->position().z, Heading(*t)};
  std::optional<CarShape> shape = carShape;
  std::vector<Planner::Pose2> stops;
  std::size_t gates = 0;
  bool towing = false;
  Planner::Segment hitchRun;  // the last stretch backing onto the trailer, where there is one
  const std::optional<TrailerView> trailer = FindTrailer();
  if (trailer && !trailer->trailer->isActive && !towFrom) {
    // The trailer first: to a pose ahead of it facing its way, then straight back until the
    // hitch couples (a little past the coupling at the latest).
    const std::optional<float> hitch = HitchZ(car);
    if (!hitch) return none.why = "the car has no tow hitch for the level's trailer", none;
    const qm::Vector3 ahead = Forward(trailer->heading);
    const qm::Vector3 coupled = trailer->coupling - ahead * *hitch;
    const qm::Vector3 runUp = coupled + ahead * kHitchRunUp;
    stops.push_back({runUp.x, runUp.z, trailer->heading});
    hitchRun.reverse = true;
    const int steps = static_cast<int>(std::ceil((kHitchRunUp + kHitchPast) / 0.25f));
    for (int i = 0; i <= steps; ++i) {
      const qm::Vector3 p = runUp - ahead * ((kHitchRunUp + kHitchPast) * static_cast<float>(i) / static_cast<float>(steps));
      hitchRun.points.push_back({p.x, p.z, trailer->heading});
    }
  } else {
    if (trailer) {
      // Towing: the box reaches back over the trailer as if it ran straight behind, with room
      // at the sides for it cutting in on turns.
      towing = true;
      // Coupled, the trailer's coupling is at the car's hitch.
      const std::optional<float> hitch = towFrom ? HitchZ(car) : std::nullopt;
      if (towFrom && !hitch) return none.why = "the car has no tow hitch for the level's trailer", none;
      const float couplingZ = towFrom ? *hitch : t->InverseTransformPoint(trailer->coupling).z;
      const float front = shape->centreZ + shape->halfLength;
      const float back = std::min(shape->centreZ - shape->halfLength, couplingZ - trailer->behind);
      shape->halfLength = (front - back) * 0.5f;
      shape->centreZ = (front + back) * 0.5f;
      shape->halfWidth = std::max(shape->halfWidth, trailer->halfWidth);
    }
    const std::optional<Planner::Pose2> bay = BayPose(*carShape);
    if (!bay) return none.why = "the level has no bay", none;
    // The way: through each gate left, in order, then into the bay.
    stops = GatesLeft();
    gates = stops.size();
    stops.push_back(*bay);
  }

  Planner::Request r;
  // The autopilot's pursuit cannot hold full lock exactly: plan on a wider circle. A trailer
  // in tow wants wider still, and no backing.
  r.turningRadius = carShape->turningRadius() * (towing ? kTowRadius : kPlanRadius);
  r.forwardOnly = towing;
  const double margin = 25;
  r.minX = r.maxX = start.x;
  r.minZ = r.maxZ = start.z;
  for (const Planner::Pose2& p : stops) {
    r.minX = std::min(r.minX, p.x), r.maxX = std::max(r.maxX, p.x);
    r.minZ = std::min(r.minZ, p.z), r.maxZ = std::max(r.maxZ, p.z);
  }
  r.minX -= margin, r.maxX += margin, r.minZ -= margin, r.maxZ += margin;
  const CarShape s = *shape;
  const LevelArea* area = qm::FindObjectOfType<LevelArea>();
  const auto ground = std::make_shared<const DrivableGround>(r.minX, r.maxX, r.minZ, r.maxZ, t->position());
  // Of the car's origin above the face it stands on (the springs' height).
  const std::vector<float>& under = ground->At(t->position().x, t->position().z);
  const float lift = under.empty() ? 0.0f : t->position().y - under.front();
  // Where the wheels touch, car-local (x, z): the four contact points.
  const float track = s.halfWidth * 0.8f;
  const float wheels[4][2] = {{-track, s.rearAxleZ}, {track, s.rearAxleZ}, {-track, s.rearAxleZ + s.wheelBase}, {track, s.rearAxleZ + s.wheelBase}};

  // The car's box grown by `room` all round; then more room along the way, where the
  // autopilot's tracking swings wider than the planned curve, tapering to the plain
  // clearance at the start and at the goal (a bay may be tighter than that).
  // A start with room enough all round keeps it from the first metre (planning again on
  // the way, the car mostly stands in the open).
  auto poseTest = [&](const Planner::Pose2& from, const Planner::Pose2& to, double room, bool taperStart) {
    return [=](const Planner::Pose2& p) {
      const double fromGoal = std::hypot(p.x - to.x, p.z - to.z);
      const double near = taperStart ? std::min(std::hypot(p.x - from.x, p.z - from.z), fromGoal) : fromGoal;
      const float extra = static_cast<float>(room * std::clamp((near - kTaperStart) / kTaperLength, 0.0, 1.0));
      // Right at the start the car may stand closer than the clearance (planning again after
      // a touch, or from where a player left it): it only has to drive away from there.
      const double fromStart = std::hypot(p.x - from.x, p.z - from.z);
      const float ease = static_cast<float>(std::clamp(fromStart / kStartEase, 0.0, 1.0));
      const float clearance = kStartClearance + (kClearance - kStartClearance) * ease;
      const qm::Vector3 half{s.halfWidth + clearance + extra, s.boxHalfHeight(), s.halfLength + clearance + extra};
      const qm::Vector3 ahead = Forward(p.heading), side{ahead.z, 0, -ahead.x};
      const qm::Vector3 flat = qm::Vector3{static_cast<float>(p.x), 0, static_cast<float>(p.z)} + ahead * s.centreZ;
      if (area) {
        // The whole body on the level's ground: a corner over its edge loses or resets the level.
        for (const float u : {-1.0f, 1.0f})
          for (const float v : {-1.0f, 1.0f})
            if (!area->Contains(flat + side * (u * half.x) + ahead * (v * half.z))) return false;
      }
      const qm::Quaternion q = qm::Quaternion::Euler(0, static_cast<float>(p.heading), 0);
      // Standing on each face under the car in turn, highest first: every wheel on a face
      // reached from the start near that one, and the box over the highest wheel free.
      std::vector<float> faces = ground->At(p.x, p.z);
      if (faces.empty()) return false;
      std::sort(faces.rbegin(), faces.rend());
      for (const float face : faces) {
        float highest = -1e9f;
        bool standing = true;
        for (const auto& w : wheels) {
          const qm::Vector3 at = qm::Vector3{static_cast<float>(p.x), 0, static_cast<float>(p.z)} + side * w[0] + ahead * w[1];
          // The highest face near this one: at a ramp's foot the ramp, not the ground under it.
          float wheel = -1e9f;
          for (const float f : ground->At(at.x, at.z))
            if (std::fabs(f - face) <= kWheelSpread) wheel = std::max(wheel, f);
          if (wheel < -1e8f) standing = false;
          highest = std::max(highest, wheel);
        }
        if (!standing) continue;
        const qm::Vector3 c = flat + qm::Vector3{0, highest + lift + s.boxMiddle(), 0};
        bool clear = true;
        for (const qm::Collider* hit : qm::Physics::OverlapBox(c, half, q, qm::Physics::AllLayers, false))
          if (!IsPlayerCollider(hit)) clear = false;
        if (clear) return true;
      }
      return false;
    };
  };
  // The way from one pose to the next, roomiest first.
  // `lastBudget`: poses the tightest search may test (a way that is one choice among others
  // gets less than one that has to be found).
  auto search = [&](const Planner::Pose2& from, const Planner::Pose2& to, std::size_t leg, long long lastBudget = kLastTierTests) {
    r.start = from;
    r.goal = to;
    auto test = [&](double room, bool taperStart = true) { return poseTest(from, to, room, taperStart); };
    // The roomiest way first, each for a short while; a lane too narrow for one gets the next.
    // The last, with no extra room, has what is left of the time.
    Planner::Plan part;
    double spent = 0;
    for (std::size_t i = 0; i < std::size(kWayRooms); ++i) {
      const bool lastTier = i + 1 == std::size(kWayRooms);
      r.free = test(kWayRooms[i], !test(kWayRooms[i], false)(from));
      r.safetySeconds = safetySeconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      r.maxTests = lastTier ? lastBudget : kTierTests;
      part = Planner::Solve(r);
      spent += part.seconds;
      if (std::getenv("QM_SOLVE_TRACE"))
        std::printf("trace leg %zu of %zu, room %.2f: %s, %lld tests\n", leg + 1, stops.size(), kWayRooms[i], PlanText(part).c_str(), part.tests);
      // The start and the goal are tested with the plain clearance in every tier: blocked is
      // final; so is the safety net (a tighter tier would only be a worse way for the same reason).
      if (part.solved || part.cutShort || part.why.find("blocked") != std::string::npos) break;
    }
    part.seconds = spent;
    return part;
  };
  // The car's box at a pose with the plain clearance, nothing grown (for a stretch planned by
  // hand rather than searched).
  auto plainFree = [&](const Planner::Pose2& from, const Planner::Pose2& to) {
    r.start = from;
    r.goal = to;
    return poseTest(from, to, 0, false);
  };

  Planner::Plan plan;
  Planner::Pose2 from = start;
  if (std::getenv("QM_SOLVE_TRACE"))
    for (const Planner::Pose2& p : stops) std::printf("trace stop %.2f,%.2f h=%.1f\n", p.x, p.z, p.heading);
  for (std::size_t leg = 0; leg < stops.size(); ++leg) {
    Planner::Pose2 to = stops[leg];
    if (leg < gates) {
      // Through a gate the way the car is already going.
      const qm::Vector3 ahead = Forward(to.heading);
      if (ahead.x * (to.x - from.x) + ahead.z * (to.z - from.z) < 0) to.heading = std::fmod(to.heading + 180.0, 360.0);
    }
    Planner::Plan part;
    if (straightIn && leg + 1 == stops.size() && hitchRun.points.empty()) {
      // Into the bay straight for a car length or more, driving in or backing in, whichever
      // makes the better way: curving in at a garage's door, the pursuit can cut the corner
      // into the jamb. Where neither straight is free (a parallel slot), the way curves in.
      const float length = 2 * carShape->halfLength;
      const qm::Vector3 in = Forward(to.heading);
      for (const bool backing : {false, true}) {
        if (backing && towing) continue;
        // The longest straight that is free: the longer, the squarer the car comes in.
        float run = 0;
        Planner::Pose2 preGoal;
        Planner::Segment straight;
        for (const float tryRun : {length + kStraightExtra, length + 2.0f, length * 0.5f + 1.0f}) {
          const qm::Vector3 pre = qm::Vector3{static_cast<float>(to.x), 0, static_cast<float>(to.z)} + in * (backing ? tryRun : -tryRun);
          preGoal = {pre.x, pre.z, to.heading};
          straight = {};
          straight.reverse = backing;
          const auto free = plainFree(preGoal, to);
          bool clear = true;
          const int steps = static_cast<int>(std::ceil(tryRun / 0.25f));
          for (int i = 0; i <= steps && clear; ++i) {
            const double k = static_cast<double>(i) / steps;
            const Planner::Pose2 q{preGoal.x + (to.x - preGoal.x) * k, preGoal.z + (to.z - preGoal.z) * k, to.heading};
            clear = free(q);
            straight.points.push_back(q);
          }
          if (clear) {
            run = tryRun;
            break;
          }
        }
        if (run == 0) continue;
        Planner::Plan way = search(from, preGoal, leg, kTierTests);
        if (!way.solved) continue;
        Planner::Plan withStraight;
        Append(withStraight, std::move(way));
        const int before = withStraight.reversals;
        Planner::Plan last;
        last.segments.push_back(std::move(straight));
        last.length = last.score = run;
        Append(withStraight, std::move(last));
        withStraight.score += r.reversalCost * (withStraight.reversals - before);
        if (!part.solved || withStraight.score < part.score) part = std::move(withStraight);
      }
    }
    if (!part.solved) part = search(from, to, leg);
    if (!part.solved) {
      if (leg < gates) {
        std::string why = part.why;
        if (const auto at = why.find("the bay"); at != std::string::npos) why.replace(at, 7, "gate " + std::to_string(leg + 1));
        part.why = why;
      }
      return timed(std::move(part));
    }
    Append(plan, std::move(part));
    from = to;
  }
  if (!hitchRun.points.empty()) {
    plan.segments.push_back(std::move(hitchRun));
    ++plan.reversals;
    plan.length += kHitchRunUp + kHitchPast;
  }
  return timed(std::move(plan));
}

}  // namespace

Planner::Plan PlanToBay(const VehicleController2017& car, double safetySeconds, bool straightIn) {
  return PlanWay(car, safetySeconds, straightIn, std::nullopt);
}

Planner::Plan PlanWholeJob(const VehicleController2017& car, double safetySeconds) {
  Planner::Plan plan = PlanToBay(car, safetySeconds);
  const std::optional<TrailerView> trailer = FindTrailer();
  const std::optional<float> hitch = HitchZ(car);
  if (!plan.solved || !trailer || trailer->trailer->isActive || !hitch) return plan;
  // The way onto the trailer ends backing a little past the coupling (the autopilot stops where
  // it couples); the whole job stops there instead and tows on from the coupled pose.
  const qm::Vector3 ahead = Forward(trailer->heading);
  const qm::Vector3 coupled = trailer->coupling - ahead * *hitch;
  const Planner::Pose2 at{coupled.x, coupled.z, trailer->heading};
  std::vector<Planner::Pose2>& back = plan.segments.back().points;
  while (back.size() > 1 && (back.back().x - at.x) * ahead.x + (back.back().z - at.z) * ahead.z < 0) back.pop_back();
  back.push_back(at);
  Planner::Plan tow = PlanWay(car, safetySeconds - plan.seconds, false, at);
  if (!tow.solved) {
    // The way to the trailer still helps; the log says why the rest is missing.
    qm::Log::Info("plan: no way on from the trailer (" + tow.why + ")");
    return plan;
  }
  Append(plan, std::move(tow));
  return plan;
}

void LoadRoute(AutopilotRoute& route, const Planner::Plan& plan) {
  route.segments.clear();
  const Trailer* trailer = qm::FindObjectOfType<Trailer>();
  const bool towing = trailer && trailer->isActive;
  // A planned way's stops are poses the next stretch starts from, not places near a mark: the
  // car stops close on them (metres).
  route.stopTolerance = 0.15f;
  route.parkTolerance = 0.1f;
  for (const Planner::Segment& seg : plan.segments) {
    if (seg.points.size() < 2) continue;
    AutopilotSegment s;
    s.reverse = seg.reverse;
    // Backing slower: a long car swings its nose wide when its pursuit corrects at speed.
    s.speed = seg.reverse ? 1.3f : 2.6f;
    if (towing) s.speed = 1.8f;
    for (const Planner::Pose2& p : seg.points)
      s.points.push_back(route.transform()->InverseTransformPoint({static_cast<float>(p.x), 0, static_cast<float>(p.z)}));
    route.segments.push_back(std::move(s));
  }
  // A way to a trailer not yet coupled ends backing onto it: it stops where the hitch couples.
  if (trailer && !trailer->isActive && !route.segments.empty() && route.segments.back().reverse)
    route.segments.back().untilCoupled = true;
}

std::string PlanText(const Planner::Plan& plan) {
  char line[320];
  if (!plan.solved) {
    std::snprintf(line, sizeof line, "plan: none (%s), searched %.2f s", plan.why.c_str(), plan.seconds);
  } else {
    std::snprintf(line, sizeof line, "plan: %.1f m, %d reversal%s, planned in %.3f s%s%s", plan.length, plan.reversals,
                  plan.reversals == 1 ? "" : "s", plan.seconds, plan.cutShort ? "; " : "", plan.cutShort ? plan.why.c_str() : "");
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
  void Restart(std::optional<StartOffset> start, int car) override {
    start_ = start;
    if (car >= 0) car_ = car;
    checked_ = planned_ = done_ = false;
    frames_ = settle_ = replans_ = lastSegment_ = touches_ = stuckChecks_ = 0;
    straightIn_ = false;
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
      // A planned way bends up to its planned circle, tighter than the authored routes' bends:
      // the driver looks less far ahead on it, so it cuts less inside.
      if (Autopilot* d = qm::FindObjectOfType<Autopilot>()) d->lookAheadMin = kPlannedLookAhead;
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
      else if (frames_ % kStrayCheckFrames == 0 && Stuck(*car)) why = "stuck";
      lastSegment_ = segment;
      touches_ = pm->CollisionCount;
      if (why) {
        ++replans_;
        stuckChecks_ = 0;
        // Once the car has stuck at the way in, every later way goes in straight.
        if (std::string(why) == "stuck") straightIn_ = true;
        const Planner::Plan again = PlanToBay(*car, kPlanSeconds, straightIn_);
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
  // The safety net of a plan (the pose budgets end a search, an unreachable bay's within 10 s on
  // a quiet machine); reached only on a machine far too busy to prove anything.
  static constexpr double kPlanSeconds = 60;
  static constexpr int kMaxFrames = 12000;
  static constexpr int kStrayCheckFrames = 25;
  static constexpr int kMaxReplans = 12;
  static constexpr float kPlannedLookAhead = 1.8f;  // metres, at a standstill
  static constexpr float kStuckMetres = 0.1f;
  static constexpr int kStuckChecks = 3;  // of kStrayCheckFrames each: 1.5 s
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

  // Barely moved over the last checks while driving: pressed against something that counts
  // no touch (a wall of a garage, a kerb the wheels cannot climb).
  bool Stuck(const VehicleController2017& car) {
    const qm::Vector3 p = car.transform()->position();
    const bool still = (p - stuckAt_).magnitude() < kStuckMetres;
    if (!still) stuckAt_ = p, stuckChecks_ = 0;
    return still && ++stuckChecks_ >= kStuckChecks;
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
  bool printRoute_ = false;
  Planner::Plan plan_;
  qm::Ref<AutopilotRoute> route_;
  int replans_ = 0;
  int lastSegment_ = 0;  // the autopilot's segment when last looked at
  int touches_ = 0;      // the referee's count when last looked at
  qm::Vector3 stuckAt_;  // where the car stood when it last moved on
  int stuckChecks_ = 0;
  bool straightIn_ = false;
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
