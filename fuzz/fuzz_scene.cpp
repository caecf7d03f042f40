// Scene and prefab files from hostile bytes: read, parse, validate, and (when valid) build into
// a world of their own, which is then destroyed. The first byte picks scene or prefab.

#include <cstddef>
#include <cstdint>
#include <string>

#include "game_types.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/scene/resources.h"
#include "platform/scene/scene_loader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qm::Log::SetLevel(qm::LogLevel::Off);
  Quillmoor::RegisterGameTypes();
  qm::Assets::SetContentRoot(QM_CONTENT_DIR);  // nested prefabs resolve against the real content
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto kind = (data[0] & 1) ? qm::SceneLoader::Kind::Prefab : qm::SceneLoader::Kind::Scene;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  qm::PreparedScene prepared = qm::SceneLoader::BeginText(std::move(text), "fuzz.json", kind);
  while (prepared.Step()) {
  }
  if (!prepared.ok()) return 0;
  qm::World world;
  qm::LoadResult built = prepared.Build(world.CreateScene("Fuzz"));
  (void)built;
  return 0;
}
