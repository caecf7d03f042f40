#pragma once
// Who runs the frames. On the desktop the engine's own loop runs the application to its end
// and this returns its exit code. In a browser the page's animation frames drive it: the call
// starts the run and returns nothing at once, and the caller must keep everything the run uses
// alive for the life of the page; the end of the run is reported by the page (platform/web).

#include <optional>

namespace qm {

class Application;

std::optional<int> RunMainLoop(Application& app);

}  // namespace qm
