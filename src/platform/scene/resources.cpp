/*
 * Turns a content folder or path into prefab templates through the current SceneSubsystem, which
 * does the loading; no state is kept here. LoadAll collects the file stems first, sorts them and
 * only then requests the templates, so the order of loading does not depend on how the directory
 * lists its entries. Without a subsystem both calls give back nothing.
 */
#include "platform/scene/resources.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/core/log.h"
#include "platform/scene/content_path.h"
#include "platform/scene/scene_manager.h"

namespace qm {

std::vector<GameObject*> Resources::LoadAll(std::string_view folder) {
  std::vector<GameObject*> out;
  SceneSubsystem* s = SceneManager::Subsystem();
  if (!s) return out;
  std::string dir(folder);
  while (!dir.empty() && dir.back() == '/') dir.pop_back();
  if (!IsSafeContentPath(dir)) {
    Log::Error("Resources: bad folder '" + std::string(folder) + "'");
    return out;
  }
  std::error_code ec;
  std::filesystem::directory_iterator it(ContentFilePath(dir), ec);
  if (ec) {
    Log::Error("Resources: no folder '" + dir + "' in the content folder");
    return out;
  }
  std::vector<std::string> stems;
  try {
    for (const auto& entry : it) {
      std::error_code fec;
      if (!entry.is_regular_file(fec) || entry.path().extension() != ".json") continue;
      stems.push_back(entry.path().stem().string());
    }
  } catch (const std::exception& e) {
    Log::Error("Resources: cannot list '" + dir + "': " + e.what());
    return out;
  }
  // std::string compares bytes as unsigned chars: the documented, locale-free order.
  std::sort(stems.begin(), stems.end());
  // Stem "Bus" in folder "Prefabs/Cars" is requested as "Prefabs/Cars/Bus"; a null answer is
  // skipped, so the result can be shorter than the list of files.
  for (const auto& stem : stems)
    if (GameObject* t = s->LoadTemplate(dir + "/" + stem)) out.push_back(t);
  return out;
}

GameObject* Resources::Load(std::string_view path) {
  SceneSubsystem* s = SceneManager::Subsystem();
  return s ? s->LoadTemplate(path) : nullptr;
}

}  // namespace qm
