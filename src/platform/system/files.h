#pragma once
// Whole-file reads and writes for game data beside the store (recordings and the like).

#include <cstddef>
#include <string>
#include <string_view>

namespace qm::Files {

// Writes `bytes` to `path` so that the file is either its old self or wholly the new one, even
// if the process dies midway: a temporary file in the same folder, synced, then renamed over.
// The folder is created when missing. False with a one-line `error`.
bool WriteAtomically(const std::string& path, std::string_view bytes, std::string& error);

// Reads a whole regular file of at most `maxBytes`. False with a one-line `error` for a missing,
// unreadable or larger file, or a folder.
bool ReadAll(const std::string& path, std::size_t maxBytes, std::string& out, std::string& error);

}  // namespace qm::Files
