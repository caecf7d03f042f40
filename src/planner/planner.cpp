#include "planner/planner.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <memory>

#include <ompl/base/PlannerTerminationCondition.h>
#include <ompl/base/ScopedState.h>
#include <ompl/base/DiscreteMotionValidator.h>
#include <ompl/base/StateSampler.h>
#include <ompl/geometric/PathSimplifier.h>
#include <ompl/base/spaces/ReedsSheppStateSpace.h>
#include <ompl/geometric/SimpleSetup.h>
#include <ompl/geometric/planners/rrt/RRTConnect.h>
#include <ompl/util/Console.h>
#include <ompl/util/RandomNumbers.h>

namespace Quillmoor::Planner {

namespace ob = ompl::base;
namespace og = ompl::geometric;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The library's plane is (x, y, yaw in radians, counter-clockwise from +x); ours is (x, z,
// heading in degrees, clockwise from +z seen from above). x maps to x and z to y, so the
// library's yaw is the angle of the forward vector (sin h, cos h): 90° - h.
double ToYaw(double heading) {
  // Within [-pi, pi), where the library's angles live (a state outside counts as out of bounds).
  const double yaw = std::remainder((90.0 - heading) * kPi / 180.0, 2 * kPi);
  return yaw >= kPi ? yaw - 2 * kPi : yaw;
}
double ToHeading(double yaw) {
  double h = 90.0 - yaw * 180.0 / kPi;
  h = std::fmod(h, 360.0);
  return h < 0 ? h + 360.0 : h;
}

void Set(ob::State* s, const Pose2& p) {
  auto* se2 = s->as<ob::SE2StateSpace::StateType>();
  se2->setXY(p.x, p.z);
  se2->setYaw(ToYaw(p.heading));
}

Pose2 Get(const ob::State* s) {
  const auto* se2 = s->as<ob::SE2StateSpace::StateType>();
  return {se2->getX(), se2->getY(), ToHeading(se2->getYaw())};
}

// Motions of the car's family that never back: a curve with a piece driven backwards is
// refused whole, the rest are checked along their length as usual. The search grows its goal
// tree towards the start, and asks for those motions the right way round.
class ForwardOnly final : public ob::DiscreteMotionValidator {
 public:
  ForwardOnly(ob::SpaceInformation* si, const ob::ReedsSheppStateSpace* space) : DiscreteMotionValidator(si), space_(space) {}
  bool checkMotion(const ob::State* a, const ob::State* b) const override {
    return Ahead(a, b) && DiscreteMotionValidator::checkMotion(a, b);
  }
  bool checkMotion(const ob::State* a, const ob::State* b, std::pair<ob::State*, double>& lastValid) const override {
    if (!Ahead(a, b)) {
      if (lastValid.first) si_->copyState(lastValid.first, a);
      lastValid.second = 0;
      return false;
    }
    return DiscreteMotionValidator::checkMotion(a, b, lastValid);
  }

 private:
  bool Ahead(const ob::State* a, const ob::State* b) const {
    const ob::ReedsSheppStateSpace::ReedsSheppPath rs = space_->reedsShepp(a, b);
    for (double len : rs.length_)
      if (len < -1e-9) return false;
    return true;
  }
  const ob::ReedsSheppStateSpace* space_;
};

// Every random draw of a search comes from generators seeded from the request's own seed, so a
// request plans the same way whatever was planned before it in the process.
class SeededSampler final : public ob::StateSampler {
 public:
  SeededSampler(const ob::StateSpace* space, const ob::RealVectorBounds& bounds, std::uint_fast32_t seed)
      : StateSampler(space), bounds_(bounds) {
    rng_.setLocalSeed(seed);
  }
  void sampleUniform(ob::State* s) override {
    Put(s, rng_.uniformReal(bounds_.low[0], bounds_.high[0]), rng_.uniformReal(bounds_.low[1], bounds_.high[1]),
        rng_.uniformReal(-kPi, kPi));
  }
  void sampleUniformNear(ob::State* s, const ob::State* near, double distance) override {
    const auto* n = near->as<ob::SE2StateSpace::StateType>();
    Put(s, n->getX() + rng_.uniformReal(-distance, distance), n->getY() + rng_.uniformReal(-distance, distance),
        n->getYaw() + rng_.uniformReal(-distance, distance));
  }
  void sampleGaussian(ob::State* s, const ob::State* mean, double stdDev) override {
    const auto* m = mean->as<ob::SE2StateSpace::StateType>();
    Put(s, rng_.gaussian(m->getX(), stdDev), rng_.gaussian(m->getY(), stdDev), rng_.gaussian(m->getYaw(), stdDev));
  }

 private:
  void Put(ob::State* s, double x, double y, double yaw) const {
    auto* se2 = s->as<ob::SE2StateSpace::StateType>();
    se2->setXY(std::clamp(x, bounds_.low[0], bounds_.high[0]), std::clamp(y, bounds_.low[1], bounds_.high[1]));
    const double wrapped = std::remainder(yaw, 2 * kPi);
    se2->setYaw(wrapped >= kPi ? wrapped - 2 * kPi : wrapped);
  }
  ob::RealVectorBounds bounds_;
};

class SeededRRTConnect final : public og::RRTConnect {
 public:
  SeededRRTConnect(const ob::SpaceInformationPtr& si, std::uint_fast32_t seed) : RRTConnect(si) { rng_.setLocalSeed(seed); }
};

class SeededSimplifier final : public og::PathSimplifier {
 public:
  SeededSimplifier(const ob::SpaceInformationPtr& si, std::uint_fast32_t seed) : PathSimplifier(si) { rng_.setLocalSeed(seed); }
};

}  // namespace

Plan Solve(const Request& r) {
  const auto t0 = std::chrono::steady_clock::now();
  Plan plan;
  ompl::msg::setLogLevel(ompl::msg::LOG_NONE);
  // Generators the search makes for itself (outside those seeded below) start from one fixed
  // seed (the library takes it only before its first generator exists).
  static const bool seeded = [] {
    ompl::RNG::setSeed(20270103);
    return true;
  }();
  (void)seeded;
  auto space = std::make_shared<ob::ReedsSheppStateSpace>(r.turningRadius);
  ob::RealVectorBounds bounds(2);
  bounds.setLow(0, r.minX);
  bounds.setHigh(0, r.maxX);
  bounds.setLow(1, r.minZ);
  bounds.setHigh(1, r.maxZ);
  space->setBounds(bounds);
  std::uint_fast32_t draws = r.seed;  // each sampler the search makes gets the next seed
  space->setStateSamplerAllocator([bounds, &draws](const ob::StateSpace* s) -> ob::StateSamplerPtr {
    return std::make_shared<SeededSampler>(s, bounds, draws++ * 2654435761u + 1);
  });

  og::SimpleSetup setup(space);
  const auto* info = setup.getSpaceInformation().get();
  if (r.forwardOnly) setup.getSpaceInformation()->setMotionValidator(std::make_shared<ForwardOnly>(setup.getSpaceInformation().get(), space.get()));
  // Work is counted in poses tested: a budget of them ends a search at the same point however
  // busy the machine is; the clock only stops a search at the safety net.
  std::int64_t tests = 0;
  setup.setStateValidityChecker([&r, info, &tests](const ob::State* s) {
    ++tests;
    return info->satisfiesBounds(s) && r.free(Get(s));
  });
  // Collision tests every few centimetres along an edge (the car's box is metres long).
  setup.getSpaceInformation()->setStateValidityCheckingResolution(0.1 / space->getMaximumExtent());
  ob::ScopedState<> start(space), goal(space);
  Set(start.get(), r.start);
  Set(goal.get(), r.goal);
  if (!r.free(r.start)) return plan.why = "the car's start is blocked", plan;
  if (!r.free(r.goal)) return plan.why = "the bay itself is blocked for this car", plan;
  setup.setStartAndGoalStates(start, goal, 0.05);
  auto rrt = std::make_shared<SeededRRTConnect>(setup.getSpaceInformation(), r.seed ^ 0x9e3779b9u);
  // Short steps: long curves of the car's family mostly end in a wall where lanes are narrow.
  if (r.stepLength > 0) rrt->setRange(r.stepLength);
  setup.setPlanner(rrt);
  setup.setup();

  // Each leg between two waypoints is one curve of the car's family: up to five pieces, each
  // driven one way (a negative length is driven backwards).
  auto convert = [&](const og::PathGeometric& path) {
    Plan out;
    ob::State* tmp = space->allocState();
    bool lastReverse = false;
    bool any = false;
    auto add = [&](const Pose2& p, bool reverse) {
      if (!any || reverse != lastReverse) {
        if (any) {
          ++out.reversals;
          // The new stretch starts where the last one stopped.
          Segment s;
          s.reverse = reverse;
          s.points.push_back(out.segments.back().points.back());
          out.segments.push_back(std::move(s));
        } else {
          out.segments.push_back({reverse, {}});
        }
        lastReverse = reverse;
        any = true;
      }
      out.segments.back().points.push_back(p);
    };
    for (std::size_t i = 0; i + 1 < path.getStateCount(); ++i) {
      const ob::State* a = path.getState(i);
      const ob::State* b = path.getState(i + 1);
      const ob::ReedsSheppStateSpace::ReedsSheppPath rs = space->reedsShepp(a, b);
      const double total = rs.length();  // in turning radii
      double done = 0;
      for (int k = 0; k < 5; ++k) {
        const double len = rs.length_[k];
        if (std::fabs(len) < 1e-9) continue;
        const bool reverse = len < 0;
        const double metres = std::fabs(len) * r.turningRadius;
        const int steps = std::max(1, static_cast<int>(std::ceil(metres / r.spacing)));
        // The start once; after it each piece starts where the one before ended.
        for (int j = any ? 1 : 0; j <= steps; ++j) {
          const double along = (done + std::fabs(len) * j / steps) / total;
          space->interpolate(a, b, std::min(1.0, along), tmp);
          add(Get(tmp), reverse);
        }
        done += std::fabs(len);
        out.length += metres;
      }
    }
    space->freeState(tmp);
    out.solved = !out.segments.empty();
    out.score = out.length + r.reversalCost * out.reversals;
    for (const Segment& s : out.segments) {
      double metres = 0;
      for (std::size_t i = 1; i < s.points.size(); ++i)
        metres += std::hypot(s.points[i].x - s.points[i - 1].x, s.points[i].z - s.points[i - 1].z);
      if (metres < r.shortStretch) out.score += r.shortCost;
    }
    return out;
  };

  auto elapsed = [&t0] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
  const bool budgeted = r.maxTests > 0;
  // Where the current search stops: the whole budget for the first, a share of it after.
  std::int64_t cap = budgeted ? r.maxTests : 0;
  auto budgetSpent = [&r, &tests, budgeted] { return budgeted && tests >= r.maxTests; };
  auto capReached = [&tests, &cap, budgeted] { return budgeted && tests >= cap; };
  char net[96];
  std::snprintf(net, sizeof net, "the search was stopped at its safety limit of %.0f s before its budget of poses was spent",
                r.safetySeconds);
  bool found = false;
  std::int64_t firstTests = 0;
  for (int attempt = 0; attempt < std::max(1, r.attempts); ++attempt) {
    // The first search has the whole budget (an unreachable bay is told when it is spent); the
    // others only improve on a way already found, each on its share of what is left.
    if (attempt > 0 && budgetSpent()) break;
    if (attempt > 0 && budgeted)
      cap = std::min<std::int64_t>(r.maxTests, tests + static_cast<std::int64_t>(r.improveShare * static_cast<double>(firstTests)));
    const double spent = elapsed();
    if (attempt > 0 && spent >= r.safetySeconds) {
      plan.cutShort = budgeted;
      break;
    }
    setup.clear();
    const ob::PlannerStatus status = setup.solve(ob::plannerOrTerminationCondition(
        ob::timedPlannerTerminationCondition(std::max(0.0, r.safetySeconds - spent)),
        ob::PlannerTerminationCondition([&capReached] { return capReached(); })));
    if (attempt == 0) firstTests = std::max<std::int64_t>(tests, 1);
    if (status != ob::PlannerStatus::EXACT_SOLUTION) {
      // Stopped by the clock, not by the budget: said, never passed off as a finished search.
      const bool ranOut = status == ob::PlannerStatus::TIMEOUT || status == ob::PlannerStatus::APPROXIMATE_SOLUTION;
      const bool cut = budgeted && !capReached() && ranOut;
      if (found) {
        plan.cutShort = plan.cutShort || cut;
        if (cut) break;
        continue;
      }
      plan.seconds = elapsed();
      plan.tests = tests;
      plan.cutShort = cut;
      if (cut)
        plan.why = net;
      else if (ranOut)
        plan.why = "no path to the bay found in " + std::to_string(tests) + " poses tested";
      else
        plan.why = "the search could not start (" + status.asString() + ")";
      return plan;
    }
    // Shortened until no shortcut is left: the same result however busy the machine is.
    og::PathGeometric path = setup.getSolutionPath();
    SeededSimplifier(setup.getSpaceInformation(), r.seed + static_cast<std::uint_fast32_t>(attempt) * 97u).simplifyMax(path);
    Plan candidate = convert(path);
    if (candidate.solved && (!found || candidate.score < plan.score)) {
      const bool cut = plan.cutShort;
      plan = std::move(candidate);
      plan.cutShort = cut;
      found = true;
    }
  }
  if (plan.cutShort) plan.why = net;
  plan.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  plan.tests = tests;
  return plan;
}

}  // namespace Quillmoor::Planner
