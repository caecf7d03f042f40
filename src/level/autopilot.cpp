#include "level/autopilot.h"

#include "vehicle/replay_session.h"

#include <cmath>

#include <string>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"
#include "game/game_state.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "vehicle/driving_input.h"
#include "vehicle/trailer.h"
#include "vehicle/vehicle_controller.h"

namespace Quillmoor::Game {

namespace {

qm::Vector3 Flat(qm::Vector3 v) { return {v.x, 0.0f, v.z}; }

bool TrailerCoupled() {
  const Trailer* t = qm::FindObjectOfType<Trailer>();
  return t && t->isActive;
}

// Throttle this small counts as no pedal in the car (engine braking): drive above it.
constexpr float kMinDrive = 0.1f;
// Below this speed (m/s) a stopping car counts as standing.
constexpr float kStanding = 0.08f;
}  // namespace

bool Autopilot::Enabled() { return Core::AutopilotSwitch::On(); }
void Autopilot::SetEnabled(bool on) { Core::AutopilotSwitch::Set(on); }

qm::Vector3 AutopilotRoute::WorldPoint(const AutopilotSegment& s, std::size_t i) const {
  return transform()->TransformPoint(s.points.at(i));
}

float Autopilot::Polyline::Project(qm::Vector3 p, float from) const {
  float best = from, bestDist = qm::Mathf::Infinity;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    if (along[i + 1] < from - 1.0f) continue;  // well behind the progress so far
    const qm::Vector3 a = points[i], ab = points[i + 1] - a;
    const float len2 = qm::Vector3::Dot(ab, ab);
    float t = len2 > 0 ? qm::Vector3::Dot(p - a, ab) / len2 : 0.0f;
    // The last leg extends past its end, so an overshoot reads as negative distance left.
    t = i + 2 == points.size() ? qm::Mathf::Max(t, 0.0f) : qm::Mathf::Clamp01(t);
    const float d = (a + ab * t - p).sqrMagnitude();
    if (d < bestDist - 1e-6f) {
      bestDist = d;
      best = along[i] + t * (along[i + 1] - along[i]);
    }
    if (along[i] > from + 12.0f) break;  // the car cannot be this far ahead
  }
  return best;
}

qm::Vector3 Autopilot::Polyline::At(float s) const {
  for (std::size_t i = 0; i + 1 < points.size(); ++i)
    if (s <= along[i + 1] || i + 2 == points.size()) {
      const float len = along[i + 1] - along[i];
      const float t = len > 0 ? (s - along[i]) / len : 0.0f;
      return points[i] + (points[i + 1] - points[i]) * t;
    }
  return points.empty() ? qm::Vector3::zero() : points.back();
}

bool Autopilot::Bind() {
  if (!route_.get()) {
    route_ = qm::FindObjectOfType<AutopilotRoute>();
    if (!route_.get() || route_->segments.empty()) return route_ = nullptr, false;
    parked_ = false;
    car_ = nullptr;
  }
  if (!car_.get()) {
    car_ = qm::FindObjectOfType<VehicleController2017>();
    VehicleController2017* car = car_.get();
    if (!car) return false;
    // Axles from the wheel colliders: front pair first, rear pair after.
    const auto& w = car->Wheel_Colliders;
    if (w.size() >= 4 && w[0].get() && w[1].get() && w[2].get() && w[3].get()) {
      qm::Transform* t = car->transform();
      const float front = (t->InverseTransformPoint(w[0]->transform()->position()).z +
                           t->InverseTransformPoint(w[1]->transform()->position()).z) * 0.5f;
      const float rear = (t->InverseTransformPoint(w[2]->transform()->position()).z +
                          t->InverseTransformPoint(w[3]->transform()->position()).z) * 0.5f;
      if (front - rear > 0.5f) {
        rearAxle_ = rear;
        wheelBase_ = front - rear;
      }
    }
    BeginSegment(0);
  }
  if (!input_.get()) {
    input_ = qm::FindObjectOfType<InputSystem>();
    if (!input_.get()) return false;
    driving_ = false;
  }
  if (!driving_) {
    // The on-screen mode copies the fields as they are; the keyboard mode would overwrite them.
    savedControlType_ = static_cast<int>(input_->controllType);
    input_->controllType = InputSystem::InputType::Mobile;
    driving_ = true;
  }
  return true;
}

void Autopilot::BeginSegment(int index) {
  segment_ = index;
  stopping_ = false;
  progress_ = 0;
  speedError_ = 0;
  line_ = {};
  AutopilotRoute* route = route_.get();
  if (!route || index >= static_cast<int>(route->segments.size())) return;
  const AutopilotSegment& s = route->segments[static_cast<std::size_t>(index)];
  float along = 0;
  for (std::size_t i = 0; i < s.points.size(); ++i) {
    const qm::Vector3 p = Flat(route->WorldPoint(s, i));
    if (!line_.points.empty()) {
      const float d = qm::Vector3::Distance(p, line_.points.back());
      if (d < 1e-4f) continue;
      along += d;
    }
    line_.points.push_back(p);
    line_.along.push_back(along);
  }
  if (line_.points.size() < 2) {
    // A designer's slip: nothing to follow here. Say so once and go on with the next segment.
    qm::Log::Warning("AutopilotRoute '" + route->gameObject()->name() + "': segment " + std::to_string(index) +
                     " has fewer than two distinct points; skipped");
    if (index + 1 < static_cast<int>(route->segments.size())) BeginSegment(index + 1);
    else parked_ = true;
  }
}

void Autopilot::Write(float throttle, float steer, bool handBrake) {
  InputSystem* in = input_.get();
  if (!in) return;
  in->motorInput = throttle;
  in->steerInput = steer;
  in->handBrake = handBrake;
}

void Autopilot::Release() {
  if (!driving_) return;
  Write(0, 0, false);
  if (InputSystem* in = input_.get()) in->controllType = static_cast<InputSystem::InputType>(savedControlType_);
  driving_ = false;
}

void Autopilot::OnDisable() { Release(); }

void Autopilot::Update() {
  // A recording playing drives the car by itself.
  if (!Enabled() || Replay::Current().playing()) {
    Release();
    return;
  }
  if (!Bind()) return;
  VehicleController2017* car = car_.get();
  AutopilotRoute* route = route_.get();
  qm::Rigidbody* body = car->GetComponent<qm::Rigidbody>();
  if (!body || parked_ || line_.points.size() < 2) {
    Write(0, 0, true);
    return;
  }
  const AutopilotSegment& seg = route->segments[static_cast<std::size_t>(segment_)];
  const bool last = segment_ + 1 == static_cast<int>(route->segments.size());
  const float dir = seg.reverse ? -1.0f : 1.0f;

  qm::Transform* t = car->transform();
  const qm::Vector3 centre = Flat(t->position());
  const qm::Vector3 forward = Flat(t->forward()).normalized();
  const qm::Vector3 right = qm::Vector3(forward.z, 0, -forward.x);  // +x of the car, seen from above
  const qm::Vector3 rear = centre + forward * rearAxle_;
  const float speed = dir * qm::Vector3::Dot(body->velocity(), forward);  // along the segment's way

  progress_ = qm::Mathf::Max(progress_, line_.Project(centre, progress_));
  const float left = line_.length() - progress_;
  const float tolerance = last ? route->parkTolerance : route->stopTolerance;

  if (!stopping_ && (left <= tolerance || (seg.untilCoupled && TrailerCoupled()))) stopping_ = true;
  if (stopping_) {
    // Brake against the motion while fast (all four wheels), then hold the hand brake; never
    // so hard or so long that the car starts the other way.
    if (speed > 0.6f) Write(-dir * 0.4f, 0, false);
    else Write(0, 0, std::fabs(speed) < 0.3f);
    if (std::fabs(speed) < kStanding) {
      if (last) parked_ = true;
      else BeginSegment(segment_ + 1);
    }
    return;
  }

  // Steering: pure pursuit of a point ahead on the route, seen from the rear axle. Reversing,
  // the same geometry holds with the car turned round and the steering mirrored.
  const float lookAhead = lookAheadMin + lookAheadPerSpeed * qm::Mathf::Max(speed, 0.0f);
  const qm::Vector3 goal = line_.At(progress_ + lookAhead);
  const qm::Vector3 d = goal - rear;
  const float dx = qm::Vector3::Dot(d, right) * dir, dz = qm::Vector3::Dot(d, forward) * dir;
  const float dist = std::sqrt(dx * dx + dz * dz);
  const float alpha = std::atan2(dx, dz);
  const float curvature = dist > 1e-3f ? 2.0f * std::sin(alpha) / dist : 0.0f;
  const float steerDeg = std::atan(curvature * wheelBase_) * qm::Mathf::Rad2Deg * dir;
  const float steer = car->maxSteer > 0 ? qm::Mathf::Clamp(steerDeg / car->maxSteer, -1.0f, 1.0f) : 0.0f;

  // Speed: the segment's cap, slow enough to stop at the end and to hold the turn, and a
  // crawl until the stop point is reached. Far off the heading (a sharp corner) it slows too.
  float target = seg.speed;
  target = qm::Mathf::Min(target, std::sqrt(2.0f * brakingDeceleration * qm::Mathf::Max(left - tolerance * 0.5f, 0.0f)));
  target = qm::Mathf::Min(target, std::sqrt(lateralAcceleration / qm::Mathf::Max(std::fabs(curvature), 1e-3f)));
  target = qm::Mathf::Max(target, creepSpeed);

  const float error = target - speed;
  const float dt = qm::Time::deltaTime();
  speedError_ = qm::Mathf::Clamp(speedError_ + error * dt, -1.0f, 2.0f);
  float pedal = 0.5f * error + 0.35f * speedError_;
  float throttle;
  bool handBrake = false;
  if (pedal >= 0) {
    throttle = dir * (pedal < 0.02f ? 0.0f : qm::Mathf::Clamp(pedal, kMinDrive, 1.0f));
  } else if (speed < -0.3f) {
    // Rolling the wrong way (a slope, a bump): hold the hand brake and push the right way.
    throttle = dir;
    handBrake = speed < -0.8f;
  } else {
    // Too fast: against the motion brakes (only while actually moving our way).
    throttle = error < -0.4f && speed > 0.3f ? -dir * qm::Mathf::Clamp(-pedal, 0.1f, 1.0f) : 0.0f;
    speedError_ = qm::Mathf::Max(speedError_, 0.0f);
  }
  Write(throttle, steer, handBrake);
}

QM_REGISTER_COMPONENT(AutopilotRoute);
QM_REGISTER_COMPONENT(Autopilot);

}  // namespace Quillmoor::Game
