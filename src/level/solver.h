#pragma once
// Parking with no authored route: the planner finds a way from where the car stands to the
// level's bay through the level's colliders, and the autopilot drives it in the real
// simulation, planning again from where the car is when it strays from the way.
//
// The bay is read from the referee's own volumes (the four corners and the front and back
// ends), the car from its colliders and wheels, so any level and any car template can be solved.

#include <optional>
#include <string>

#include "planner/planner.h"

namespace Quillmoor {
class VehicleController2017;
}
class ParkingManager;

namespace Quillmoor::Game {

class AutopilotRoute;

// The car's footprint and turning, in its own frame (metres, degrees).
struct CarShape {
  float halfWidth = 1, halfLength = 2.2f;
  float centreZ = 0;        // z of the footprint's centre
  float bottom = 0, top = 1.5f;  // y range of the body above the car's origin
  float wheelBase = 2.6f;
  float rearAxleZ = -1.3f;
  float maxSteer = 35;
  // Of the car's origin, at full lock (the autopilot follows it with room to spare).
  float turningRadius() const;
  // The y range the collision tests use, above the car's origin.
  float boxBottom() const;
  float boxHalfHeight() const;
  float boxMiddle() const;
};

std::optional<CarShape> MeasureCar(const VehicleController2017& car);

// Where the car's origin stands parked in the active level's bay, facing in.
std::optional<Planner::Pose2> BayPose(const CarShape& shape);

// A way for `car` from where it stands into the bay of the active level (through the gates
// still to pass; with a trailer, first to it). `straightIn`: the last stretch into the bay runs
// straight for a car length or more, where that is free.
// `safetySeconds`: the clock's net over the whole of it (the searches end on budgets of poses).
Planner::Plan PlanToBay(const VehicleController2017& car, double safetySeconds, bool straightIn = false);

// The whole job as a hint shows it: as PlanToBay, and where the trailer is still to couple, on
// from the coupled pose with it in tow into the bay (planned before the car is there).
Planner::Plan PlanWholeJob(const VehicleController2017& car, double safetySeconds);

// Replaces what `route` drives with `plan` (the route's points are in its own frame).
void LoadRoute(AutopilotRoute& route, const Planner::Plan& plan);

// One line: "plan: 23.4 m, 1 reversal, planned in 0.12 s" or why there is none.
std::string PlanText(const Planner::Plan& plan);

}  // namespace Quillmoor::Game

#include <functional>
#include <memory>

#include "platform/core/world.h"

namespace Quillmoor::Game {

// Where the car starts instead of the level's own start: metres to its right and ahead, and
// degrees turned right, from there.
struct StartOffset {
  float right = 0, ahead = 0, turn = 0;
};

// The code a solve run ends with when a StartOffset puts the car where it cannot stand.
inline constexpr int kStartBlocked = 3;

// The run of --solve: once the level (1-based) is up with the car (0-based), checks both exist
// (else `finish(2)`), plans, prints the plan, drives it with the autopilot and calls `finish`
// with 0 for a three-star win and 1 for anything else (no way found, a loss, a slower win).
// Restart: the same level again after the scene is loaded anew, from another start, with the
// same car or (`car` >= 0) another.
// `printRoute`: the run ends with a "route:" line holding the way it drove (see --solve-route).
class SolveRunner : public qm::Subsystem {
 public:
  virtual void Restart(std::optional<StartOffset> start, int car = -1) = 0;
};
std::unique_ptr<SolveRunner> MakeSolveRun(int level, int car, std::function<void(int code)> finish,
                                          std::optional<StartOffset> start = std::nullopt,
                                          bool printRoute = false);

}  // namespace Quillmoor::Game
