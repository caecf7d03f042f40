/*
 * Converts content paths between the forms used for opening files, naming them in messages and
 * looking them up, and caps how many errors one load can log.
 */
#include "platform/scene/content_path.h"

#include "platform/core/log.h"
#include "platform/core/reflect.h"

namespace qm {

std::string ContentFilePath(std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  const std::string& root = Assets::ContentRoot();
  if (root.empty()) return std::string(path);
  return root + (root.back() == '/' ? "" : "/") + std::string(path);
}

std::string ContentLabel(std::string_view path) {
  std::string root = Assets::ContentRoot();
  // The closing slash makes the prefix end at a folder: root "data" must not match
  // "database/a.json".
  if (!root.empty() && root.back() != '/') root += '/';
  if (!root.empty() && path.size() > root.size() && path.substr(0, root.size()) == root)
    return std::string(path.substr(root.size()));
  return std::string(path);
}

std::string WithJsonExtension(std::string_view path) {
  std::string p(path);
  // The length test guards the subtraction, which would wrap round for shorter names.
  if (p.size() < 5 || p.compare(p.size() - 5, 5, ".json") != 0) p += ".json";
  return p;
}

bool IsSafeContentPath(std::string_view p) { return Assets::IsContentPath(p); }

void LogErrors(const std::vector<std::string>& errors, const std::string& summary) {
  constexpr std::size_t kMaxLines = 50;
  for (std::size_t i = 0; i < errors.size() && i < kMaxLines; ++i) Log::Error(errors[i]);
  // With 53 errors, 50 are written and this line reports 3 more.
  if (errors.size() > kMaxLines) Log::Error("... and " + std::to_string(errors.size() - kMaxLines) + " more errors");
  Log::Error(summary);
}

}  // namespace qm
