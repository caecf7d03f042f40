/*
 * Converts scene ids to names and back, with SceneIdName as the one source of spelling for both
 * directions.
 */
#include "app/scene_id.h"

namespace Quillmoor::Scenes {

const char* SceneIdName(SceneId id) {
  switch (id) {
    case SceneId::City: return "City";
    case SceneId::Levels: return "Levels";
    case SceneId::Online: return "Online";
    case SceneId::Night: return "Night";
    case SceneId::Garage: return "Garage";
  }
  return "City";
}

std::optional<SceneId> ParseSceneId(std::string_view text) {
  // An id left out of this list would parse as nullopt.
  for (SceneId id : {SceneId::City, SceneId::Levels, SceneId::Online, SceneId::Night, SceneId::Garage})
    if (text == SceneIdName(id)) return id;
  return std::nullopt;
}

}  // namespace Quillmoor::Scenes
