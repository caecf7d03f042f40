#pragma once
// A headless world for the level rules: manual clock of 1/64 s frames (exact in binary, so
// waits of whole seconds end on known frames), real physics, an in-memory store, and a level
// referee with its panels and a car tagged "Player", all built in code.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "level/parking.h"
#include "platform/audio/audio.h"
#include "platform/render/renderer.h"
#include "platform/ui/graphic.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/store/store.h"

namespace Quillmoor::testing {

class LevelWorld : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 64.0;

  LevelWorld() {
    qm::Prefs::Install(&store);
    world.AddSubsystem(std::make_unique<qm::PhysicsSubsystem>());
  }
  ~LevelWorld() override { qm::Prefs::Install(nullptr); }

  void Frame() { world.Step(kFrame); }
  void Run(double seconds) {
    for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5); i < n; ++i) Frame();
  }

  qm::GameObject* Panel(const std::string& name, bool active = false) {
    qm::GameObject* go = qm::GameObject::Create(name);
    go->SetActive(active);
    return go;
  }
  qm::Text* TextObject(const std::string& name, const std::string& text = "") {
    auto* t = qm::GameObject::Create(name)->AddComponent<qm::Text>();
    t->text = text;
    return t;
  }

  // The referee with every display it drives, the driving controls and the car. Nothing has
  // started yet: the first Frame() runs the Start steps.
  ParkingManager* MakeLevel() {
    controller = qm::GameObject::Create("Controller");
    car = qm::GameObject::Create("Car");
    car->SetTag("Player");
    car->AddComponent<qm::BoxCollider>();
    body = car->AddComponent<qm::Rigidbody>();
    body->useGravity = false;

    qm::GameObject* go = qm::GameObject::Create("Referee");
    go->SetTag("Manager");
    pm = go->AddComponent<ParkingManager>();
    pm->FinishMenu = Panel("FinishPanel");
    pm->FailedMenu = Panel("FailedPanel");
    pm->TimerCountMen = Panel("ParkedMenu");
    pm->TimeDownMenu = Panel("TimeDownMenu", true);
    pm->star1 = Panel("Stars1");
    pm->star2 = Panel("Stars2");
    pm->star3 = Panel("Stars3");
    pm->Helper = Panel("Helper");
    pm->CountDownText = TextObject("ParkedCount");
    pm->CollistionCountText = TextObject("CollisionCount", "0");
    pm->bestTime = TextObject("BestTime");
    pm->currentTime = TextObject("CurrentTime");
    pm->FinishScoreText = TextObject("FinishScore");
    pm->_text = TextObject("TimeText");
    pm->AlarmSound = go->AddComponent<qm::AudioSource>();
    pm->AlarmSound->playOnAwake = false;
    pm->clipSucces = Clip("win", 1.0f);
    pm->clipLost = Clip("lose", 1.0f);
    qm::GameObject* marking = qm::GameObject::Create("BayMarking");
    marking->AddComponent<qm::MeshFilter>()->primitive = "box";
    auto* renderer = marking->AddComponent<qm::MeshRenderer>();
    renderer->SetSharedMaterial(qm::Asset<qm::Material>(std::make_shared<qm::Material>("unlit"), "bay"));
    pm->ParkRenderer = renderer;
    return pm;
  }

  static qm::Asset<qm::AudioClip> Clip(const std::string& name, float seconds) {
    const int rate = 8000;
    return qm::Asset<qm::AudioClip>(
        std::make_shared<qm::AudioClip>(name, 1, rate, std::vector<float>(static_cast<std::size_t>(seconds * rate))), name);
  }

  // A fresh attempt: every object gone, the store empty, a new level built and started.
  void Restart(bool clearStore = true) {
    for (qm::GameObject* root : world.RootObjects(world.activeScene())) world.DestroyImmediate(root);
    if (clearStore)
      for (const auto& e : store.Keys()) store.DeleteKey(e.key);
    MakeLevel();
    Frame();
  }

  void SetFlags(bool corners, bool front, bool back) {
    pm->t0 = pm->t1 = pm->t2 = pm->t3 = corners;
    pm->tFront = front;
    pm->tBack = back;
  }
  qm::Color BayColour() const { return pm->ParkRenderer->material()->color(); }

  qm::MemoryStore store;
  qm::LogCapture log;
  qm::World world;
  ParkingManager* pm = nullptr;
  qm::GameObject* controller = nullptr;
  qm::GameObject* car = nullptr;
  qm::Rigidbody* body = nullptr;
};

}  // namespace Quillmoor::testing
