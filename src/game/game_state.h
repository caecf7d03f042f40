#pragma once
// Game state that lasts as long as one World, never the process: a game run, a planner's or a
// replay's World and every test start with their own, in its initial state.

#include "platform/core/world.h"

namespace Quillmoor::Core {

// Whether the built-in driver drives the player's car (the --autopilot option, the script's
// autopilot command, the demo). The level's autopilot and the city's driver both follow it.
class AutopilotSwitch {
 public:
  static bool On() { return qm::World::Current().Local<State>().on; }
  static void Set(bool on) { qm::World::Current().Local<State>().on = on; }

 private:
  struct State {
    bool on = false;
  };
};

}  // namespace Quillmoor::Core
