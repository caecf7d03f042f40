#include "city/traffic_car.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "city/traffic_lights.h"
#include "city/traffic_system.h"
#include "platform/core/gameobject.h"
#include "platform/core/random.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "vehicle/driving_input.h"
#include "vehicle/vehicle_controller.h"

namespace Gridwell {

using qm::Mathf::Clamp;
using qm::Quaternion;
using qm::Vector3;

namespace {
Vector3 Flat(Vector3 v) { return Vector3{v.x, 0.0f, v.z}; }
Vector3 FlatDir(Vector3 v) { return Flat(v).normalized(); }
// Ids of the traffic cars of one World, from 1 in every World.
struct TrafficCarIds {
  std::uint32_t next = 1;
};

// Road users are this far apart side to side, centre to centre, before they count as in the
// way: two half widths and a little air.
constexpr float kLaneClearance = 2.0f;
constexpr float kOtherHalfLength = 2.2f;  // a car's origin to its bumper, roughly
constexpr float kLookRange = 45.0f;       // m of path checked for road users and stops
constexpr float kWheelbase = 2.5f;
constexpr float kStopMargin = 1.5f;       // m left between the bumper and a stop volume
constexpr float kLongWait = 6.0f;         // s before a crossing after which others let a car go
}  // namespace

// ---- Path ------------------------------------------------------------------------------------
void TrafficCar::AppendPoint(Vector3 p, float vmax) {
  if (path_.empty()) {
    path_.push_back({p, 0.0f, vmax});
    return;
  }
  const float d = Vector3::Distance(path_.back().p, p);
  if (d < 0.05f) {
    path_.back().vmax = std::min(path_.back().vmax, vmax);
    return;
  }
  path_.push_back({p, path_.back().s + d, vmax});
}

void TrafficCar::EnterLane(LaneRef lane, int fromNode) {
  lane_ = lane;
  laneNode_ = fromNode;
  sideAtual = lane.side;
  atualWayScript = lane.way;
  atualWay = lane.way->transform();
  currentNode = fromNode + 1;
  // The lane's node `fromNode` is the last path point: its stop volumes follow from there.
  const float base = path_.back().s - lane.way->NodeDistance(lane.side, fromNode);
  for (const LaneStop& st : lane.way->Stops(lane.side)) {
    const float s = base + st.along;
    if (s < s_ + halfLength - 0.5f) continue;  // behind the front bumper already
    PathStop ps;
    ps.s = s;
    ps.volume = st.volume;
    if (qm::GameObject* vol = st.volume.get())
      if (qm::Transform* parent = vol->transform()->parent()) {
        // The post is the volume's parent (or above it).
        ps.light = parent->gameObject()->GetComponentInParent<TrafficLight>();
      }
    stops_.push_back(ps);
  }
}

void TrafficCar::InitPath() {
  path_.clear();
  stops_.clear();
  crossings_.clear();
  cursor_ = 1;
  s_ = 0;
  deadEnd_ = false;
  const Vector3 pos = transform()->position();
  GridwellWaypointsContainer* way = atualWayScript.get();
  AppendPoint(pos, cruiseSpeed);
  if (!way || way->count() < 2) {
    // No lane: a short straight path ahead, so the car stands still without steering about.
    AppendPoint(pos + FlatDir(transform()->forward()) * 2.0f, 0.0f);
    deadEnd_ = true;
    return;
  }
  const int side = sideAtual & 1;
  const int node = std::clamp(currentNode, 1, way->count() - 1);
  // Stops of this lane are measured from node - 1, which lies behind the car.
  path_.back().p = pos;
  const float alongPos = way->NodeDistance(side, node) - Vector3::Distance(pos, way->Node(side, node));
  lane_ = {way, side};
  laneNode_ = node - 1;
  sideAtual = side;
  atualWay = way->transform();
  const float base = -alongPos;
  for (const LaneStop& st : way->Stops(side)) {
    const float s = base + st.along;
    if (s < halfLength - 0.5f) continue;
    PathStop ps;
    ps.s = s;
    ps.volume = st.volume;
    if (qm::GameObject* vol = st.volume.get())
      if (qm::Transform* parent = vol->transform()->parent())
        ps.light = parent->gameObject()->GetComponentInParent<TrafficLight>();
    stops_.push_back(ps);
  }
  ExtendPath(60.0f);
}

void TrafficCar::ExtendPath(float untilS) {
  for (int guard = 0; guard < 64 && !deadEnd_ && path_.back().s < untilS; ++guard) {
    GridwellWaypointsContainer* way = lane_.way;
    // Lanes are never destroyed while cars use them, but a rebuilt city could do so.
    if (!way || !atualWayScript.get()) {
      deadEnd_ = true;
      break;
    }
    const int n = way->count();
    if (laneNode_ < n - 1) {
      ++laneNode_;
      AppendPoint(way->Node(lane_.side, laneNode_), cruiseSpeed);
      currentNode = laneNode_;
      continue;
    }
    // The end of the lane: pick a way on.
    const auto& next = way->Next(lane_.side);
    if (next.empty()) {
      // A dead end: the car stops short of it and leaves once the player cannot see it.
      deadEnd_ = true;
      break;
    }
    std::size_t pick = static_cast<std::size_t>(qm::Random::Range(0, static_cast<int>(next.size())));
    if (headForGoal && next.size() > 1 && qm::Random::value() > 0.15f) {
      float best = 1e30f;
      for (std::size_t k = 0; k < next.size(); ++k) {
        const LaneRef& l = next[k];
        const float d = (Flat(l.way->Node(l.side, l.way->count() - 1)) - Flat(goal)).sqrMagnitude();
        if (d < best) best = d, pick = k;
      }
    }
    const LaneRef to = next[pick];
    const Vector3 a = path_.back().p;
    const Vector3 ad = FlatDir(way->NodeDirection(lane_.side, n - 2));
    const Vector3 b = to.way->Node(to.side, 0);
    const Vector3 bd = FlatDir(to.way->NodeDirection(to.side, 0));
    const float d = Vector3::Distance(a, b);
    if (d > 0.5f) {
      // A cubic curve leaving along the lane and arriving along the way out; handles of about
      // 0.4 of the chord make a near-circular quarter turn.
      const float turn = Vector3::Angle(ad, bd);
      const float h = d * (turn > 30.0f ? 0.4f : 0.33f);
      const Vector3 c1 = a + ad * h, c2 = b - bd * h;
      const float v = turn > 30.0f ? turnSpeed : cruiseSpeed;
      const int samples = std::clamp(static_cast<int>(d / 2.5f), 3, 12);
      Crossing cr;
      cr.turn = turn > 30.0f;
      cr.s0 = path_.back().s;
      cr.pts[cr.n++] = a;
      for (int i = 1; i <= samples; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(samples), u = 1.0f - t;
        const Vector3 q = a * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + b * (t * t * t);
        AppendPoint(q, v);
        cr.pts[cr.n++] = q;
      }
      cr.s1 = path_.back().s;
      crossings_.push_back(cr);
    } else if (Vector3::Dot(Flat(b - a), ad) > 0.0f) {
      AppendPoint(b, cruiseSpeed);
    }
    // (A start a little behind the lane end, where a piece's lane is turned with its first
    // bend, is left out: the path never runs backwards.)
    EnterLane(to, 0);
  }
}

void TrafficCar::TrimPath() {
  if (cursor_ > 12) {
    const std::size_t drop = cursor_ - 2;
    path_.erase(path_.begin(), path_.begin() + static_cast<std::ptrdiff_t>(drop));
    cursor_ -= drop;
  }
  stops_.erase(std::remove_if(stops_.begin(), stops_.end(), [&](const PathStop& st) { return st.s < s_ - 15.0f; }),
               stops_.end());
  for (Crossing& c : crossings_) {
    if (!c.counted && s_ > c.s0) {
      c.counted = true;
      ++junctionsPassed_;
      if (c.turn) ++turnsTaken_;
    }
  }
  crossings_.erase(std::remove_if(crossings_.begin(), crossings_.end(),
                                  [&](const Crossing& c) { return c.s1 + halfLength + 1.0f < s_; }),
                   crossings_.end());
}

void TrafficCar::Advance(Vector3 pos) {
  while (cursor_ < path_.size()) {
    const PathPoint& a = path_[cursor_ - 1];
    const PathPoint& b = path_[cursor_];
    const Vector3 seg = Flat(b.p - a.p);
    const float len2 = std::max(seg.sqrMagnitude(), 1e-6f);
    const float t = Vector3::Dot(Flat(pos - a.p), seg) / len2;
    // Past the segment's end, or on a stub too short to measure progress on: the next one.
    if ((t > 1.0f || len2 < 0.25f) && cursor_ + 1 < path_.size()) {
      ++cursor_;
      continue;
    }
    s_ = a.s + Clamp(t, 0.0f, 1.0f) * (b.s - a.s);
    return;
  }
}

Vector3 TrafficCar::PointAt(float s) const {
  if (path_.size() < 2) return path_.empty() ? transform()->position() : path_.back().p;
  std::size_t i = std::max<std::size_t>(cursor_, 1);
  while (i > 1 && path_[i - 1].s > s) --i;
  while (i + 1 < path_.size() && path_[i].s < s) ++i;
  const PathPoint& a = path_[i - 1];
  const PathPoint& b = path_[i];
  const float len = std::max(b.s - a.s, 1e-4f);
  return Vector3::LerpUnclamped(a.p, b.p, (s - a.s) / len);
}

float TrafficCar::AlongPath(Vector3 p, float lateral, float range) const {
  float best = lateral * lateral, along = -1.0f;
  const Vector3 fp = Flat(p);
  for (std::size_t i = std::max<std::size_t>(cursor_, 1); i < path_.size(); ++i) {
    const PathPoint& a = path_[i - 1];
    if (a.s > s_ + range) break;
    const PathPoint& b = path_[i];
    const Vector3 seg = Flat(b.p - a.p);
    const float len2 = std::max(seg.sqrMagnitude(), 1e-6f);
    const float t = Clamp(Vector3::Dot(fp - Flat(a.p), seg) / len2, 0.0f, 1.0f);
    const float d2 = (fp - (Flat(a.p) + seg * t)).sqrMagnitude();
    if (d2 < best) {
      best = d2;
      along = a.s + t * (b.s - a.s) - s_;
    }
  }
  return along > 0.0f ? along : -1.0f;
}

TrafficCar::FlatBox TrafficCar::PathBox(float range) const {
  const std::size_t first = std::max<std::size_t>(cursor_, 1);
  if (first >= path_.size()) return {0.0f, -1.0f, 0.0f, -1.0f};  // no segment: near nothing
  FlatBox box{path_[first - 1].p.x, path_[first - 1].p.x, path_[first - 1].p.z, path_[first - 1].p.z};
  for (std::size_t i = first; i < path_.size() && path_[i - 1].s <= s_ + range; ++i) {
    const Vector3 q = path_[i].p;
    box.minX = std::min(box.minX, q.x), box.maxX = std::max(box.maxX, q.x);
    box.minZ = std::min(box.minZ, q.z), box.maxZ = std::max(box.maxZ, q.z);
  }
  return box;
}

bool TrafficCar::Conflicts(const Crossing& a, const Crossing& b) {
  // From the same lane end: one follows the other, which the gap keeping handles.
  if ((Flat(a.pts[0]) - Flat(b.pts[0])).sqrMagnitude() < 1.0f) return false;
  constexpr float kClear = 2.6f;  // m between the two paths' centre lines
  for (int i = 0; i < a.n; ++i) {
    const Vector3 p = Flat(a.pts[i]);
    for (int j = 1; j < b.n; ++j) {
      const Vector3 q0 = Flat(b.pts[j - 1]), seg = Flat(b.pts[j]) - q0;
      const float t = Clamp(Vector3::Dot(p - q0, seg) / std::max(seg.sqrMagnitude(), 1e-6f), 0.0f, 1.0f);
      if ((p - (q0 + seg * t)).sqrMagnitude() < kClear * kClear) return true;
    }
  }
  return false;
}

bool TrafficCar::crossing() const {
  for (const Crossing& c : crossings_)
    if (c.entered) return true;
  return false;
}

// ---- Driving rules ---------------------------------------------------------------------------
float TrafficCar::PlanSpeed() {
  float target = deadEnd_ && path_.back().s - s_ < 8.0f ? 0.0f : cruiseSpeed;
  // A ring of cars each waiting for the next (a knot in a junction): the oldest car of the ring
  // drives past the one it waits for.
  if (heldByCar() && heldBy_) {
    std::uint32_t oldest = id_;
    bool ring = false;
    const TrafficCar* c = heldBy_.get();
    for (int k = 0; k < 16 && c; ++k) {
      if (c == this) {
        ring = true;
        break;
      }
      oldest = std::min(oldest, c->id_);
      c = c->heldByCar() ? c->heldBy_.get() : nullptr;
    }
    if (ring && oldest == id_) {
      passThrough_ = heldBy_;
      passUntil_ = qm::Time::time() + 2.0f;
    }
  }
  hold_ = Hold::None;
  heldBy_ = nullptr;
  limitS_ = 1e30f;
  // Speed limits of the path ahead (junction turns, the end of a dead end), reached braking
  // comfortably.
  // The square root is monotonic, so the least of the limits is the root of the least
  // square (a negative square would give no limit).
  float leastSquare = std::numeric_limits<float>::infinity();
  for (std::size_t i = cursor_; i < path_.size(); ++i) {
    const float d = path_[i].s - s_;
    if (d > 60.0f) break;
    const float square = path_[i].vmax * path_[i].vmax + 2.0f * comfortDecel * std::max(0.0f, d - 2.0f);
    if (square >= 0.0f) leastSquare = std::min(leastSquare, square);
  }
  target = std::min(target, std::sqrt(leastSquare));
  if (deadEnd_) {
    const float d = path_.back().s - s_ - halfLength - 1.0f;
    target = std::min(target, d <= 0.0f ? 0.0f : std::sqrt(2.0f * comfortDecel * d));
  }
  const float v = std::max(0.0f, speed_);
  const float front = s_ + halfLength;
  // Stop volumes of lights that are not green.
  for (PathStop& st : stops_) {
    if (st.s < front - 0.5f) continue;  // the front is in or past it: it was entered on green
    qm::GameObject* vol = st.volume.get();
    if (!vol || !vol->activeSelf()) {
      st.committed = false;
      continue;
    }
    if (st.committed) continue;
    // What the car covers before its next look (a long frame) counts as already driven.
    const float d = st.s - front - kStopMargin - v * qm::Time::deltaTime();
    const TrafficLight* light = st.light.get();
    const bool yellow = light && light->status() == "2";
    // Too close to stop when it turned yellow: go on (it is still yellow, never red, when the
    // car gets there at this speed).
    if (yellow && v > 2.0f && (d <= 0.0f || v * v / (2.0f * d) > maxDecel)) {
      st.committed = true;
      ranYellow_ = true;
      continue;
    }
    const float allowed = d <= 0.0f ? 0.0f : std::sqrt(2.0f * comfortDecel * d);
    if (allowed < target) {
      target = allowed;
      hold_ = Hold::StopVolume;
    }
    limitS_ = std::min(limitS_, st.s - 0.3f);
    break;  // the first red stop ahead decides
  }
  // The next junction crossing: reserve it when it is time to decide (just beyond braking
  // distance), unless it meets a crossing another car has reserved, or one that another car has
  // waited for a long time, longer than this one (so a busy crossing cannot starve a car waiting
  // to cross it; the longest wait of a knot always goes first); then wait before it.
  TrafficSystem* ts = tSystem.get();
  bool pending = false;
  const float now = qm::Time::time();
  for (Crossing& c : crossings_) {
    if (c.entered || c.s1 + halfLength < s_) continue;
    const float entry = c.s0 - front;
    if (entry > v * v / (2.0f * comfortDecel) + 6.0f) break;  // not yet
    TrafficCar* blocker = nullptr;
    if (ts) {
      ts->Near(c.pts[c.n / 2], 35.0f, near_);
      for (const TrafficAgent* a : near_) {
        TrafficCar* o = a->car;
        if (!o || o == this) continue;
        for (const Crossing& oc : o->crossings_)
          if (oc.entered && oc.s1 + o->halfLength > o->s_ && Conflicts(c, oc)) blocker = o;
        if (!blocker && o->pending_ && o->waitingSince_ >= 0.0f && now - o->waitingSince_ > kLongWait &&
            (waitingSince_ < 0.0f || o->waitingSince_ < waitingSince_ ||
             (o->waitingSince_ == waitingSince_ && o->id_ < id_)) &&
            Conflicts(c, o->pendingCrossing_))
          blocker = o;
        if (blocker) break;
      }
    }
    if (!blocker) {
      c.entered = true;
    } else {
      // Waiting its turn counts only for the first car before the crossing, with no red light
      // holding it (a car waiting for green must not stop the traffic that has it).
      if (hold_ != Hold::StopVolume && entry < 8.0f) {
        pending = true;
        pendingCrossing_ = c;
        if (waitingSince_ < 0.0f) waitingSince_ = now;
      }
      const float allowed = entry <= 1.0f ? 0.0f : std::sqrt(2.0f * comfortDecel * (entry - 1.0f));
      limitS_ = std::min(limitS_, c.s0 - 0.5f);
      if (allowed < target) {
        target = allowed;
        hold_ = Hold::Crossing;
        heldBy_ = blocker;
      }
    }
    break;
  }
  // Road users in the way.
  if (ts) {
    const Vector3 pos = position();
    // Most neighbours are nowhere near the path ahead: only those near its box are listed.
    // The margin over the clearance covers the rounding of the nearest-point arithmetic.
    const FlatBox ahead = PathBox(kLookRange);
    constexpr float kMargin = kLaneClearance + 0.01f;
    const TrafficSystem::FlatRect around{ahead.minX - kMargin, ahead.maxX + kMargin, ahead.minZ - kMargin,
                                         ahead.maxZ + kMargin};
    ts->Near(pos, kLookRange, near_, &around);
    for (const TrafficAgent* a : near_) {
      if (a->car == this) continue;
      if (a->car && a->car == passThrough_.get() && qm::Time::time() < passUntil_) continue;
      const float along = AlongPath(a->position, kLaneClearance, kLookRange);
      if (along < 0.0f) continue;
      const Vector3 tangent = FlatDir(PointAt(s_ + along + 1.0f) - PointAt(s_ + along - 1.0f));
      const float dot = Vector3::Dot(a->forward, tangent);
      // Crossing paths with each in the other's way: the older car goes first.
      if (dot < 0.5f && a->car && a->car->id() > id_ && a->car->AlongPath(pos, kLaneClearance, kLookRange) >= 0.0f)
        continue;
      const float gap = along - halfLength - kOtherHalfLength;
      limitS_ = std::min(limitS_, s_ + halfLength + std::max(0.0f, gap - 0.5f));
      const float vOther = dot > 0.0f ? std::max(0.0f, a->speed * dot) : 0.0f;
      const float room = gap - minGap;
      const float allowed = room <= 0.0f ? 0.0f : std::sqrt(vOther * vOther + 2.0f * comfortDecel * room);
      if (allowed < target) {
        target = allowed;
        hold_ = Hold::RoadUser;
        heldBy_ = a->car;
      }
    }
  }
  // Behind another car it is not the one waiting at the crossing.
  if (hold_ == Hold::RoadUser) pending = false;
  pending_ = pending;
  if (!pending) waitingSince_ = -1.0f;
  return target;
}

void TrafficCar::DrivePhysics(float target) {
  if (!controller_ || !body_) return;
  const qm::Transform* t = transform();
  const Vector3 fwd = FlatDir(t->forward());
  const float v = Vector3::Dot(body_->velocity(), fwd);
  speed_ = v;
  const float look = Clamp(4.0f + 0.5f * std::fabs(v), 5.0f, 12.0f);
  const Vector3 local = t->InverseTransformPoint(PointAt(s_ + look));
  const float d2 = std::max(local.x * local.x + local.z * local.z, 1.0f);
  const float steerDeg = std::atan(2.0f * kWheelbase * local.x / d2) * qm::Mathf::Rad2Deg;
  const float steer = Clamp(steerDeg / std::max(1.0f, controller_->maxSteer), -1.0f, 1.0f);
  float throttle = 0.0f;
  bool hand = false;
  const float err = target - v;
  if (target < 0.5f && v < 1.0f) hand = true;  // hold still (negative throttle would reverse)
  else if (err > 0.0f) throttle = Clamp(err * 0.6f + 0.1f, 0.0f, 1.0f);
  else if (err < -0.4f) throttle = Clamp(err * 0.4f, -1.0f, -0.1f);
  if (Quillmoor::InputSystem* in = driveInput.get()) {
    in->motorInput = throttle;
    in->steerInput = steer;
    in->handBrake = hand;
  } else {
    controller_->Move(throttle, steer, hand);
  }
}

void TrafficCar::DriveCheap(float target, float dt) {
  speed_ = std::max(0.0f, speed_ + Clamp(target - speed_, -maxDecel * dt, accel * dt));
  // However long the frame, the front never runs into a red stop volume or the car ahead.
  const float room = std::max(0.0f, limitS_ - (s_ + halfLength));
  if (speed_ * dt > room) speed_ = room / dt;
  s_ += speed_ * dt;
  while (cursor_ + 1 < path_.size() && path_[cursor_].s < s_) ++cursor_;
  const float back = std::max(path_.front().s, s_ - 1.5f);
  const Vector3 pos = PointAt(s_);
  Vector3 dir = PointAt(s_ + 1.5f) - PointAt(back);
  if (dir.sqrMagnitude() < 1e-4f) dir = transform()->forward();
  const Quaternion rot = Quaternion::LookRotation(dir.normalized());
  // The body is kinematic: it goes where it is told in the next step (and shows there now).
  transform()->SetPositionAndRotation(pos, rot);
  if (body_) {
    body_->MovePosition(pos);
    body_->MoveRotation(rot);
  }
}

// ---- The model switch ------------------------------------------------------------------------
void TrafficCar::SetPhysics(bool on) {
  if (on == physics_) return;
  physics_ = on;
  if (body_) {
    if (on) {
      body_->SetKinematic(false);
      body_->SetVelocity(FlatDir(transform()->forward()) * speed_);
    } else {
      speed_ = std::max(0.0f, Vector3::Dot(body_->velocity(), FlatDir(transform()->forward())));
      body_->SetKinematic(true);
    }
  }
  for (qm::WheelCollider* w : wheels_) w->SetEnabled(on);
  if (controller_) controller_->SetEnabled(on);
}

void TrafficCar::UpdateModel() {
  const qm::Transform* p = player.get();
  if (alwaysPhysics || !p || !body_) {
    SetPhysics(true);
    return;
  }
  const float d2 = (position() - p->position()).sqrMagnitude();
  if (physics_ && d2 > cheapRadius * cheapRadius) SetPhysics(false);
  else if (!physics_ && d2 < physicsRadius * physicsRadius) SetPhysics(true);
}

// A car placed by hand (not by the traffic system) starts on the nearest lane that runs its way.
void TrafficCar::SnapToNearestLane() {
  const Vector3 pos = transform()->position();
  const Vector3 fwd = forwardFlat();
  float best = 15.0f * 15.0f;
  for (GridwellWaypointsContainer* way : qm::World::Current().FindObjectsOfType<GridwellWaypointsContainer>()) {
    for (int side = 0; side < 2; ++side) {
      if (!way->SideUsed(side)) continue;
      for (int i = 1; i < way->count(); ++i) {
        const Vector3 a = way->Node(side, i - 1), b = way->Node(side, i);
        const Vector3 seg = Flat(b - a);
        if (Vector3::Dot(seg.normalized(), fwd) < 0.7f) continue;
        const float t = Clamp(Vector3::Dot(Flat(pos - a), seg) / std::max(seg.sqrMagnitude(), 1e-6f), 0.0f, 1.0f);
        const float d2 = (Flat(pos) - Flat(a + (b - a) * t)).sqrMagnitude();
        if (d2 < best) {
          best = d2;
          atualWayScript = way;
          sideAtual = side;
          currentNode = i;
        }
      }
    }
  }
}

// ---- Lifecycle -------------------------------------------------------------------------------
void TrafficCar::Start() {
  id_ = qm::World::Current().Local<TrafficCarIds>().next++;
  controller_ = GetComponent<Quillmoor::VehicleController2017>();
  body_ = GetComponent<qm::Rigidbody>();
  wheels_ = GetComponentsInChildren<qm::WheelCollider>(true);
  if (!tSystem) tSystem = qm::World::Current().FindObjectOfType<TrafficSystem>();
  TrafficSystem* ts = tSystem.get();
  if (ts) {
    ts->Register(this);
    if (!player) player = ts->player;
  }
  SetNightLamps(ts && ts->IsNight());
  // The self-driving player (a traffic car tagged "Player") stays a physics car.
  if (gameObject()->CompareTag("Player")) alwaysPhysics = true;
  if (!atualWayScript) SnapToNearestLane();
  InitPath();
  ready_ = true;
  UpdateModel();
}

void TrafficCar::Update() {
  if (!ready_ || path_.size() < 2) return;
  const float dt = qm::Time::deltaTime();
  if (dt <= 0.0f) return;
  UpdateModel();
  if (physics_) Advance(position());
  if (deadEnd_ && !gameObject()->CompareTag("Player") && std::fabs(speed_) < 0.3f && path_.back().s - s_ < halfLength + 4.0f) {
    const qm::Transform* p = player.get();
    if (!p || !TrafficSystem::PlayerCanSee(p->position(), position())) {
      qm::Destroy(gameObject());
      return;
    }
  }
  ExtendPath(s_ + 70.0f);
  TrimPath();
  targetSpeed_ = PlanSpeed();
  if (physics_) DrivePhysics(targetSpeed_);
  else DriveCheap(targetSpeed_, dt);
}

void TrafficCar::OnDisable() {
  if (Quillmoor::InputSystem* in = driveInput.get()) {
    // Hand the controls back released.
    in->motorInput = 0.0f;
    in->steerInput = 0.0f;
    in->handBrake = false;
  } else if (controller_ && physics_) {
    controller_->Move(0.0f, 0.0f, true);
  }
}

void TrafficCar::OnDestroy() {
  if (TrafficSystem* ts = tSystem.get()) ts->Unregister(this);
}

void TrafficCar::ActivateSelfDestructWhenAwayFromThePlayer() {
  InvokeRepeating(
      "SelfDestruct",
      [this] {
        const qm::Transform* p = player.get();
        if (p && (position() - p->position()).sqrMagnitude() > distanceToSelfDestroy * distanceToSelfDestroy)
          qm::Destroy(gameObject());
      },
      1.0f, 1.0f);
}

Vector3 TrafficCar::position() const { return transform()->position(); }
Vector3 TrafficCar::forwardFlat() const { return FlatDir(transform()->forward()); }

void TrafficCar::SetNightLamps(bool on) {
  for (qm::MeshRenderer* r : GetComponentsInChildren<qm::MeshRenderer>(true))
    if (r->gameObject()->name() == "_LightV") r->SetEnabled(on);
}

QM_REGISTER_COMPONENT(TrafficCar);

}  // namespace Gridwell
