// The shipped cars' headlights: off by day, dipped beams and the fill lamp on when the sun goes
// dark, full beam on the L key (narrower, longer, aimed higher), and off again by day.

#include <gtest/gtest.h>

#include <memory>

#include "platform/audio/audio.h"
#include "platform/core/gameobject.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/scripted_input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/scene/resources.h"
#include "platform/store/store.h"
#include "vehicle/headlights.h"
#include "content_world.h"

namespace Quillmoor {
namespace {

// Puts shipped car prefabs into a stepped world and checks how their lamps answer to the sun. The
// fixture makes one directional light, and the tests turn day into night by changing its colour,
// then step the world so the components can react before anything is read. Full beam is reached
// two ways: through the scripted L key, and through a HeadlightsSwitch that also shows or hides
// its button.
class HeadlightsTest : public testing::ContentWorld {
 protected:
  HeadlightsTest() : ContentWorld({.input = true}) {
    sun = qm::GameObject::Create("Sun")->AddComponent<qm::Light>();
    sun->type = qm::LightType::Directional;
    sun->color = qm::Color{1, 0.95f, 0.9f, 1};
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(0.02);
  }
  // Pitch of a beam in degrees, positive down.
  static float Pitch(const qm::Light* l) {
    // The angle may be given in 0 to 360, so a beam tilted 10 degrees up can read 350. Taking off
    // 360 makes that -10, which keeps the comparisons of dipped and full beam in order.
    const float x = l->transform()->localEulerAngles().x;
    return x > 180 ? x - 360 : x;
  }

  qm::ScriptedInput input;
  qm::Light* sun = nullptr;
};

TEST_F(HeadlightsTest, EveryCarLightsTheRoadAtNightOnlyAndSwitchesToFullBeam) {
  for (const char* name : {"Hatchback", "Saloon", "Roadster", "Suv", "Pickup", "Van"}) {
    // A failed ASSERT below ends the whole test, so later cars go untried; the trace names the one
    // that failed.
    SCOPED_TRACE(name);
    qm::GameObject* prefab = qm::Resources::Load(std::string("Prefabs/Cars/") + name);
    ASSERT_NE(prefab, nullptr);
    qm::GameObject* car = qm::Instantiate(prefab, {0, 0.05f, 0}, qm::Quaternion::identity());
    auto* lights = car->GetComponent<Headlights>();
    ASSERT_NE(lights, nullptr);
    // Both beams are indexed further down, so a wrong count has to stop the test here.
    ASSERT_EQ(lights->beams.size(), 2u);
    ASSERT_TRUE(lights->fill.get());
    sun->color = qm::Color{1, 0.95f, 0.9f, 1};
    Frames(2);
    for (const auto& b : lights->beams) {
      ASSERT_TRUE(b.get());
      EXPECT_EQ(b->type, qm::LightType::Spot);
      EXPECT_EQ(b->intensity, 0.0f);
      // In front of the car, pointing ahead.
      EXPECT_GT(car->transform()->InverseTransformPoint(b->transform()->position()).z, 1.0f);
    }
    EXPECT_EQ(lights->fill->intensity, 0.0f);

    sun->color = qm::Color{0, 0, 0, 1};  // the night look blacks the sun out
    Frames(1);
    const qm::Light* beam = lights->beams[0].get();
    EXPECT_GT(beam->intensity, 0.0f);
    EXPECT_GT(lights->fill->intensity, 0.0f);
    // Copied now because beam points at the live light, whose values change when full beam comes
    // on.
    const float dippedRange = beam->range, dippedAngle = beam->spotAngle, dippedPitch = Pitch(beam);
    EXPECT_GT(dippedPitch, 0.0f);  // aimed down, at the road
    // The road 20 m ahead lies inside the dipped cone and its reach.
    const qm::Vector3 toRoad = car->transform()->TransformPoint({0, 0, 20}) - beam->transform()->position();
    // spotAngle spans the whole cone, so the limit from its axis is half: a 60 degree cone reaches
    // 30 to each side.
    EXPECT_LT(qm::Vector3::Angle(beam->transform()->forward(), toRoad), dippedAngle * 0.5f);
    EXPECT_GT(dippedRange, 30.0f);

    // One press spans two frames, down then up. A second toggle on release would leave fullBeam
    // false.
    input.KeyDown(qm::KeyCode::L);
    Frames(1);
    input.KeyUp(qm::KeyCode::L);
    Frames(1);
    EXPECT_TRUE(lights->fullBeam);
    EXPECT_GT(beam->range, dippedRange);
    EXPECT_LT(beam->spotAngle, dippedAngle);
    EXPECT_LT(Pitch(beam), dippedPitch);
    // The checks above read only the first beam; this one catches a pair that switches unevenly.
    EXPECT_EQ(lights->beams[1]->range, beam->range);

    sun->color = qm::Color{1, 0.95f, 0.9f, 1};
    Frames(1);
    EXPECT_EQ(beam->intensity, 0.0f);
    EXPECT_EQ(lights->fill->intensity, 0.0f);
    qm::Destroy(car);
    Frames(1);
  }
}

TEST_F(HeadlightsTest, ASceneWithoutASunIsDark) {
  // The fixture's sun pointer is not cleared by this, so the rest of the test must not use it.
  qm::Destroy(sun->gameObject());
  Frames(1);
  qm::GameObject* car = qm::Instantiate(qm::Resources::Load("Prefabs/Cars/Hatchback"), {0, 0.05f, 0}, qm::Quaternion::identity());
  Frames(1);
  EXPECT_TRUE(car->GetComponent<Headlights>()->lit());
  EXPECT_GT(car->GetComponent<Headlights>()->beams[0]->intensity, 0.0f);
}

TEST_F(HeadlightsTest, TheBeamButtonShowsOnlyWhileTheLightsAreOnAndSwitchesTheBeam) {
  qm::GameObject* hud = qm::GameObject::Create("BeamControl");
  // As a child, the button can be hidden while the switch's own object stays active to show it
  // again.
  qm::GameObject* button = qm::GameObject::Create("BeamButton", hud->transform());
  auto* sw = hud->AddComponent<HeadlightsSwitch>();
  sw->_button = button;
  Frames(1);  // no car yet: nothing to switch
  EXPECT_FALSE(button->activeSelf());
  // With no car this must do nothing, and leave nothing behind that would upset the toggle below.
  sw->ToggleFullBeam();
  qm::GameObject* car = qm::Instantiate(qm::Resources::Load("Prefabs/Cars/Saloon"), {0, 0.05f, 0}, qm::Quaternion::identity());
  auto* lights = car->GetComponent<Headlights>();
  Frames(1);
  EXPECT_FALSE(button->activeSelf());  // by day
  sun->color = qm::Color{0, 0, 0, 1};
  Frames(1);
  EXPECT_TRUE(button->activeSelf());
  sw->ToggleFullBeam();
  EXPECT_TRUE(lights->fullBeam);
  // Daylight has to hide the button even though full beam was just chosen.
  sun->color = qm::Color{1, 1, 1, 1};
  Frames(1);
  EXPECT_FALSE(button->activeSelf());
}

}  // namespace
}  // namespace Quillmoor
