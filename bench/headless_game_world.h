#pragma once
// The engine subsystems of a headless game run, as the game binary adds them with --headless:
// null renderer, silent audio, real physics, the simulated ad network with no fill (so no
// advert ever pauses a measured frame) and the scene loader last.

#include <memory>
#include <string>

#include "platform/ads/ad_network_subsystem.h"
#include "platform/ads/ad_settings.h"
#include "platform/anim/tween.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/render_subsystem.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/ui_subsystem.h"

namespace Quillmoor::Bench {

inline void AddHeadlessGameSubsystems(qm::World& world) {
  world.AddSubsystem(std::make_unique<qm::InputSubsystem>());
  world.AddSubsystem(qm::RenderSubsystem::CreateNull());
  world.AddSubsystem(std::make_unique<qm::AudioSubsystem>());
  world.AddSubsystem(std::make_unique<qm::UiSubsystem>());
  world.AddSubsystem(std::make_unique<qm::PhysicsSubsystem>());
  qm::TweenSubsystem::Install(world);
  qm::AdSettings ads;
  std::string error;
  qm::LoadAdSettingsFile(std::string(QM_CONTENT_DIR) + "/config/ads.json", ads, error);
  qm::ParseAdSettings("fill=0", ads, error);
  qm::AdNetworkSubsystem::Install(world, ads);
  world.AddSubsystem(std::make_unique<qm::SceneSubsystem>());
}

}  // namespace Quillmoor::Bench
