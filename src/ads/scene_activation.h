#pragma once
// The one call the ads subsystem makes into the scene flow: let the scene load that the running
// transition holds back activate now. The scene-flow subsystem (src/app) defines it next to
// SceneTransition, as SceneTransition::AllowSceneActivation(); with no load pending it does
// nothing, and a second call is harmless. Test binaries of this folder define their own.

namespace Quillmoor::Scenes {

void AllowHeldSceneActivation();

}  // namespace Quillmoor::Scenes
