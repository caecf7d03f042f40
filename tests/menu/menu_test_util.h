#pragma once
// A small garage built from inline scene text in a world of its own, with an in-memory store
// and the menu's event hubs reset around each test.

#include <gtest/gtest.h>

#include <string>

#include "game/scene_events.h"
#include "menu/menu_ui_events.h"
#include "platform/core/event.h"
#include "platform/core/gameobject.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/scene/scene_loader.h"
#include "platform/store/store.h"

namespace Quillmoor::Menu::Testing {

class MenuTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 64.0;

  MenuTest() {
    Reset();
    qm::Prefs::Install(&store);
    qm::Assets::SetContentRoot(QM_CONTENT_DIR);
  }
  ~MenuTest() override {
    Reset();
    qm::Prefs::Install(nullptr);
  }
  static void Reset() {
    MenuUIEvents::Reset();
    PurchaseEvents::Reset();
    SceneEvents::Reset();
  }

  // Builds `objects` (a JSON array of objects) as the active scene; false on a load error.
  bool Load(const std::string& objects) {
    qm::PreparedScene p = qm::SceneLoader::BeginText(R"({"scene": "Test", "objects": )" + objects + "}", "test.json");
    while (p.Step()) {
    }
    if (!p.ok()) {
      ADD_FAILURE() << ::testing::PrintToString(p.errors());
      return false;
    }
    qm::Scene* scene = world.CreateScene("Test");
    world.SetActiveScene(scene);
    return p.Build(scene).ok;
  }
  void Frame() { world.Step(kFrame); }
  void Run(double seconds) {
    for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5); i < n; ++i) Frame();
  }
  template <class T>
  static T* Get(const std::string& name) {
    qm::GameObject* go = qm::GameObject::Find(name);
    return go ? go->GetComponent<T>() : nullptr;
  }
  static bool Active(const std::string& name) { return qm::GameObject::Find(name) != nullptr; }

  qm::MemoryStore store;
  qm::World world;
};

}  // namespace Quillmoor::Menu::Testing
