// Value controls (slider, toggle, drop-down) and the immediate-mode Gui.

#include "platform/core/registration.h"
#include "platform/input/scripted_input.h"
#include "platform/ui/gui.h"
#include "platform/ui/painter.h"
#include "ui_fixture.h"

namespace qm::test {
namespace {

// Gives each test a canvas and a probe that counts the events bound to it and keeps the last value
// received. The base SetUp runs first, so its preparations are in place before any object is made.
class Controls : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    canvas = MakeCanvas();
    probe = GameObject::Create("probe")->AddComponent<UiProbe>();
  }
  GameObject* canvas = nullptr;
  UiProbe* probe = nullptr;
};

TEST_F(Controls, SliderKeepsItsValueInRangeAndRaisesOnlyOnChange) {
  Slider* s = MakeImage("slider", canvas, {100, 100, 200, 20})->AddComponent<Slider>();
  Bind(s->onValueChanged, probe, "OnFloat", true);
  s->SetMaxValue(10);
  EXPECT_EQ(probe->calls, 0) << "the value 0 is still in range";

  struct Step {
    float set;
    float value;
    int calls;  // total so far
  };
  // Each step builds on the one before. With the range 0 to 10, 25 is cut to 10 and counts as a
  // change; 11 is cut to the same 10 and raises nothing; -3 is brought up to 0 and makes the third
  // call.
  const Step steps[] = {{4.0f, 4.0f, 1}, {4.0f, 4.0f, 1}, {25.0f, 10.0f, 2}, {11.0f, 10.0f, 2}, {-3.0f, 0.0f, 3}};
  for (const Step& st : steps) {
    s->SetValue(st.set);
    EXPECT_EQ(s->value(), st.value) << "set " << st.set;
    EXPECT_EQ(probe->calls, st.calls) << "set " << st.set;
  }
  EXPECT_EQ(probe->lastFloat, 0.0f);

  // Narrowing the range pulls the value in, and that is a change.
  s->SetValue(8);
  s->SetMaxValue(5);
  EXPECT_EQ(s->value(), 5.0f);
  EXPECT_EQ(probe->lastFloat, 5.0f);

  // Whole numbers round halves to even.
  s->SetWholeNumbers(true);
  // 2.5 tells this rounding apart from rounding halves up, which would give 3. Both inputs fit the
  // range 0 to 5 left from above, so the limits play no part.
  s->SetValue(2.5f);
  EXPECT_EQ(s->value(), 2.0f);
  s->SetValue(3.5f);
  EXPECT_EQ(s->value(), 4.0f);

  const int before = probe->calls;
  s->SetValueWithoutNotify(1);
  EXPECT_EQ(s->value(), 1.0f);
  EXPECT_EQ(probe->calls, before);
}

// The slider spans x 100 to 300, so a pointer at 150 is (150 - 100) / 200 = 0.25 of the way, or 25
// of 100; 250 gives 75, and 900 is held at the end.
TEST_F(Controls, SliderFollowsThePointerAndMovesItsFillAndHandle) {
  GameObject* go = MakeImage("slider", canvas, {100, 100, 200, 20});
  Slider* s = go->AddComponent<Slider>();
  GameObject* area = GameObject::Create("fill area", go->transform());
  area->AddComponent<RectTransform>()->StretchToParent();
  // The fill has no size of its own, so its width comes from its anchors within the stretched
  // area. It starts at zero and must reach the full 200 at the top value.
  GameObject* fill = MakeImage("fill", area, {0, 0, 0, 0});
  fill->GetComponent<RectTransform>()->anchorMax = {0, 1};
  s->fillRect = fill->GetComponent<RectTransform>();
  s->SetMaxValue(100);
  ui->PointerDown({150, 110});
  EXPECT_NEAR(s->value(), 25.0f, 1e-3f);
  ui->PointerMove({250, 300});  // off the slider vertically: only x counts
  EXPECT_NEAR(s->value(), 75.0f, 1e-3f);
  ui->PointerMove({900, 300});
  EXPECT_EQ(s->value(), 100.0f);
  ui->PointerUp({900, 300});
  EXPECT_NEAR(UiSubsystem::ScreenRectOf(fill).width, 200.0f, 1e-3f);

  s->SetInteractable(false);
  ui->PointerDown({110, 110});
  EXPECT_EQ(s->value(), 100.0f) << "a non-interactable slider ignores the pointer";
  ui->PointerUp({110, 110});
}

TEST_F(Controls, ToggleRaisesItsNewStateOnlyWhenItChanges) {
  GameObject* go = MakeImage("toggle", canvas, {100, 100, 40, 40});
  Toggle* t = go->AddComponent<Toggle>();
  Image* check = MakeImage("check", go, {5, 5, 30, 30})->GetComponent<Image>();
  t->graphic = check;
  Bind(t->onValueChanged, probe, "OnBool", true);
  ASSERT_TRUE(t->isOn());

  t->SetIsOn(true);
  EXPECT_EQ(probe->calls, 0);
  t->SetIsOn(false);
  EXPECT_EQ(probe->calls, 1);
  EXPECT_FALSE(probe->lastBool);
  EXPECT_FALSE(check->enabled()) << "the check mark shows only while on";

  ui->ClickAt({120, 120});
  EXPECT_TRUE(t->isOn());
  EXPECT_EQ(probe->calls, 2);
  EXPECT_TRUE(probe->lastBool);
  EXPECT_TRUE(check->enabled());

  // Off is set before the click, so a click that got through would turn the toggle on and show in
  // the last check.
  t->SetIsOnWithoutNotify(false);
  EXPECT_EQ(probe->calls, 2);
  t->SetInteractable(false);
  ui->ClickAt({120, 120});
  EXPECT_FALSE(t->isOn());
}

TEST_F(Controls, DropdownValueChangesAndTheOpenList) {
  GameObject* go = MakeImage("quality", canvas, {100, 400, 200, 30});
  Dropdown* d = go->AddComponent<Dropdown>();
  // The options must be there before SetValue is used, since the value is held within them: with
  // three options the highest is 2.
  d->options = {"Low", "Medium", "High"};
  Text* caption = MakeRect("caption", go, {0, 0, 200, 30})->AddComponent<Text>();
  d->captionText = caption;
  Bind(d->onValueChanged, probe, "OnInt", true);
  Button* under = MakeButton("under", canvas, {100, 300, 200, 30});  // where item 2 opens
  int underClicks = 0;
  under->onClick.AddListener(this, [&] { ++underClicks; });

  d->SetValue(0);
  EXPECT_EQ(probe->calls, 0);
  d->SetValue(2);
  EXPECT_EQ(probe->calls, 1);
  EXPECT_EQ(probe->lastInt, 2);
  EXPECT_EQ(caption->text, "High");
  d->SetValue(9);  // kept within the options: still 2, no change
  EXPECT_EQ(d->value(), 2);
  EXPECT_EQ(probe->calls, 1);

  // Items open below, the first nearest.
  ui->ClickObject(go);
  ASSERT_TRUE(d->expanded());
  // The box starts at y 400 and y grows upwards, so the first item, 30 high, lies at 370, directly
  // under it.
  EXPECT_EQ(d->ItemScreenRect(0), Rect(100, 370, 200, 30));
  EXPECT_EQ(ui->RaycastTop({700, 50}), go) << "the open list covers the screen";
  ui->ClickAt(d->ItemScreenRect(1).center());
  EXPECT_FALSE(d->expanded());
  EXPECT_EQ(d->value(), 1);
  EXPECT_EQ(probe->lastInt, 1);
  EXPECT_EQ(caption->text, "Medium");
  EXPECT_EQ(underClicks, 0) << "the item covered the button";

  // A press off the list closes it and goes no further.
  ui->ClickObject(go);
  ASSERT_TRUE(d->expanded());
  ui->ClickAt({700, 50});
  EXPECT_FALSE(d->expanded());
  EXPECT_EQ(d->value(), 1);
  ui->ClickObject(under->gameObject());
  EXPECT_EQ(underClicks, 1);
  world.Step(0.02);  // draws the closed drop-down and its caption without trouble
  EXPECT_GE(ui->textsDrawn(), 1);
}

// A game button built on the toolkit's: it keeps the click and the bindable operations.
class OneShotButton final : public Button {
  QM_COMPONENT(OneShotButton)

 public:
  bool disableOnClick = true;
  void OnEnable() override {
    Button::OnEnable();
    if (disableOnClick) onClick.AddListener(this, [this] { SetInteractable(false); });
  }
  template <class V>
  void Reflect(V& v) {
    // Without this call the fields inherited from Button would be missing from the reflected ones.
    ReflectButton(v);
    v.Field("DisableOnClick", disableOnClick);
  }
};
QM_REGISTER_TEST_COMPONENT(OneShotButton);

TEST_F(Controls, DerivedButtonsKeepClicksAndInheritedOperations) {
  GameObject* go = MakeImage("once", canvas, {0, 0, 100, 100});
  auto* b = go->AddComponent<OneShotButton>();
  Bind(b->onClick, probe, "Hit", false);
  ui->ClickAt({50, 50});
  // The first click reaches the probe and also switches the button off, so the second is ignored
  // and the count stays at 1.
  ui->ClickAt({50, 50});
  EXPECT_EQ(probe->calls, 1);
  EXPECT_FALSE(b->interactable());
  EXPECT_NE(OneShotButton::StaticType().FindMethod("Press"), nullptr);
  EXPECT_EQ(go->GetComponent<Button>(), b);
}

// ---- Immediate mode -------------------------------------------------------------------------------
class FpsWindow final : public Component {
  QM_COMPONENT(FpsWindow)

 public:
  Rect rect{10, 10, 220, 90};
  int drawn = 0;
  void OnGUI() override {
    // Feeding the returned rectangle back in is what makes a drag last: each frame starts from
    // where the one before left the window. Inside the body rect still has the old value, since
    // the assignment follows the call.
    rect = Gui::Window(0, rect, "", [this](int) {
      Gui::Label(Rect(0, 0, rect.width, rect.height), "60.0");
      ++drawn;
      Gui::DragWindow();
    });
  }
  template <class V>
  void Reflect(V&) {}
};
QM_REGISTER_TEST_COMPONENT(FpsWindow);

class GuiTest : public UiTest {
 protected:
  void SetUp() override {
    world.AddSubsystem(std::make_unique<InputSubsystem>());
    UiTest::SetUp();
  }
};

TEST_F(GuiTest, WindowsDrawTheirContentsAndFollowADrag) {
  FpsWindow* w = GameObject::Create("fps")->AddComponent<FpsWindow>();
  world.Step(0.02);
  EXPECT_EQ(w->drawn, 1);
  EXPECT_GE(ui->textsDrawn(), 1);

  // Gui space has its origin at the top left: the window at y 10..100 is at screen y 500..590.
  ScriptedInput input;
  // The screen is 600 high, so this point is 50, 40 in Gui space, inside the window. The press
  // gets a frame of its own before the move; going to 150, 460 is 100 right and 100 down, which
  // takes the window from 10, 10 to 110, 110.
  input.SetMousePosition({50, 560});
  input.MouseButton(0, true);
  world.Step(0.02);
  input.SetMousePosition({150, 460});
  world.Step(0.02);
  EXPECT_EQ(w->rect, Rect(110, 110, 220, 90));
  input.MouseButton(0, false);
  world.Step(0.02);
  input.SetMousePosition({400, 300});
  world.Step(0.02);
  EXPECT_EQ(w->rect, Rect(110, 110, 220, 90)) << "released: the window stays";

  // Outside a frame, Gui calls do nothing.
  EXPECT_EQ(Gui::Window(3, Rect(1, 2, 3, 4), "", [](int) { FAIL(); }), Rect(1, 2, 3, 4));
}

TEST(Painter, UsesTheTrueTypeFontAndMeasuresWrappedText) {
  ui_detail::Painter painter;
  EXPECT_TRUE(ui_detail::Painter::hasTrueTypeFont()) << "fonts-dejavu-core missing";
  // A wrap width of 0 means no wrapping, so only the line break makes a second line: 2 x 20 = 40.
  // With a width of 80 the six words need at least three lines, hence 60.
  const Vector2 one = painter.Measure("Parking", 20, 0);
  EXPECT_GT(one.x, 40);
  EXPECT_EQ(one.y, 20);
  const Vector2 two = painter.Measure("Parking\nLevel", 20, 0);
  EXPECT_EQ(two.y, 40);
  const Vector2 wrapped = painter.Measure("one two three four five six", 20, 80);
  EXPECT_LE(wrapped.x, 80.0f);
  EXPECT_GE(wrapped.y, 60.0f);
}

}  // namespace

}  // namespace qm::test
