#pragma once
// Internal to the anim module: reading clip and controller files from the content folder.

#include <string>

namespace qm::anim_detail {

// Resolves a content path to a file: `suffix` (".clip.json") is added unless the path already
// ends in ".json". `label` is the path as errors name it. Refuses paths that leave the content
// folder (absolute, "..", backslashes). False with `error` set when the file cannot be read.
bool ReadContentFile(const std::string& path, const char* suffix, std::string& label, std::string& text,
                     std::string& error);

}  // namespace qm::anim_detail
