#pragma once
// A headless world over the game's real content: prefabs, materials and sounds load from the
// content folder, with physics, audio and an in-memory store installed as the game's store.
// Driving tests ask for the input subsystem (before physics, as the game orders them) and a flat
// ground: a two-triangle mesh, whose wheel contacts are exact where a huge box's would not be.

#include <gtest/gtest.h>

#include <memory>

#include "platform/audio/audio.h"
#include "platform/core/gameobject.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/material.h"
#include "platform/scene/resources.h"
#include "platform/store/store.h"

namespace Quillmoor::testing {

class ContentWorld : public ::testing::Test {
 protected:
  struct Options {
    bool input = false;       // an input subsystem, stepped before physics
    float groundHalf = 0;     // half the side of a flat ground at y = 0, metres; 0: no ground
  };

  ContentWorld() : ContentWorld(Options{}) {}
  explicit ContentWorld(Options o) {
    qm::Assets::SetContentRoot(QM_CONTENT_DIR);
    qm::RegisterAudioClipLoader();
    qm::Material::RegisterLoaders();
    if (o.input) world.AddSubsystem(std::make_unique<qm::InputSubsystem>());
    world.AddSubsystem(std::make_unique<qm::PhysicsSubsystem>());
    audio = world.AddSubsystem(std::make_unique<qm::AudioSubsystem>());
    qm::Prefs::Install(&store);
    if (o.groundHalf > 0) {
      const float h = o.groundHalf;
      qm::GameObject::Create("Ground")->AddComponent<qm::MeshCollider>()->SetTriangles(
          {{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}}, {0, 1, 2, 0, 2, 3});
    }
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
  qm::AudioSubsystem* audio = nullptr;
};

}  // namespace Quillmoor::testing
