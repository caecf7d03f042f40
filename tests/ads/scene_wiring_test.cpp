// The ad components as a scene file authors them: field names, references and the
// scene-bound unlock, loaded through the scene loader. The countdown's label is referred to by
// its object alone, so the reference may land on another of its components (its Transform).

#include <string>

#include "ads/local_time.h"
#include "ads_fixture.h"
#include "platform/core/gameobject.h"
#include "platform/scene/scene_loader.h"

namespace Quillmoor::Ads::Testing {
namespace {

constexpr const char* kMenu = R"({
  "scene": "Garage",
  "objects": [
    { "id": "transition", "components": [
        { "type": "ISController", "fields": { "_secondsInterval": 2 } },
        { "type": "AdInitializator", "fields": { "_showBanner": false, "_showInterstitial": true } } ] },
    { "id": "car2", "active": false },
    { "id": "unlock", "components": [
        { "type": "RewardedConstraint", "fields": {
            "_adInitializator": { "ref": "transition" },
            "_hash": "0d6f4a8e-1b2c-4d3e-9f40-5a6b7c8d9e0f",
            "_adWatchFinished": [ { "target": "car2", "component": "GameObject", "method": "SetActive", "args": [true] } ] } } ] },
    { "id": "label", "components": [ { "type": "TestLabel" } ] },
    { "id": "daily", "components": [
        { "type": "RewardCountdown", "fields": {
            "_automaticStart": true, "_countdownMinutes": 1, "_countdownSeconds": 30,
            "_countdownText": { "ref": "label" },
            "_countdownTimeFormat": "m\\:ss", "_readyText": "Ready" } } ] }
  ]
})";

using SceneWiringTest = AdsTest;

TEST_F(SceneWiringTest, AMenuSceneFileWiresTheAdObjectsTheGateAndTheDailyReward) {
  Menu::DailyReward::LocalTime::SetSource([] { return std::int64_t{1000000}; });
  qm::Prefs::SetInt("0d6f4a8e-1b2c-4d3e-9f40-5a6b7c8d9e0f", 1);  // watched in an earlier session
  InstallNetwork();
  qm::PreparedScene prepared = qm::SceneLoader::BeginText(kMenu, "scenes/Garage.json");
  while (prepared.Step()) {
  }
  ASSERT_TRUE(prepared.ok()) << (prepared.errors().empty() ? "" : prepared.errors().front());
  qm::Scene* scene = world.CreateScene("Garage");
  world.SetActiveScene(scene);
  ASSERT_TRUE(prepared.Build(scene).ok);
  Run(1);
  EXPECT_NE(qm::GameObject::Find("car2"), nullptr) << "the stored watch unlocks at once";
  EXPECT_TRUE(net->IsInitialized());
  EXPECT_TRUE(net->Banner().loaded);
  EXPECT_FALSE(net->Banner().visible) << "this scene shows no banner";
  EXPECT_EQ(qm::GameObject::Find("label")->GetComponent<TestLabel>()->text, "1:29");
  auto* controller = qm::GameObject::Find("transition")->GetComponent<ISController>();
  EXPECT_EQ(controller->secondsInterval(), 2);
  Run(1.25);
  EXPECT_TRUE(controller->IsReadyInterstitial());
}

}  // namespace
}  // namespace Quillmoor::Ads::Testing
