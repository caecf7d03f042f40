#pragma once
// The save editor behind the game's `store` command line: inspect and edit the persistent
// store in a data folder. See the help text (`store help`) for the commands and exit codes.

#include <iosfwd>
#include <string>
#include <vector>

namespace qm {

// Exit codes of RunStoreCommand.
inline constexpr int kStoreCmdOk = 0;
inline constexpr int kStoreCmdAbsent = 1;      // `get` of a key that is not stored
inline constexpr int kStoreCmdUsage = 2;       // unknown command, wrong arguments, bad value
inline constexpr int kStoreCmdStoreError = 3;  // the store cannot be opened or written
inline constexpr int kStoreCmdCorrupt = 4;     // the store file is damaged (the game recovers it)
inline constexpr int kStoreCmdInUse = 5;       // a write while a game runs on the data folder

// args are the words after `store`. Results go to out, one-line errors to err.
int RunStoreCommand(const std::vector<std::string>& args, const std::string& dataDir,
                    std::ostream& out, std::ostream& err);

}  // namespace qm
