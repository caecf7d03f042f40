// Interface objects authored in a scene file: every widget's fields load by name, and the
// loaded interface answers scripted clicks as built in code does.

#include "platform/scene/scene_loader.h"
#include "ui_fixture.h"

namespace qm::test {
namespace {

// Call targets refer to an object's id, such as "probe", while the test looks objects up by name.
// The slider's value of 40 lies beyond its maximum of 10 on purpose, to show the clamping on load.
// The timer, the dropdown and the event system have no checks of their own below; they need only
// load without errors.
constexpr const char* kScene = R"json({
  "scene": "UiScene",
  "objects": [
    { "id": "probe", "components": [ { "type": "UiProbe" } ] },
    { "id": "canvas", "name": "Canvas",
      "components": [ { "type": "Canvas", "fields": { "scaleMode": 1, "referenceResolution": [400, 300], "sortingOrder": 2 } } ],
      "children": [
        { "id": "play", "name": "Play",
          "components": [
            { "type": "RectTransform", "fields": { "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                                   "anchoredPosition": [10, 10], "sizeDelta": [100, 40] } },
            { "type": "Image", "fields": { "sprite": {"asset": "sprites/roundedPanel"}, "type": 1, "color": "#3388ffff" } },
            { "type": "Button", "fields": {
                "colors": { "disabledColor": [0.1, 0.1, 0.1, 0.5] },
                "onClick": [ { "target": "probe", "component": "UiProbe", "method": "Hit", "args": [] } ] } } ],
          "children": [
            { "id": "caption", "components": [
                { "type": "RectTransform", "fields": { "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] } },
                { "type": "Text", "fields": { "text": "Play", "fontSize": 20, "alignment": 4 } } ] } ] },
        { "id": "timer", "components": [
            { "type": "RectTransform", "fields": { "anchoredPosition": [0, 100], "sizeDelta": [60, 60] } },
            { "type": "Image", "fields": { "sprite": {"asset": "sprites/circle"}, "type": 3, "fillMethod": 4,
                                           "fillAmount": 0.5, "raycastTarget": false } } ] },
        { "id": "volume", "name": "Volume", "components": [
            { "type": "RectTransform", "fields": { "anchoredPosition": [0, 0], "sizeDelta": [200, 20] } },
            { "type": "Slider", "fields": { "minValue": 0, "maxValue": 10, "wholeNumbers": true, "value": 40,
                "onValueChanged": [ { "target": "probe", "component": "UiProbe", "method": "OnFloat", "dynamic": true } ] } } ] },
        { "id": "quality", "components": [
            { "type": "RectTransform", "fields": { "anchoredPosition": [0, -60], "sizeDelta": [120, 20] } },
            { "type": "Dropdown", "fields": { "options": ["Low", "High"], "value": 1 } } ] },
        { "id": "pedal", "name": "Pedal", "components": [
            { "type": "RectTransform", "fields": { "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0], "sizeDelta": [50, 80] } },
            { "type": "Image" },
            { "type": "EventTrigger", "fields": { "triggers": [
                { "eventID": 2, "callback": [ { "target": "probe", "component": "UiProbe", "method": "Hit", "args": [] } ] },
                { "eventID": 3, "callback": [ { "target": "probe", "component": "UiProbe", "method": "Hit", "args": [] } ] } ] } } ] },
        { "id": "shade", "name": "Shade", "active": false, "components": [
            { "type": "RectTransform", "fields": { "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] } },
            { "type": "Image", "fields": { "color": [0, 0, 0, 0.5] } },
            { "type": "CanvasGroup", "fields": { "alpha": 0.5, "blocksRaycasts": true } } ] }
      ] },
    { "id": "events", "components": [ { "type": "EventSystem" } ] }
  ]
})json";

TEST_F(UiTest, AnInterfaceLoadedFromASceneFileAnswersClicks) {
  PreparedScene prepared = SceneLoader::BeginText(kScene, "UiScene.json");
  // Preparation runs in steps until Step returns false. Errors are checked before Build, which
  // puts the objects into the active scene.
  while (prepared.Step()) {
  }
  ASSERT_TRUE(prepared.ok()) << testing::PrintToString(prepared.errors());
  LoadResult r = prepared.Build(world.activeScene());
  ASSERT_TRUE(r) << r.ErrorText();
  // The probe has no name in the scene, so it is found by type. Its count runs on through the
  // whole test, and each expectation below builds on the one before.
  UiProbe* probe = world.FindObjectOfType<UiProbe>();
  ASSERT_NE(probe, nullptr);

  // Scaled ×2 from 400 × 300 to the 800 × 600 screen.
  GameObject* play = GameObject::Find("Play");
  // Position (10, 10) and size (100, 40) are doubled to (20, 20) and (200, 80).
  EXPECT_EQ(UiSubsystem::ScreenRectOf(play), Rect(20, 20, 200, 80));
  EXPECT_TRUE(play->GetComponent<Image>()->sprite);
  EXPECT_TRUE(ui->ClickObject("Play"));
  EXPECT_EQ(probe->calls, 1);

  // Loaded values are kept in range without raising the change event.
  Slider* volume = GameObject::Find("Volume")->GetComponent<Slider>();
  // The authored 40 is cut to 10, and the count is still the 1 from the click on Play.
  EXPECT_EQ(volume->value(), 10.0f);
  EXPECT_EQ(probe->calls, 1);
  // wholeNumbers rounds 3.4 to 3. The binding is dynamic, so OnFloat receives the slider's rounded
  // value, not the one passed in.
  volume->SetValue(3.4f);
  EXPECT_EQ(probe->lastFloat, 3.0f);
  EXPECT_EQ(probe->calls, 2);

  GameObject* pedal = GameObject::Find("Pedal");
  const Vector2 centre = UiSubsystem::ScreenRectOf(pedal).center();
  // The pedal has two trigger entries bound to the same method, so the press and the release each
  // add one call.
  ui->PointerDown(centre);
  EXPECT_EQ(probe->calls, 3);
  ui->PointerUp(centre);
  EXPECT_EQ(probe->calls, 4);

  // The shade covers everything once shown: the click lands on it.
  EXPECT_EQ(GameObject::Find("Shade"), nullptr) << "authored inactive";
  // The true argument includes inactive objects, which Find above does not return. The shade holds
  // the scene's only CanvasGroup, so the type is enough to identify it.
  world.FindObjectOfType<CanvasGroup>(true)->gameObject()->SetActive(true);
  // Play is found, hence true, but the shade blocks the pointer and the count stays at 4. Its half
  // alpha does not let clicks through.
  EXPECT_TRUE(ui->ClickObject("Play"));
  EXPECT_EQ(probe->calls, 4);
  // A frame has to run before textsDrawn has anything to count; Play's caption supplies at least
  // one text.
  world.Step(0.02);
  EXPECT_GE(ui->textsDrawn(), 1);
}

TEST_F(UiTest, AMissingSpriteIsALoadError) {
  PreparedScene prepared = SceneLoader::BeginText(R"json({ "scene": "Bad", "objects": [
    { "id": "canvas", "components": [ { "type": "Canvas" } ], "children": [
      { "id": "img", "components": [ { "type": "Image", "fields": { "sprite": {"asset": "sprites/nothingLikeThis"} } } ] } ] } ] })json",
                                                  "Bad.json");
  while (prepared.Step()) {
  }
  // The missing sprite may be reported while preparing or while building, and the test accepts
  // either. Build is called only after a good preparation; otherwise r stays a default result and
  // the text comes from the preparation errors.
  LoadResult r = prepared.ok() ? prepared.Build(world.activeScene()) : LoadResult{};
  const std::string text = prepared.ok() ? r.ErrorText() : testing::PrintToString(prepared.errors());
  EXPECT_FALSE(prepared.ok() && r.ok);
  // Failing is not enough: the message must name the asset, so that a scene's author can find the
  // bad entry.
  EXPECT_NE(text.find("nothingLikeThis"), std::string::npos) << text;
}

}  // namespace
}  // namespace qm::test
