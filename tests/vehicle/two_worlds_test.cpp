// Two Worlds alive at once keep to themselves: each has the Sandbox loaded and its car driven
// (frames of the two taken in turn), and each ends bit for bit where it ends alone.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/gameobject.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/render/render_subsystem.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_subsystem.h"
#include "vehicle/vehicle_controller.h"

namespace Quillmoor {
namespace {

constexpr double kStep = 0.02;
constexpr int kFrames = 500;  // 10 s

struct Sandbox {
  // Steering -1 .. 1 held for the whole drive, full throttle.
  explicit Sandbox(float steer) : steer(steer) {
    qm::World::Scope use(world);
    qm::Random::InitState(7);
    world.AddSubsystem(std::make_unique<qm::InputSubsystem>());
    world.AddSubsystem(qm::RenderSubsystem::CreateNull(1280, 720));
    world.AddSubsystem(std::make_unique<qm::AudioSubsystem>());
    world.AddSubsystem(std::make_unique<qm::UiSubsystem>());
    world.AddSubsystem(std::make_unique<qm::PhysicsSubsystem>());
    EXPECT_TRUE(qm::SceneManager::LoadScene("Sandbox"));
    world.Step(kStep);
    qm::GameObject* player = qm::GameObject::FindWithTag("Player");
    car = player ? player->GetComponent<VehicleController2017>() : nullptr;
    qm::Input::SetAxisOverride("Vertical", 1.0f);
    qm::Input::SetAxisOverride("Horizontal", steer);
  }
  void Frame() { world.Step(kStep); }  // a World runs its frame as the current one

  struct Pose {
    qm::Vector3 position, velocity;
    qm::Quaternion rotation;
    float revs;
  };
  Pose pose() {
    qm::World::Scope use(world);
    return {car->rigid->position(), car->rigid->velocity(), car->rigid->rotation(), car->Revs};
  }

  float steer;
  qm::World world;
  VehicleController2017* car = nullptr;
};

bool SameBits(const Sandbox::Pose& a, const Sandbox::Pose& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class TwoWorlds : public ::testing::Test {
 protected:
  TwoWorlds() {
    qm::Prefs::Install(&store);
    qm::Assets::SetContentRoot(QM_CONTENT_DIR);
    qm::RegisterAudioClipLoader();
    qm::Material::RegisterLoaders();
  }
  ~TwoWorlds() override { qm::Prefs::Install(nullptr); }
  static Sandbox::Pose Alone(float steer) {
    Sandbox s(steer);
    EXPECT_NE(s.car, nullptr);
    for (int i = 0; i < kFrames; ++i) s.Frame();
    return s.pose();
  }
  qm::MemoryStore store;
};

TEST_F(TwoWorlds, EachDrivesItsOwnSandboxAsIfAloneAndSeesNoneOfTheOther) {
  const Sandbox::Pose leftAlone = Alone(-0.6f), rightAlone = Alone(0.4f);
  ASSERT_FALSE(SameBits(leftAlone, rightAlone)) << "the two drives must differ to show anything";

  auto left = std::make_unique<Sandbox>(-0.6f);
  auto right = std::make_unique<Sandbox>(0.4f);
  ASSERT_NE(left->car, nullptr);
  ASSERT_NE(right->car, nullptr);
  {
    // Neither World lists the other's objects, renderers, canvases or handles.
    qm::World::Scope use(left->world);
    EXPECT_EQ(qm::FindObjectsOfType<VehicleController2017>().size(), 1u);
    EXPECT_EQ(qm::Object::Resolve(right->car->handle()), nullptr);
    EXPECT_EQ(qm::Object::Resolve(left->car->handle()), left->car);
    for (const qm::MeshRenderer* r : qm::MeshRenderer::allRenderers()) ASSERT_EQ(r->world(), &left->world);
    for (const qm::Canvas* c : qm::Canvas::allCanvases()) ASSERT_EQ(c->world(), &left->world);
  }
  for (int i = 0; i < kFrames; ++i) {
    left->Frame();
    right->Frame();
  }
  EXPECT_TRUE(SameBits(left->pose(), leftAlone));
  EXPECT_TRUE(SameBits(right->pose(), rightAlone));
  // Torn down out of order: the one left keeps running as before.
  left.reset();
  right->Frame();
  EXPECT_EQ(qm::World::CurrentOrNull(), &right->world);
}

}  // namespace
}  // namespace Quillmoor
