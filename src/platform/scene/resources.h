#pragma once
// Prefab templates loaded by content path, for code that creates objects from them
// (Instantiate). A template is built once per World into its templateStore() scene, where it
// never receives lifecycle calls, and is cached until the World goes.

#include <string_view>
#include <vector>

namespace qm {

class GameObject;

class Resources {
 public:
  // Templates of every "*.json" prefab directly in content/<folder>, sorted by file name in
  // byte order ("Bus.json" < "hatch.json": capitals first). A prefab that fails to load is
  // reported and left out. Empty (with an error) when the folder does not exist.
  static std::vector<GameObject*> LoadAll(std::string_view folder);
  // The template of content/<path>.json ("Prefabs/Cars/Hatchback"); null with an error when
  // it is missing or broken.
  static GameObject* Load(std::string_view path);
};

}  // namespace qm
