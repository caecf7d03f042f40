// Hit testing and pointer events: clicks, canvas groups, drawing order, triggers, queries.

#include "platform/input/scripted_input.h"
#include "ui_fixture.h"

namespace qm::test {
namespace {

// Two buttons on one canvas: A covers x 100 to 200 and y 100 to 150, B the same height from x 300
// to 400. A's click is counted twice, by a bound call in probe->calls and by a code listener in
// codeClicks, so either route can be checked alone.
class Clicks : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    canvas = MakeCanvas();
    a = MakeButton("A", canvas, {100, 100, 100, 50});
    b = MakeButton("B", canvas, {300, 100, 100, 50});
    probe = GameObject::Create("probe")->AddComponent<UiProbe>();
    Bind(a->onClick, probe, "Hit", false);
    a->onClick.AddListener(this, [this] { ++codeClicks; });
  }
  GameObject* canvas = nullptr;
  Button* a = nullptr;
  Button* b = nullptr;
  UiProbe* probe = nullptr;
  int codeClicks = 0;
};

TEST_F(Clicks, ClickOnTheButtonRaisesOnClickForBoundCallsAndListeners) {
  ui->ClickAt({150, 125});
  EXPECT_EQ(probe->calls, 1);
  EXPECT_EQ(codeClicks, 1);
  // The far edges are outside (a rect holds its minimum edge, not its maximum).
  ui->ClickAt({200, 125});
  // The top edge, y = 100 + 50, misses like the right edge above, while the minimum corner on the
  // next line hits. One more hit takes the count from 1 to 2.
  ui->ClickAt({150, 150});
  ui->ClickAt({100, 100});
  EXPECT_EQ(probe->calls, 2);
}

TEST_F(Clicks, OnlyDownAndUpOverTheSameButtonClick) {
  struct Case {
    const char* what;
    Vector2 down, up;
    int clicks;
  };
  // Each row gives the press point, the release point and the clicks expected on A. The last row
  // shows that the two points may differ as long as both lie on the same button.
  const Case cases[] = {
      {"both outside", {50, 50}, {60, 60}, 0},
      {"down outside, up on A", {50, 50}, {150, 125}, 0},
      {"down on A, up outside", {150, 125}, {50, 50}, 0},
      {"down on A, up on B", {150, 125}, {350, 125}, 0},
      {"down and up on A at different points", {110, 110}, {190, 140}, 1},
  };
  for (const Case& c : cases) {
    // All rows share one probe, so its count starts again for each.
    probe->calls = 0;
    ui->PointerDown(c.down);
    ui->PointerUp(c.up);
    EXPECT_EQ(probe->calls, c.clicks) << c.what;
  }
  // Leaving and coming back before the release still clicks.
  probe->calls = 0;
  // The press is remembered while the pointer is away. Only where the release lands decides, and
  // (150, 120) is on A again.
  ui->PointerDown({150, 125});
  ui->PointerMove({600, 500});
  ui->PointerMove({150, 120});
  ui->PointerUp({150, 120});
  EXPECT_EQ(probe->calls, 1);
}

// The disabled button is tried by pointer and by a direct Press(), and neither may raise onClick.
// The state can be read right after the pointer event, while the image's tint is compared only
// after a step.
TEST_F(Clicks, ANonInteractableButtonNeitherClicksNorTakesThePressAndShowsDisabled) {
  a->SetInteractable(false);
  ui->PointerDown({150, 125});
  EXPECT_NE(a->currentState(), SelectionState::Pressed);
  ui->PointerUp({150, 125});
  a->Press();
  EXPECT_EQ(probe->calls, 0);
  world.Step(0.02);
  EXPECT_EQ(a->GetComponent<Image>()->tint, a->colors.disabledColor);

  // Interactable again: the press shows, then the click lands.
  a->SetInteractable(true);
  ui->PointerDown({150, 125});
  EXPECT_EQ(a->currentState(), SelectionState::Pressed);
  world.Step(0.02);
  EXPECT_EQ(a->GetComponent<Image>()->tint, a->colors.pressedColor);
  ui->PointerUp({150, 125});
  EXPECT_EQ(probe->calls, 1);
}

TEST_F(Clicks, AChildGraphicPassesTheClickUpToItsButton) {
  // The label's rect is relative to the button, so on screen it spans x 110 to 160 and y 110 to
  // 130, and (115, 115) lies on both. The raycast returns the label itself; the click then goes to
  // the button above it in the tree.
  GameObject* label = MakeRect("label", a->gameObject(), {10, 10, 50, 20});
  label->AddComponent<Text>()->text = "Play";
  EXPECT_EQ(ui->RaycastTop({115, 115}), label);
  ui->ClickAt({115, 115});
  EXPECT_EQ(probe->calls, 1);
}

TEST_F(Clicks, CanvasGroupsBlockOrPassThePointerAndSwitchControlsOff) {
  // A full-screen overlay above the buttons.
  GameObject* overlay = MakeImage("overlay", canvas, {0, 0, 800, 600});
  CanvasGroup* group = overlay->AddComponent<CanvasGroup>();

  // ClickObject returns true here although the overlay takes the click, so its result does not say
  // that the button was pressed. Only the probe's count shows that.
  EXPECT_TRUE(ui->ClickObject("A"));
  EXPECT_EQ(probe->calls, 0) << "a blocking overlay swallows the click";
  EXPECT_EQ(ui->RaycastTop({150, 125}), overlay);

  group->blocksRaycasts = false;
  EXPECT_TRUE(ui->ClickObject("A"));
  EXPECT_EQ(probe->calls, 1) << "a non-blocking overlay lets it through";

  // A group above the button that is not interactable makes the button non-interactable.
  overlay->SetActive(false);
  // This group sits on the button's own object. Switching interactable off there reaches the
  // button through IsInteractable, without a call to its SetInteractable.
  CanvasGroup* own = a->gameObject()->AddComponent<CanvasGroup>();
  own->interactable = false;
  EXPECT_FALSE(a->IsInteractable());
  ui->ClickAt({150, 125});
  EXPECT_EQ(probe->calls, 1);
  own->interactable = true;
  ui->ClickAt({150, 125});
  EXPECT_EQ(probe->calls, 2);

  // An inactive or disabled raycast target catches nothing.
  a->GetComponent<Image>()->raycastTarget = false;
  ui->ClickAt({150, 125});
  EXPECT_EQ(probe->calls, 2);
}

// Destroy takes effect during the step, and the press record must be dropped with the object. The
// release that follows then finds nothing to click, and ClickObject returns false because no A is
// left.
TEST_F(Clicks, APressedButtonDestroyedBeforeTheReleaseIsForgotten) {
  ui->PointerDown({150, 125});
  EXPECT_EQ(ui->PressedObject(kScriptedPointerId), a->gameObject());
  Destroy(a->gameObject());
  world.Step(0.02);
  EXPECT_EQ(ui->PressedObject(kScriptedPointerId), nullptr);
  ui->PointerUp({150, 125});
  EXPECT_EQ(probe->calls, 0);
  EXPECT_FALSE(ui->ClickObject("A"));
}

TEST_F(UiTest, CanvasGroupAlphaMultipliesDownTheHierarchy) {
  GameObject* canvas = MakeCanvas();
  GameObject* outer = MakeRect("outer", canvas, {0, 0, 100, 100});
  GameObject* inner = MakeRect("inner", outer, {0, 0, 50, 50});
  GameObject* leaf = MakeImage("leaf", inner, {0, 0, 10, 10});
  outer->AddComponent<CanvasGroup>()->alpha = 0.5f;
  CanvasGroup* innerGroup = inner->AddComponent<CanvasGroup>();
  innerGroup->alpha = 0.4f;
  // Both groups count: 0.5 × 0.4 = 0.2. With ignoreParentGroups the outer factor drops out,
  // leaving 0.4. Disabling the inner group removes its alpha and its ignore flag together, so the
  // outer 0.5 applies again.
  EXPECT_NEAR(GroupStateOf(leaf).alpha, 0.2f, 1e-6f);
  innerGroup->ignoreParentGroups = true;
  EXPECT_NEAR(GroupStateOf(leaf).alpha, 0.4f, 1e-6f);
  innerGroup->SetEnabled(false);
  EXPECT_NEAR(GroupStateOf(leaf).alpha, 0.5f, 1e-6f);
}

TEST_F(UiTest, SortOrderThenLaterSiblingsAreOnTop) {
  GameObject* high = MakeCanvas("high", 5);
  GameObject* low = MakeCanvas("low", 0);
  GameObject* onHigh = MakeImage("onHigh", high, {0, 0, 100, 100});
  MakeImage("onLow", low, {0, 0, 100, 100});
  EXPECT_EQ(ui->RaycastTop({50, 50}), onHigh) << "higher sorting order wins though made first";

  GameObject* first = MakeImage("first", low, {200, 0, 100, 100});
  // The two images overlap from x = 250 to 300, and x = 260 falls in that strip, so sibling order
  // alone decides which one is hit.
  GameObject* second = MakeImage("second", low, {250, 0, 100, 100});
  EXPECT_EQ(ui->RaycastTop({260, 50}), second);
  second->transform()->SetAsFirstSibling();
  EXPECT_EQ(ui->RaycastTop({260, 50}), first);

  // The draw order is the hit order read backwards.
  world.Step(0.02);
  const auto& order = ui->drawOrder();
  // From back to front the list is now second, onLow, first, onHigh: the whole low canvas comes
  // before the high one, though the high one was made first.
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order.back()->gameObject(), onHigh);
  EXPECT_EQ(ui->meshesDrawn(), 4);

  EXPECT_EQ(ui->RaycastTop({700, 500}), nullptr);
}

// The toolkit keeps the shape of each canvas's tree between frames: every change to the tree
// (components, parents, sibling order, destruction) and every change it reads afresh (activity,
// enabled flags, canvas and group settings) shows in the next frame's draw and hit order.
TEST_F(UiTest, TheDrawListFollowsEveryChangeToTheTree) {
  GameObject* canvas = MakeCanvas();
  GameObject* a = MakeImage("a", canvas, {0, 0, 100, 100});
  GameObject* b = MakeImage("b", canvas, {0, 0, 100, 100});
  // Steps a frame before reading, so that each expectation sees a rebuilt draw list, then joins
  // the names from back to front.
  auto drawn = [&] {
    world.Step(0.02);
    std::string out;
    for (const Graphic* g : ui->drawOrder()) out += (out.empty() ? "" : " ") + g->gameObject()->name();
    return out;
  };
  EXPECT_EQ(drawn(), "a b");

  // A rect without a graphic adds nothing to the list. It shows up only once the Image is added.
  GameObject* c = MakeRect("c", canvas, {0, 0, 100, 100});
  EXPECT_EQ(drawn(), "a b");
  c->AddComponent<Image>();
  EXPECT_EQ(drawn(), "a b c");
  c->transform()->SetAsFirstSibling();
  EXPECT_EQ(drawn(), "c a b");
  // Children are drawn right after their parent and before the parent's next sibling, so b moves
  // between c and a.
  b->transform()->SetParent(c->transform(), false);
  EXPECT_EQ(drawn(), "c b a");

  a->SetActive(false);
  // Disabling c's Image hides only that graphic. Its child b is still drawn, whereas deactivating
  // a removes the object.
  c->GetComponent<Image>()->SetEnabled(false);
  EXPECT_EQ(drawn(), "b");
  a->SetActive(true);
  c->GetComponent<Image>()->SetEnabled(true);
  EXPECT_EQ(drawn(), "c b a");

  // A nested canvas is drawn in its parent's order until it sorts itself.
  Canvas* nested = b->AddComponent<Canvas>();
  EXPECT_EQ(drawn(), "c b a");
  // With its own order 3 above the root canvas's 0, b leaves its place under c and is drawn last.
  // Clearing overrideSorting puts it back, even though sortingOrder still holds 3.
  nested->overrideSorting = true;
  nested->sortingOrder = 3;
  EXPECT_EQ(drawn(), "c a b");
  nested->overrideSorting = false;
  EXPECT_EQ(drawn(), "c b a");

  // A group added to a drawn parent, and its settings changed afterwards.
  EXPECT_EQ(ui->RaycastTop({50, 50}), a);
  CanvasGroup* group = canvas->AddComponent<CanvasGroup>();
  // No frame is stepped between the change and the raycast, so a hit test must read group settings
  // at the time of the query.
  group->blocksRaycasts = false;
  EXPECT_EQ(ui->RaycastTop({50, 50}), nullptr);
  group->blocksRaycasts = true;
  EXPECT_EQ(ui->RaycastTop({50, 50}), a);

  // Destroyed objects and components leave the lists before they are freed (the sanitizer
  // build reads freed memory otherwise).
  world.DestroyImmediate(a);
  EXPECT_EQ(ui->RaycastTop({50, 50}), b);
  // Only b's Image goes; the object b and its nested canvas stay under c. Destroying c afterwards
  // takes b along, which leaves nothing to draw.
  world.DestroyImmediate(b->GetComponent<Image>());
  EXPECT_EQ(drawn(), "c");
  // Destruction waits for the frame's end (the draw order of that frame is not read again).
  Destroy(c);
  world.Step(0.02);
  EXPECT_EQ(drawn(), "");
}

TEST_F(UiTest, EventTriggerGetsDownDragAndUpWithPositions) {
  GameObject* canvas = MakeCanvas();
  GameObject* wheel = MakeImage("wheel", canvas, {100, 100, 200, 200});
  auto* trigger = wheel->AddComponent<EventTrigger>();
  std::vector<std::pair<EventTriggerType, Vector2>> seen;
  // Each listener captures its own t by value, so the shared seen list records which event type
  // arrived as well as the position.
  for (EventTriggerType t : {EventTriggerType::PointerDown, EventTriggerType::Drag, EventTriggerType::PointerUp,
                             EventTriggerType::PointerClick})
    trigger->AddListener(t, this, [&seen, t](const PointerEventData& e) { seen.push_back({t, e.position}); });
  UiProbe* probe = GameObject::Create("probe")->AddComponent<UiProbe>();
  trigger->triggers.push_back({});
  trigger->triggers.back().eventID = EventTriggerType::PointerDown;
  // The second route to a trigger: an entry in its triggers list, as a scene file would fill it.
  // It is bound to PointerDown only, so the whole drag adds one call.
  Bind(trigger->triggers.back().callback, probe, "Hit", false);

  ui->PointerDown({150, 150});
  ui->PointerMove({160, 150});
  ui->PointerMove({500, 500});  // drags keep going to the pressed object off its rect
  ui->PointerUp({500, 500});
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].first, EventTriggerType::PointerDown);
  EXPECT_EQ(seen[1], std::make_pair(EventTriggerType::Drag, Vector2{160, 150}));
  EXPECT_EQ(seen[2], std::make_pair(EventTriggerType::Drag, Vector2{500, 500}));
  EXPECT_EQ(seen[3], std::make_pair(EventTriggerType::PointerUp, Vector2{500, 500}));  // no click: released off it
  EXPECT_EQ(probe->calls, 1);

  // Removes the four listeners registered under this owner. The entry in triggers has no such
  // owner and stays, so the next click raises the probe to 2 while seen keeps its 4 records.
  trigger->RemoveListeners(this);
  ui->ClickAt({150, 150});
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(probe->calls, 2);
}

TEST_F(UiTest, TwoPointersPressTwoControlsAtOnce) {
  GameObject* canvas = MakeCanvas();
  auto* gas = MakeImage("gas", canvas, {600, 0, 100, 100})->AddComponent<EventTrigger>();
  auto* steer = MakeImage("steer", canvas, {0, 0, 100, 100})->AddComponent<EventTrigger>();
  int gasDown = 0, gasUp = 0, steerUp = 0;
  gas->AddListener(EventTriggerType::PointerDown, this, [&](const PointerEventData&) { ++gasDown; });
  gas->AddListener(EventTriggerType::PointerUp, this, [&](const PointerEventData&) { ++gasUp; });
  steer->AddListener(EventTriggerType::PointerUp, this, [&](const PointerEventData&) { ++steerUp; });
  // Each pointer id has its own press record. Releasing pointer 2 over steer must leave pointer
  // 1's press on gas untouched.
  ui->PointerDown({650, 50}, 1);
  ui->PointerDown({50, 50}, 2);
  ui->PointerUp({50, 50}, 2);
  EXPECT_EQ(gasDown, 1);
  EXPECT_EQ(steerUp, 1);
  EXPECT_EQ(gasUp, 0) << "the other finger still holds the pedal";
  EXPECT_TRUE(ui->IsPointerDown(1));
  EXPECT_EQ(ui->PressedObject(1), gas->gameObject());
  ui->PointerUp({650, 50}, 1);
  EXPECT_EQ(gasUp, 1);
}

class WithInput : public UiTest {
 protected:
  void SetUp() override {
    // Input first, so its events are applied before the interface reads them.
    world.AddSubsystem(std::make_unique<InputSubsystem>());
    // The base SetUp creates ui and switches readInput off, so the flag can only be set after this
    // call.
    UiTest::SetUp();
    ui->readInput = true;
  }
};

TEST_F(WithInput, MouseAndTouchReachTheButtonThroughTheInputModule) {
  GameObject* canvas = MakeCanvas();
  Button* button = MakeButton("button", canvas, {100, 100, 100, 50});
  int clicks = 0;
  button->onClick.AddListener(this, [&] { ++clicks; });
  ScriptedInput input;
  input.SetMousePosition({150, 125});
  input.MouseButton(0, true);
  // Press and release each get a step of their own, so the pressed state can be seen between them.
  world.Step(0.02);
  EXPECT_EQ(button->currentState(), SelectionState::Pressed);
  input.MouseButton(0, false);
  world.Step(0.02);
  EXPECT_EQ(clicks, 1);

  // The mouse is parked away from the button, so the second click can come only from the touch.
  input.SetMousePosition({700, 500});
  input.TouchBegin(7, {120, 110});
  world.Step(0.02);
  input.TouchEnd(7, {120, 110});
  world.Step(0.02);
  EXPECT_EQ(clicks, 2);
}

TEST_F(WithInput, IsPointerOverGameObjectSeesBlockingTargetsOnly) {
  GameObject* canvas = MakeCanvas();
  GameObject* panel = MakeImage("panel", canvas, {0, 0, 200, 200});
  ScriptedInput input;
  input.SetMousePosition({100, 100});
  world.Step(0.02);
  EXPECT_TRUE(EventSystem::IsPointerOverGameObject());
  panel->AddComponent<CanvasGroup>()->blocksRaycasts = false;
  // The pointer has not moved and no frame has passed: the query itself must take the changed
  // group into account.
  EXPECT_FALSE(EventSystem::IsPointerOverGameObject());
  panel->GetComponent<CanvasGroup>()->blocksRaycasts = true;
  input.SetMousePosition({400, 400});
  world.Step(0.02);
  EXPECT_FALSE(EventSystem::IsPointerOverGameObject());

  input.TouchBegin(1, {50, 50});
  world.Step(0.02);
  ASSERT_EQ(Input::touchCount(), 1);
  // The id is read back from Input rather than assumed to equal the 1 given to TouchBegin.
  const int finger = Input::GetTouch(0).fingerId;
  EXPECT_TRUE(EventSystem::IsPointerOverGameObject(finger));
  EXPECT_FALSE(EventSystem::IsPointerOverGameObject(finger + 1)) << "a finger that is not down";
  // Without an argument the query concerns the mouse, which is still at (400, 400), off the panel,
  // even though a finger is on it.
  EXPECT_FALSE(EventSystem::IsPointerOverGameObject());
}

}  // namespace
}  // namespace qm::test
