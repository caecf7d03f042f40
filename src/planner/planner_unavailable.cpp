// The planner of a build without the search library (the browser build: the library and its
// Boost parts are not built for it). Every request is answered, unsolved, with the reason.

#include "planner/planner.h"

namespace Quillmoor::Planner {

Plan Solve(const Request&) {
  Plan plan;
  plan.why = "this build has no path planner (its search library is not part of it)";
  return plan;
}

}  // namespace Quillmoor::Planner
