// Day and night looks, and the water waves.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "city/day_night.h"
#include "city_world.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/render/settings.h"

namespace Gridwell::Testing {
namespace {

using qm::Asset;
using qm::GameObject;
using qm::Material;

Asset<Material> NewMaterial(const char* name) {
  auto m = std::make_shared<Material>("standard");
  m->name = name;
  return Asset<Material>(m, name);
}

// Holds one day and one night material for the walls, a pair of skies, a sun, and a material that
// is in neither list. Tests build their objects first and call Make last, because the look is
// picked on activation.
class DayNightTest : public CityWorld {
 protected:
  DayNightTest() {
    day = NewMaterial("wallDay");
    night = NewMaterial("wallNight");
    other = NewMaterial("glass");
    skyDay = NewMaterial("skyDay");
    skyNight = NewMaterial("skyNight");
    sun = GameObject::Create("Sun");
    // A colour other than black, so that the night's change to black shows up in the checks.
    sun->AddComponent<qm::Light>()->color = qm::Color{1, 0.9f, 0.8f, 1};
  }
  // Without a parent the object becomes a root, outside any city. The order of the materials is
  // the order of the slots that the tests index.
  qm::MeshRenderer* RendererUnder(GameObject* parent, std::vector<Asset<Material>> mats) {
    GameObject* go = GameObject::Create("Building", parent ? parent->transform() : nullptr);
    auto* r = go->AddComponent<qm::MeshRenderer>();
    r->SetSharedMaterials(std::move(mats));
    return r;
  }
  qm::MeshRenderer* StreetLight(GameObject* parent) {
    GameObject* go = GameObject::Create("_LightV", parent ? parent->transform() : nullptr);
    return go->AddComponent<qm::MeshRenderer>();
  }
  // Created inactive so the fields are set before it picks its look.
  DayNight* Make(bool atNight) {
    GameObject* go = GameObject::Create("DayNight");
    go->SetActive(false);
    auto* dn = go->AddComponent<DayNight>();
    // One entry in each list: wallDay has wallNight as its counterpart.
    dn->materialDay = {day};
    dn->materialNight = {night};
    dn->skyboxDay = skyDay;
    dn->skyboxNight = skyNight;
    dn->directionalLight = sun;
    dn->setNightOnEnable = atNight;
    go->SetActive(true);
    return dn;
  }
  Asset<Material> day, night, other, skyDay, skyNight;
  GameObject* sun;
};

TEST_F(DayNightTest, NightSwapsCityMaterialsSkySunAndStreetLightsAndDayBringsThemBack) {
  GameObject* city = GameObject::Create("City-Maker");
  GameObject* block = GameObject::Create("Block", city->transform());
  // The day material sits in the second slot, so a swap that looked at the first slot alone would
  // fail here.
  qm::MeshRenderer* wall = RendererUnder(block, {other, day});  // deep under City-Maker, two slots
  qm::MeshRenderer* outside = RendererUnder(nullptr, {day});     // not part of the city
  qm::MeshRenderer* lampInCity = StreetLight(block);
  qm::MeshRenderer* lampOutside = StreetLight(nullptr);
  // Made after the walls and lamps, so that they exist when the component is activated and
  // switches to night.
  DayNight* dn = Make(true);

  EXPECT_TRUE(dn->isNight);
  EXPECT_TRUE(wall->sharedMaterials()[1] == night);
  EXPECT_TRUE(wall->sharedMaterials()[0] == other);  // in neither list: kept
  EXPECT_TRUE(outside->sharedMaterials()[0] == day);
  EXPECT_TRUE(qm::RenderSettings::skybox == skyNight);
  EXPECT_EQ(sun->GetComponent<qm::Light>()->color, (qm::Color{0, 0, 0, 1}));
  EXPECT_TRUE(lampInCity->enabled());
  EXPECT_TRUE(lampOutside->enabled());  // street lights anywhere are switched

  // The same component now goes the other way, which checks that the wall's slot returns to the
  // very material it began with.
  dn->SetTimeOfADay(false);
  EXPECT_TRUE(wall->sharedMaterials()[1] == day);
  EXPECT_TRUE(qm::RenderSettings::skybox == skyDay);
  EXPECT_FALSE(lampInCity->enabled());
  EXPECT_FALSE(lampOutside->enabled());
  // The sun is not given a day colour back: it stays as the night left it.
  EXPECT_EQ(sun->GetComponent<qm::Light>()->color, (qm::Color{0, 0, 0, 1}));
}

TEST_F(DayNightTest, WithoutCityMakerOnlySkyAndSunChange) {
  qm::MeshRenderer* wall = RendererUnder(nullptr, {day});
  qm::MeshRenderer* lamp = StreetLight(nullptr);
  // Switched off beforehand, since a lamp that was already on could not show whether the night had
  // touched it.
  lamp->SetEnabled(false);
  Make(true);
  // The wall uses a listed day material, so it keeps it for want of a City-Maker and not for want
  // of a match.
  EXPECT_TRUE(wall->sharedMaterials()[0] == day);
  EXPECT_FALSE(lamp->enabled());
  EXPECT_TRUE(qm::RenderSettings::skybox == skyNight);
  EXPECT_EQ(sun->GetComponent<qm::Light>()->color, (qm::Color{0, 0, 0, 1}));
}

TEST_F(DayNightTest, WaterOffsetsAreTheFractionalWaveTravel) {
  Asset<Material> water = NewMaterial("water");
  // Different speeds per axis, one of them negative, so that mixed-up components or a wrong sign
  // would show.
  water->SetVector("WaveSpeed", {1.0f, -2.0f, 0.5f, 0.0f});
  water->SetFloat("_WaveScale", 4.0f);
  GameObject* go = GameObject::Create("Water");
  go->AddComponent<qm::MeshRenderer>()->SetSharedMaterial(water);
  go->AddComponent<WaterSample>();
  Run(3.0);
  // After about 3 s this is 3 / 20 * 4 = 0.6, so the expected offsets are about 0.6, 0.8 and 0.3.
  const float t = qm::Time::time() / 20.0f * 4.0f;
  const qm::Vector4 o = water->GetVector("_WaveOffset");
  // Subtracting the floor keeps negative travel in range: -1.2 gives -1.2 + 2 = 0.8, where cutting
  // off the whole part would give -0.2.
  auto frac = [](float v) { return v - std::floor(v); };
  EXPECT_NEAR(o.x, frac(t), 1e-5);
  EXPECT_NEAR(o.y, frac(-2.0f * t), 1e-5);
  EXPECT_NEAR(o.z, frac(0.5f * t), 1e-5);
  // The y axis travels backwards, so it is the one that could leave the range from 0 up to 1.
  EXPECT_GE(o.y, 0.0f);
  EXPECT_LT(o.y, 1.0f);
}

}  // namespace
}  // namespace Gridwell::Testing
