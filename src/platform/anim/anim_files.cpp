/*
 * Reads a whole text file from under the content root, after checking that the path's form cannot
 * lead out of it. The check runs before the file is opened, and failures come back as false with a
 * message.
 */
#include "platform/anim/anim_files.h"

#include <fstream>
#include <sstream>

#include "platform/core/reflect.h"

namespace qm::anim_detail {

namespace {
bool EndsWith(const std::string& s, const char* suffix) {
  std::string x(suffix);
  return s.size() >= x.size() && s.compare(s.size() - x.size(), x.size(), x) == 0;
}

// Scene data names only content: a relative path without "..", empty segments or backslashes.
bool IsSafe(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) return false;
  std::size_t start = 0;
  // `<=` gives a trailing slash its own turn: "a/" yields "a" and then an empty segment, which is
  // refused.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string seg = path.substr(start, end - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    start = end + 1;
  }
  return true;
}
}  // namespace

bool ReadContentFile(const std::string& path, const char* suffix, std::string& label, std::string& text,
                     std::string& error) {
  // Set before any check, so the caller has a label even on failure.
  label = EndsWith(path, ".json") ? path : path + suffix;
  if (!IsSafe(path)) {
    error = "'" + path + "': not a path inside the content folder";
    return false;
  }
  std::ifstream in(Assets::ContentRoot() + "/" + label, std::ios::binary);
  if (!in) {
    error = label + ": cannot be read";
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

}  // namespace qm::anim_detail
