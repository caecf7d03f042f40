/*
 * Blocks in Application::Run to the run's end, so the optional holds its code.
 */
#include "platform/runtime/main_loop.h"

#include "platform/runtime/application.h"

namespace qm {

std::optional<int> RunMainLoop(Application& app) { return app.Run(); }

}  // namespace qm
