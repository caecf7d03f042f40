#pragma once
// The scenes and play modes. A value's name is both the scene name handed to the scene
// loader ("City", "Garage") and the play mode stored under "CurrentScene".

#include <optional>
#include <string>
#include <string_view>

namespace Quillmoor::Scenes {

enum class SceneId : int { City = 0, Levels = 1, Online = 2, Night = 3, Garage = 4 };

const char* SceneIdName(SceneId id);
// The value named by text, exactly as written; nullopt for anything else.
std::optional<SceneId> ParseSceneId(std::string_view text);

}  // namespace Quillmoor::Scenes
