#pragma once
// A headless world over the game's real content: prefabs, materials and sounds load from the
// content folder, with physics, audio and an in-memory store.

#include <gtest/gtest.h>

#include <memory>

#include "platform/audio/audio.h"
#include "platform/core/gameobject.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/material.h"
#include "platform/scene/resources.h"
#include "platform/store/store.h"

namespace Quillmoor::testing {

class ContentWorld : public ::testing::Test {
 protected:
  ContentWorld() {
    qm::Assets::SetContentRoot(QM_CONTENT_DIR);
    qm::RegisterAudioClipLoader();
    qm::Material::RegisterLoaders();
    world.AddSubsystem(std::make_unique<qm::PhysicsSubsystem>());
    world.AddSubsystem(std::make_unique<qm::AudioSubsystem>());
    qm::Prefs::Install(&store);
  }
  ~ContentWorld() override { qm::Prefs::Install(nullptr); }

  // An instance of the prefab at `path` (a content path without ".json"); null, with the case
  // failed, when it does not load.
  qm::GameObject* Place(const char* path) {
    const qm::GameObject* prefab = qm::Resources::Load(path);
    EXPECT_NE(prefab, nullptr) << path;
    return prefab ? qm::Instantiate(prefab) : nullptr;
  }

  qm::MemoryStore store;
  qm::World world;
};

}  // namespace Quillmoor::testing
