#pragma once
// Kept for code written against the old link-time hook: the ads code now reaches the scene flow
// through the scene event hub (SceneEvents::OnAllowSceneActivation), which the running scene
// transition listens to; nothing outside this header defines anything for it. New code sends
// SceneEvents::SendAllowSceneActivation() directly.

#include "app/scene_events.h"

namespace Quillmoor::Scenes {

// Deprecated: use SceneEvents::SendAllowSceneActivation().
inline void AllowHeldSceneActivation() { SceneEvents::SendAllowSceneActivation(); }

}  // namespace Quillmoor::Scenes
