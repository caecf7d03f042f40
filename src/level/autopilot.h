#pragma once
// The built-in driver: follows the route authored with each career level and parks the car.
//
// `AutopilotRoute` is level data: a list of segments, each a polyline of points the car's
// centre should pass (in the route object's own frame, so the route moves with its level) and
// a direction. Consecutive segments meet where the car stops and changes direction; the last
// point of the last segment is where the car comes to rest, and the last leg of each segment
// gives the car's heading there (forward segments: the car faces along it; reverse segments:
// the car's back leads along it).
//
// `Autopilot` drives through the player's own input component (InputSystem): it writes the
// throttle, steering and hand brake fields that the on-screen controls would write, and the
// input component hands them to the car as for a player. It is closed-loop on the car's pose:
// pure pursuit from the rear axle for steering, and a speed governor that brakes in time for
// each stop, so cars with other power, brakes and steering follow the same route.
//
// The switch is process-wide (`--autopilot`, `autopilot on|off` in scripts) and survives scene
// reloads: each level's Autopilot reads it every frame.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace Quillmoor {
class InputSystem;
class VehicleController2017;
}  // namespace Quillmoor

namespace Quillmoor::Game {

struct AutopilotSegment {
  bool reverse = false;              // the car backs along this segment
  std::vector<qm::Vector3> points;   // route-frame metres; at least two
  float speed = 3.0f;                // cap in m/s (reverse segments usually slower)
  // Backing onto a trailer: the segment ends where the car couples a trailer (hitches sit at
  // different distances behind cars of different lengths), at its last point at the latest.
  bool untilCoupled = false;

  template <class V>
  void Reflect(V& v) {
    v.Field("reverse", reverse);
    v.Field("points", points);
    v.Field("speed", speed);
    v.Field("untilCoupled", untilCoupled);
  }
};

class AutopilotRoute final : public qm::Behaviour {
  QM_COMPONENT(AutopilotRoute)

 public:
  std::vector<AutopilotSegment> segments;
  // Metres from a stop point within which the car counts as arrived (the last stop uses
  // `parkTolerance`, tighter, since the bay's volumes decide there).
  float stopTolerance = 0.4f;
  float parkTolerance = 0.12f;

  // Point `i` of segment `s` in world space.
  qm::Vector3 WorldPoint(const AutopilotSegment& s, std::size_t i) const;

  template <class V>
  void Reflect(V& v) {
    v.Field("segments", segments);
    v.Field("stopTolerance", stopTolerance);
    v.Field("parkTolerance", parkTolerance);
  }
};

class Autopilot final : public qm::Behaviour {
  QM_COMPONENT(Autopilot)

 public:
  // The process-wide switch.
  static bool Enabled();
  static void SetEnabled(bool on);

  // Tuning, scene data (defaults suit every car template).
  float brakingDeceleration = 1.2f;  // m/s² the governor plans its stops with
  float lateralAcceleration = 1.6f;  // m/s² allowed in turns
  float creepSpeed = 0.45f;          // m/s kept until a stop point is reached
  float lookAheadMin = 2.2f;         // m
  float lookAheadPerSpeed = 0.6f;    // m per m/s

  // Where the driver is: the segment being driven, whether the car is parked for good.
  int segmentIndex() const { return segment_; }
  bool parked() const { return parked_; }

  // Drives the route from its first segment again, as it now stands (a planner that replaced
  // the route's segments).
  void Restart() { route_ = nullptr; }

  void Update() override;
  void OnDisable() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("brakingDeceleration", brakingDeceleration);
    v.Field("lateralAcceleration", lateralAcceleration);
    v.Field("creepSpeed", creepSpeed);
    v.Field("lookAheadMin", lookAheadMin);
    v.Field("lookAheadPerSpeed", lookAheadPerSpeed);
  }

 private:
  struct Polyline {
    std::vector<qm::Vector3> points;  // world, y dropped to 0
    std::vector<float> along;         // arc length at each point
    float length() const { return along.empty() ? 0.0f : along.back(); }
    // Arc length of the point nearest to p, searching forward from `from` (progress never
    // goes back more than a little, so a route crossing itself is followed in order).
    float Project(qm::Vector3 p, float from) const;
    // The point at arc length s; beyond the end, along the last leg's direction.
    qm::Vector3 At(float s) const;
  };

  bool Bind();
  void BeginSegment(int index);
  void Release();
  void Write(float throttle, float steer, bool handBrake);

  qm::Ref<AutopilotRoute> route_;
  qm::Ref<VehicleController2017> car_;
  qm::Ref<InputSystem> input_;
  int savedControlType_ = 0;
  bool driving_ = false;
  int segment_ = 0;
  bool parked_ = false;
  bool stopping_ = false;
  float progress_ = 0;
  float speedError_ = 0;  // integral of the speed error, m
  Polyline line_;
  float rearAxle_ = -1.2f;  // car-local z of the rear axle
  float wheelBase_ = 2.4f;
};

}  // namespace Quillmoor::Game
