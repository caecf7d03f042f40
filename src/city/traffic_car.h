#pragma once
// A traffic car: follows its lane with look-ahead steering, keeps its distance to the road user
// ahead (other traffic and the player), stops before the stop volume of a light that is not
// green, picks a way at every junction and removes itself once farther than
// `distanceToSelfDestroy` from the player.
//
// Near the player it is a real physics car: its VehicleController2017 gets throttle, steering
// and brake like the player's, and a crash with it is a real crash. Far from the player it runs
// on a cheap model: the body is kinematic and slides along the lane at the speed the same
// driving rules give, standing on the lane points (the road surface), so it can neither fall
// through the road nor leave its lane. The switch between the two is SetPhysics(), decided in
// one place (UpdateModel) with a margin either way so a car does not flicker between them;
// both models share the path, the speed rules and the car's speed, so the handover is smooth.
//
// The car drives along a path of points read ahead from the lane graph: lane points, and across
// a junction a curve from the lane end to the start of the chosen way out.

#include <cstdint>
#include <vector>

#include "city/waypoints_container.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace Quillmoor {
class InputSystem;
class VehicleController2017;
}

namespace qm {
class Rigidbody;
class WheelCollider;
}  // namespace qm

namespace Gridwell {

class TrafficSystem;
class TrafficLight;
struct TrafficAgent;

class TrafficCar final : public qm::Behaviour {
  QM_COMPONENT(TrafficCar)

 public:
  // Where the car is on the lane graph (set by the traffic system when it places the car; then
  // the lane being read ahead).
  int sideAtual = 0;
  qm::Ref<qm::Transform> atualWay;
  qm::Ref<GridwellWaypointsContainer> atualWayScript;
  int currentNode = 1;  // the lane point the car drives towards
  float distanceToSelfDestroy = 250;
  qm::Ref<qm::Transform> player;
  qm::Ref<TrafficSystem> tSystem;

  // Car data.
  float cruiseSpeed = 11.0f;     // m/s on a straight
  float turnSpeed = 6.0f;        // m/s through a junction turn
  float comfortDecel = 3.0f;     // m/s², planned braking
  float maxDecel = 6.0f;         // m/s², hardest planned braking (beyond it a yellow is run)
  float accel = 2.0f;            // m/s², cheap model
  float minGap = 3.0f;           // m kept to the car ahead at rest (bumper to bumper)
  float halfLength = 2.1f;       // m, origin to bumper
  float halfWidth = 0.9f;        // m
  // Distance to the player under which the car is a physics car, and over which it goes back
  // to the cheap model.
  float physicsRadius = 70.0f;
  float cheapRadius = 90.0f;
  // Always a physics car (a test; a traffic car tagged "Player", the self-driving player, is
  // one by itself).
  bool alwaysPhysics = false;
  // When set, the car is driven through this input component (the player's controls: the
  // self-driving player car) instead of writing its controller directly, so the input
  // component hands the same values on whatever order the two run in.
  qm::Ref<Quillmoor::InputSystem> driveInput;
  // With `headForGoal`, the car mostly takes the way out of a junction that leads nearest to
  // `goal` (world), else a random one as traffic does (a driver heading somewhere).
  bool headForGoal = false;
  qm::Vector3 goal;

  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Checks every second whether the player is farther than distanceToSelfDestroy, and if so
  // destroys the car.
  void ActivateSelfDestructWhenAwayFromThePlayer();
  // The one switch between the physics car (true) and the cheap kinematic model (false).
  void SetPhysics(bool physics);
  bool physics() const { return physics_; }
  float progress() const { return s_; }
  qm::Vector3 PathPointAt(float s) const { return PointAt(s); }
  float speed() const { return speed_; }            // m/s along its heading
  float targetSpeed() const { return targetSpeed_; }
  // What holds the car back this frame (the number is what log lines print).
  enum class Hold : int {
    None = 0,        // nothing: cruise speed, or the path's own limits (turns, a dead end)
    StopVolume = 1,  // a red or yellow light's stop volume ahead
    RoadUser = 2,    // a car, the player or another road user ahead in its lane
    Crossing = 3,    // a car on the junction ahead whose path meets its own (heldBy names it)
  };
  Hold holdReason() const { return hold_; }
  // Held by another car (RoadUser or Crossing): heldBy() then names it, or null for the player.
  bool heldByCar() const { return hold_ == Hold::RoadUser || hold_ == Hold::Crossing; }
  // The traffic car in the way when held by a road user or a crossing (null for the player).
  TrafficCar* heldBy() const { return heldBy_.get(); }
  // Junction crossings the car has driven into, and how many of them turned (more than 30°).
  int junctionsPassed() const { return junctionsPassed_; }
  int turnsTaken() const { return turnsTaken_; }
  // Whether the car has reserved the junction crossing it is on or about to enter.
  bool crossing() const;
  // Stop volumes the car has committed to run on yellow (too close to stop).
  bool ranYellow() const { return ranYellow_; }
  std::uint32_t id() const { return id_; }
  // Where the car is (the body's simulated pose in physics, else the transform).
  qm::Vector3 position() const;
  qm::Vector3 forwardFlat() const;
  // Distance along this car's path ahead to the point nearest `p`, when `p` lies within
  // `lateral` metres of the path in the next `range` metres; negative otherwise.
  float AlongPath(qm::Vector3 p, float lateral, float range) const;
  // The ground rectangle (x and z) holding the stretch of path AlongPath looks at for `range`:
  // a point farther than `lateral` outside it is on no part of that stretch.
  struct FlatBox {
    float minX, maxX, minZ, maxZ;
  };
  FlatBox PathBox(float range) const;

  template <class V>
  void Reflect(V& v) {
    v.Field("sideAtual", sideAtual);
    v.Field("atualWay", atualWay);
    v.Field("atualWayScript", atualWayScript);
    v.Field("currentNode", currentNode);
    v.Field("distanceToSelfDestroy", distanceToSelfDestroy);
    v.Field("player", player);
    v.Field("tSystem", tSystem);
    v.Field("cruiseSpeed", cruiseSpeed);
    v.Field("turnSpeed", turnSpeed);
    v.Field("comfortDecel", comfortDecel);
    v.Field("maxDecel", maxDecel);
    v.Field("accel", accel);
    v.Field("minGap", minGap);
    v.Field("halfLength", halfLength);
    v.Field("halfWidth", halfWidth);
    v.Field("physicsRadius", physicsRadius);
    v.Field("cheapRadius", cheapRadius);
    v.Field("alwaysPhysics", alwaysPhysics);
    v.Method("ActivateSelfDestructWhenAwayFromThePlayer", &TrafficCar::ActivateSelfDestructWhenAwayFromThePlayer);
    v.Method("SetPhysics", &TrafficCar::SetPhysics);
  }

 private:
  struct PathPoint {
    qm::Vector3 p;
    float s = 0;     // metres along the path
    float vmax = 0;  // speed limit at this point, m/s
  };
  struct PathStop {
    float s = 0;  // where the lane enters the volume
    qm::Ref<qm::GameObject> volume;
    qm::Ref<TrafficLight> light;
    bool committed = false;  // too close when it came on yellow: drive through
  };

  // A junction crossing on the path: the curve from a lane end to the way out. A car reserves
  // its crossing before it enters; others whose crossing meets a reserved one wait for it.
  struct Crossing {
    float s0 = 0, s1 = 0;  // where it starts and ends along the path
    qm::Vector3 pts[14];
    int n = 0;
    bool entered = false;
    bool turn = false;
    bool counted = false;
  };
  static bool Conflicts(const Crossing& a, const Crossing& b);

  void InitPath();
  void SnapToNearestLane();
  void ExtendPath(float untilS);
  void AppendPoint(qm::Vector3 p, float vmax);
  void EnterLane(LaneRef lane, int fromNode);
  void TrimPath();
  // Progress along the path of a world point near it, searching forward from the cursor.
  void Advance(qm::Vector3 pos);
  qm::Vector3 PointAt(float s) const;
  float PlanSpeed();
  void DrivePhysics(float target);
  void DriveCheap(float target, float dt);
  void UpdateModel();
  void SetNightLamps(bool on);

  std::vector<PathPoint> path_;
  std::size_t cursor_ = 1;  // path_[cursor_-1] .. path_[cursor_] holds the car
  float s_ = 0;             // the car's progress along the path
  std::vector<PathStop> stops_;
  std::vector<Crossing> crossings_;
  // The crossing this car waits to enter (another's reserved one meets it), and since when.
  bool pending_ = false;
  Crossing pendingCrossing_;
  float waitingSince_ = -1.0f;
  LaneRef lane_;            // lane being read ahead
  int laneNode_ = 0;        // last node of it appended
  bool deadEnd_ = false;

  Quillmoor::VehicleController2017* controller_ = nullptr;
  qm::Rigidbody* body_ = nullptr;
  std::vector<qm::WheelCollider*> wheels_;
  bool physics_ = true;
  bool ready_ = false;
  float speed_ = 0;
  float targetSpeed_ = 0;
  float limitS_ = 1e30f;  // the front bumper may not pass this point of the path this frame
  Hold hold_ = Hold::None;
  qm::Ref<TrafficCar> heldBy_;
  // A car of a ring of waiting cars that this one drives past for a moment (see PlanSpeed).
  qm::Ref<TrafficCar> passThrough_;
  float passUntil_ = 0;
  bool ranYellow_ = false;
  int junctionsPassed_ = 0;
  int turnsTaken_ = 0;
  std::uint32_t id_ = 0;
  std::vector<const TrafficAgent*> near_;
};

}  // namespace Gridwell
