#pragma once
// A headless world with the interface subsystem, an 800 × 600 screen and helpers that build
// canvases and rectangles in code.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/settings.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_subsystem.h"
#include "platform/ui/widgets.h"

namespace qm::test {

// Records what scene-bound calls deliver (registered in ui_fixture.cpp).
class UiProbe final : public Component {
  QM_COMPONENT(UiProbe)

 public:
  int calls = 0;
  bool lastBool = false;
  int lastInt = -1;
  float lastFloat = -1;
  void Hit() { ++calls; }
  void OnBool(bool b) { ++calls; lastBool = b; }
  void OnInt(int i) { ++calls; lastInt = i; }
  void OnFloat(float f) { ++calls; lastFloat = f; }
  template <class V>
  void Reflect(V& v) {
    v.Method("Hit", &UiProbe::Hit);
    v.Method("OnBool", &UiProbe::OnBool);
    v.Method("OnInt", &UiProbe::OnInt);
    v.Method("OnFloat", &UiProbe::OnFloat);
  }
};

// Binds probe.method to the event, with the event's value as the argument when dynamic.
void Bind(SceneEvent& event, UiProbe* probe, const char* method, bool dynamic);

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::Reset();
    Screen::SetCurrentSize(800, 600);
    ui = world.AddSubsystem(std::make_unique<UiSubsystem>());
    ui->readInput = false;
  }
  void TearDown() override { Screen::SetCurrentSize(1280, 720); }

  GameObject* MakeCanvas(std::string name = "Canvas", int sortingOrder = 0) {
    GameObject* go = GameObject::Create(std::move(name));
    Canvas* c = go->AddComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    return go;
  }
  // A rectangle with both anchors and the pivot at the bottom left of its parent.
  GameObject* MakeRect(std::string name, GameObject* parent, Rect r) {
    GameObject* go = GameObject::Create(std::move(name), parent->transform());
    RectTransform* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->anchoredPosition = {r.x, r.y};
    rt->sizeDelta = {r.width, r.height};
    return go;
  }
  GameObject* MakeImage(std::string name, GameObject* parent, Rect r) {
    GameObject* go = MakeRect(std::move(name), parent, r);
    go->AddComponent<Image>();
    return go;
  }
  Button* MakeButton(std::string name, GameObject* parent, Rect r) {
    GameObject* go = MakeImage(std::move(name), parent, r);
    return go->AddComponent<Button>();
  }

  World world;
  UiSubsystem* ui = nullptr;
};

}  // namespace qm::test
