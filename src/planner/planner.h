#pragma once
// Paths for a car that turns no tighter than a circle and drives both ways (forward and back),
// through a plane of obstacles the caller tests. The search library stays inside this module.
//
// Poses are in the ground plane of the game's frame: x right, z forward, heading in degrees
// about y (0 faces +z, 90 faces +x), metres throughout.

#include <functional>
#include <string>
#include <vector>

namespace Quillmoor::Planner {

struct Pose2 {
  double x = 0, z = 0;
  double heading = 0;  // degrees
};

struct Request {
  Pose2 start, goal;
  double turningRadius = 5;  // of the point the poses describe, metres
  bool forwardOnly = false;  // no backing at all (the way has one stretch)
  double minX = -50, maxX = 50, minZ = -50, maxZ = 50;
  // Whether the car may stand at a pose (the caller's collision test).
  std::function<bool(const Pose2&)> free;
  // Poses tested before giving up: the one bound that decides where a search stops, so the
  // same request plans the same way on a busy machine as on a quiet one.
  long long maxTests = 1000000;
  // Seconds of search at which it is stopped whatever the budget says, a net for a machine so
  // busy the budget would keep a player waiting; well above what the budget costs on any
  // machine the game supports. A search stopped there says so (`Plan::cutShort`).
  double safetySeconds = 30;
  double spacing = 0.5;      // metres between the points of the returned path
  // The search is random and its first way is seldom a good one: this many searches, the way
  // kept that scores best (length plus the costs below). A fixed count, not a time, so a run
  // plans the same way on a busy machine as on a quiet one.
  int attempts = 6;
  // A search after the first may test at most this many times the poses the first took to
  // find its way (and no more than the budget leaves): one that finds nothing better in that
  // is not worth the wait, and a hard way costs a few searches, not the whole budget.
  double improveShare = 3;
  double stepLength = 3;     // metres the search grows its trees by at most; 0: the library's own
  unsigned seed = 20270103;  // of the search's random draws: the same request, the same way
  double reversalCost = 6;   // metres a change of direction is worth (a stop and a start)
  double shortStretch = 1.0; // metres: a stretch this short is hard to drive exactly...
  double shortCost = 8;      // ...and costs this much more
};

// A stretch of the path driven one way.
struct Segment {
  bool reverse = false;
  std::vector<Pose2> points;  // first to last, at most `spacing` apart
};

struct Plan {
  bool solved = false;
  std::string why;            // when not solved: in a line
  double length = 0;          // metres
  int reversals = 0;          // changes of direction
  double seconds = 0;         // planning time
  double score = 0;           // length plus the request's costs; lower is better
  long long tests = 0;        // poses tested
  // The safety net stopped the search before its budget was spent: a way, if there is one,
  // may be worse than the budget finds on a quieter machine, and `why` says so.
  bool cutShort = false;
  std::vector<Segment> segments;
};

Plan Solve(const Request& request);

}  // namespace Quillmoor::Planner
