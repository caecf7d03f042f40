// The game binary: command line, backends, and the save editor (`store ...`).

#include <iostream>

#include "platform/core/log.h"
#include "platform/runtime/application.h"
#include "platform/runtime/options.h"
#include "platform/store/store.h"
#include "platform/store/store_command.h"

int main(int argc, char** argv) {
  qm::RunOptions options;
  std::string error;
  if (!qm::ParseCommandLine(argc, argv, options, error)) {
    std::cerr << "quillmoor-parking: " << error << "\n";
    return 2;
  }
  if (options.help) {
    std::cout << qm::UsageText();
    return 0;
  }
  if (options.isStoreCommand) {
    qm::Log::SetLevel(qm::LogLevel::Warning);
    const std::string dir = options.dataDir.empty() ? qm::DefaultDataDir() : options.dataDir;
    return qm::RunStoreCommand(options.storeCommand, dir, std::cout, std::cerr);
  }
  qm::Application app(options, QM_CONTENT_DIR);
  return app.Run();
}
