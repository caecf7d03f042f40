// The menu's windows: race types with the career progress, the level buttons, Play's
// visibility, the launch delay and fade-in, the character window, the online decorations and
// the rate prompt with its store link.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "menu/menu_test_util.h"
#include "menu/menu_windows.h"
#include "menu/rate.h"
#include "platform/system/system.h"
#include "platform/render/settings.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/widgets.h"

namespace Quillmoor::Menu::Testing {
namespace {

// Drives the menu's windows through their public methods, button presses and the static event
// hubs, then checks which objects are active, what they show and what lands in the in-memory
// store. WindowsTest fills this scene template with generated level buttons, while RateTest builds
// its own scene with a recording link opener. Stored progress has to be set before the scene is
// loaded, because the components read it as they come up. Tests that load several scenes in a loop
// unload the old one, step a frame and reset the hubs, so that no object or subscriber reaches the
// next case.
const char* kWindows = R"([
  { "id": "play", "name": "PlayButton", "components": [ { "type": "PlayButton" } ] },
  { "id": "race", "name": "RaceTypes", "components": [ { "type": "TypeOfRaceWindow", "fields": {
      "_levelsProgress": {"ref": "progress"}, "_totalLevels": 12 } } ],
    "children": [ { "id": "progress", "name": "Progress", "components": [ { "type": "Text" } ] } ] },
  { "id": "levels", "name": "Levels", "components": [ { "type": "LevelsWindow", "fields": {
      "_levels": [ LEVEL_REFS ], "_pageText": {"ref": "page"},
      "_previousPageButton": {"ref": "previous", "component": "Button"},
      "_nextPageButton": {"ref": "next", "component": "Button"} } } ],
    "children": [ LEVELS,
      { "id": "page", "name": "PageIndicator", "components": [ { "type": "Text" } ] },
      { "id": "previous", "name": "PreviousPageButton", "components": [ { "type": "Image" }, { "type": "Button", "fields": {
          "onClick": [ {"target": "levels", "component": "LevelsWindow", "method": "PreviousPage", "args": []} ] } } ] },
      { "id": "next", "name": "NextPageButton", "components": [ { "type": "Image" }, { "type": "Button", "fields": {
          "onClick": [ {"target": "levels", "component": "LevelsWindow", "method": "NextPage", "args": []} ] } } ] } ] },
  { "id": "character", "name": "Character", "components": [ { "type": "CanvasSelection" } ] }
])";

// Writes the JSON of one level button with its number text and three star images. The ids carry
// the level number, for example l3, t3 and s3a to s3c, so the references stay within the button.
// The foreground reference points at the button itself, which is why its look can be read from its
// own Image. The text and the stars have an id but no name, and Look() finds them by that id.
std::string LevelButton(int level, bool showNumber) {
  const std::string n = std::to_string(level);
  return R"({ "id": "l)" + n + R"(", "name": "Level)" + n + R"(", "components": [ { "type": "Image" },
      { "type": "Button" },
      { "type": "LevelGUI", "fields": { "level": )" + n + R"(, "_showNumber": )" + (showNumber ? "true" : "false") +
         R"(, "_foreground": {"ref": "l)" + n + R"("}, "_levelText": {"ref": "t)" + n + R"("},
         "_stars": [ {"ref": "s)" + n + R"(a"}, {"ref": "s)" + n + R"(b"}, {"ref": "s)" + n + R"(c"} ],
         "_levelGUIData": { "defaultForeground": {"asset": "sprites/circle"}, "lockedForeground": {"asset": "sprites/lock"},
           "inProgressForeground": {"asset": "sprites/square"}, "activeStar": {"asset": "sprites/star"},
           "disabledStar": {"asset": "sprites/circle"} } } } ],
    "children": [ { "id": "t)" + n + R"(", "components": [ { "type": "Text" } ] },
      { "id": "s)" + n + R"(a", "components": [ { "type": "Image" } ] },
      { "id": "s)" + n + R"(b", "components": [ { "type": "Image" } ] },
      { "id": "s)" + n + R"(c", "components": [ { "type": "Image" } ] } ] })";
}

// Fixture for the window tests. It adds the filled-in scene, a snapshot of a level button's look
// and a shortcut for opening the levels window.
class WindowsTest : public MenuTest {
 protected:
  // Loads the template with `count` level buttons and runs one frame so that the components have
  // started. Returns false when the scene does not load, so callers wrap it in ASSERT_TRUE.
  bool Start(bool showNumber = false, int count = 4) {
    std::string text = kWindows;
    std::string levels, refs;
    for (int i = 1; i <= count; ++i) {
      // The comma goes before each entry but the first, since JSON allows none after the last.
      levels += (i > 1 ? "," : "") + LevelButton(i, showNumber);
      refs += std::string(i > 1 ? "," : "") + R"({"ref": "l)" + std::to_string(i) + R"(", "component": "LevelGUI"})";
    }
    // 10 and 6 are the lengths of the two placeholders. They differ in their sixth character, so
    // neither search can hit the other one.
    text.replace(text.find("LEVEL_REFS"), 10, refs);
    text.replace(text.find("LEVELS"), 6, levels);
    if (!Load(text)) return false;
    Frame();
    return true;
  }
  // What a player sees of one level button, copied out so that several buttons can be compared
  // after the scene has moved on.
  struct LevelLook {
    std::string foreground;  // sprite name
    bool interactable;
    std::string number;
    int stars;  // star slots showing the earned star
  };
  // The level has to be on the page shown: objects are found by name among the active ones, and
  // the pointers are used without a null check.
  LevelLook Look(int level) {
    auto* gui = Get<LevelGUI>("Level" + std::to_string(level));
    LevelLook look{};
    look.foreground = gui->GetComponent<qm::Image>()->sprite.path;
    look.interactable = gui->GetComponent<qm::Button>()->interactable();
    look.number = Get<qm::Text>("t" + std::to_string(level))->text;
    // Counts the slots with the earned sprite. The others carry the disabled one.
    for (const char* s : {"a", "b", "c"})
      if (Get<qm::Image>("s" + std::to_string(level) + s)->sprite.path == "sprites/star") ++look.stars;
    return look;
  }
  // The frame after the event lets buttons that have just become active start and take their look.
  void OpenLevels() {
    MenuUIEvents::SendLevelsWindowButtonClicked();
    Frame();
  }
};

TEST_F(WindowsTest, CareerProgressCountsFinishedLevelsFromTheFirstUpToAGap) {
  // The completed indices count from 0 and the levels from 1. With {0, 2} level 1 is won and level
  // 2 is not, so the count stops at the gap: level 2 is in progress and the text reads 1/12,
  // although level 3 is finished.
  struct Case {
    std::vector<int> completed;
    int inProgress;
  };
  for (const Case& c : {Case{{}, 1}, Case{{0}, 2}, Case{{0, 1}, 3}, Case{{0, 2}, 2}, Case{{1, 2}, 1}}) {
    SCOPED_TRACE(::testing::PrintToString(c.completed));
    // The store outlives each scene, so the keys of the previous case would otherwise leak into
    // this one.
    store.DeleteKey("LevelsInProgress");
    for (int i = 0; i < 4; ++i) store.DeleteKey("Completed" + std::to_string(i));
    for (int i : c.completed) store.SetInt("Completed" + std::to_string(i), 7);  // existence is what counts
    ASSERT_TRUE(Start());
    EXPECT_EQ(store.GetInt("LevelsInProgress", 0), c.inProgress);
    MenuUIEvents::SendTypeOfRaceButtonClicked();
    // The 12 is the scene's _totalLevels, not the four level buttons that were built.
    EXPECT_EQ(Get<qm::Text>("Progress")->text, std::to_string(c.inProgress - 1) + "/12");
    // The old scene goes before the next is loaded, as both use the same object names. The reset
    // comes last, when the windows have had their chance to unsubscribe.
    world.UnloadScene(world.activeScene());
    Frame();
    Reset();
  }
}

TEST_F(WindowsTest, WindowsHideThemselvesAndPlayFollowsTheRaceTypeWindow) {
  ASSERT_TRUE(Start());
  // The scene marks none of these windows inactive, so they have hidden themselves by the end of
  // the first frame.
  EXPECT_FALSE(Active("RaceTypes"));
  EXPECT_FALSE(Active("Levels"));
  EXPECT_FALSE(Active("Character"));
  EXPECT_TRUE(Active("PlayButton"));

  Get<PlayButton>("PlayButton")->ShowTypeOfRace();
  EXPECT_TRUE(Active("RaceTypes"));
  EXPECT_FALSE(Active("PlayButton"));
  // Closed by any means, the race types bring Play back.
  qm::GameObject::Find("RaceTypes")->SetActive(false);
  EXPECT_TRUE(Active("PlayButton"));

  Get<PlayButton>("PlayButton")->ShowTypeOfRace();
  Get<TypeOfRaceWindow>("RaceTypes")->ShowLevelsWindow();
  EXPECT_TRUE(Active("Levels"));
  EXPECT_FALSE(Active("RaceTypes"));
  // Going on to the levels also closes the race types, and that alone brings Play back.
  EXPECT_TRUE(Active("PlayButton"));
  MenuUIEvents::SendCancelLevelsWindowButtonClicked();
  EXPECT_FALSE(Active("Levels"));

  MenuUIEvents::SendCanvasSelectionButtonClicked();
  EXPECT_TRUE(Active("Character"));
  MenuUIEvents::SendHideCanvasSelection();  // nobody listens
  EXPECT_TRUE(Active("Character"));
  MenuUIEvents::SendCancelCanvasSelectionButtonClicked();
  EXPECT_FALSE(Active("Character"));
}

TEST_F(WindowsTest, LeavingTheMenuLeavesNoSubscriberBehindAndWakesNoWindow) {
  ASSERT_TRUE(Start());
  Get<PlayButton>("PlayButton")->ShowTypeOfRace();  // the race types are open as the scene goes
  // Counts the cancel event, the signal that brings Play back, while the scene is torn down.
  int enables = 0;
  MenuUIEvents::OnCancelTypeOfRaceButtonClicked.Add(this, nullptr, [&] { ++enables; });
  world.UnloadScene(world.activeScene());
  Frame();
  EXPECT_EQ(enables, 0) << "an unloading race-type window does not bring Play back";
  // The test's own listener has to go first, or the check below would find it and fail for this
  // event.
  MenuUIEvents::OnCancelTypeOfRaceButtonClicked.Remove(this, nullptr);
  for (const auto* e : {&MenuUIEvents::OnTypeOfRaceButtonClicked, &MenuUIEvents::OnCancelTypeOfRaceButtonClicked,
                        &MenuUIEvents::OnLevelsWindowButtonClicked, &MenuUIEvents::OnCanvasSelectionButtonClicked,
                        &MenuUIEvents::OnChoosingCar, &MenuUIEvents::OnEndChoosingCar})
    EXPECT_FALSE(e->HasSubscribers());
}

TEST_F(WindowsTest, LevelButtonsShowCompletedInProgressAndLockedWithTheirStars) {
  // Keys count from 0: Completed0 and Star0 belong to level 1, Completed2 and Star2 to level 3.
  store.SetInt("Completed0", 1);
  store.SetInt("Star0", 2);
  store.SetInt("Completed2", 1);  // finished, but its predecessor is not: still locked
  store.SetInt("Star2", 3);
  ASSERT_TRUE(Start());
  OpenLevels();
  const LevelLook l1 = Look(1), l2 = Look(2), l3 = Look(3);
  EXPECT_EQ(l1.foreground, "sprites/circle");
  EXPECT_TRUE(l1.interactable);
  EXPECT_EQ(l1.number, "1");
  EXPECT_EQ(l1.stars, 2);
  EXPECT_EQ(l2.foreground, "sprites/square");
  EXPECT_TRUE(l2.interactable);
  EXPECT_EQ(l2.stars, 0);
  EXPECT_EQ(l3.foreground, "sprites/lock");
  EXPECT_FALSE(l3.interactable);
  EXPECT_EQ(l3.number, "") << "a locked level hides its number";
  EXPECT_EQ(l3.stars, 3) << "stars show what is stored";

  std::vector<int> chosen;
  SceneEvents::OnActivateLevels.Add(this, nullptr, [&](int level) { chosen.push_back(level); });
  // All three are pressed, and the locked third one must add nothing to the list.
  for (int level : {1, 2, 3}) Get<qm::Button>("Level" + std::to_string(level))->Press();
  EXPECT_EQ(chosen, (std::vector<int>{1, 2})) << "a locked level cannot be pressed";
}

TEST_F(WindowsTest, AFirstStartHasOnlyLevelOneOpenAndALockedButtonMayKeepItsNumber) {
  ASSERT_TRUE(Start(/*showNumber=*/true));
  OpenLevels();
  // With an empty store level 1 is the one in progress, hence the square rather than the circle of
  // a finished level.
  EXPECT_EQ(Look(1).foreground, "sprites/square");
  EXPECT_TRUE(Look(1).interactable);
  EXPECT_FALSE(Look(2).interactable);
  EXPECT_EQ(Look(2).number, "2");
}

// The levels shown: the active level buttons' numbers, in order.
std::vector<int> ShownLevels(int count) {
  std::vector<int> shown;
  for (int level = 1; level <= count; ++level)
    if (qm::GameObject::Find("Level" + std::to_string(level))) shown.push_back(level);
  return shown;
}

// Both ends are included, so Range(1, 12) is one full page. It is empty when `last` is below
// `first`.
std::vector<int> Range(int first, int last) {
  std::vector<int> r;
  for (int i = first; i <= last; ++i) r.push_back(i);
  return r;
}

TEST_F(WindowsTest, TheLevelsWindowOpensOnThePageOfTheLevelInProgressAndShowsThatPageAlone) {
  struct Case {
    int count, won;  // levels 1..won won
    const char* indicator;
    std::vector<int> shown;
    bool pager;
  };
  // A page holds 12 levels. With 12 won, level 13 is next and (13 - 1) / 12 = 1, the second page.
  // With 60 of 60 won the next would be 61, which has no page, so the last one stays. A single
  // page needs no pager, so its indicator is not compared.
  const Case cases[] = {
      {60, 0, "1 / 5", Range(1, 12), true},    {60, 12, "2 / 5", Range(13, 24), true},
      {60, 13, "2 / 5", Range(13, 24), true},  {60, 59, "5 / 5", Range(49, 60), true},
      {60, 60, "5 / 5", Range(49, 60), true},  // all won: the last page
      {61, 60, "6 / 6", {61}, true},           // a last page of one
      {12, 11, "1 / 1", Range(1, 12), false},  {12, 12, "1 / 1", Range(1, 12), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " levels, " << c.won << " won");
    // 61 is the largest count in the table, so this clears the wins of whichever case ran before.
    for (int i = 0; i < 61; ++i) store.DeleteKey("Completed" + std::to_string(i));
    for (int i = 0; i < c.won; ++i) store.SetInt("Completed" + std::to_string(i), 1);
    ASSERT_TRUE(Start(false, c.count));
    OpenLevels();
    EXPECT_EQ(ShownLevels(c.count), c.shown);
    EXPECT_EQ(Active("PageIndicator"), c.pager);
    EXPECT_EQ(Active("PreviousPageButton"), c.pager);
    EXPECT_EQ(Active("NextPageButton"), c.pager);
    // The indicator is hidden when there is one page, and looking it up would then give null.
    if (c.pager) {
      EXPECT_EQ(Get<qm::Text>("PageIndicator")->text, c.indicator);
    }
    world.UnloadScene(world.activeScene());
    Frame();
    Reset();
  }
}

TEST_F(WindowsTest, PagesTurnByArrowsStopAtTheEndsAndALevelOnALaterPageKeepsItsLookAndStarts) {
  // Levels 1 to 13 are won, so level 14 is in progress and the window opens on levels 13 to 24.
  for (int i = 0; i < 13; ++i) store.SetInt("Completed" + std::to_string(i), 1);
  store.SetInt("Star12", 2);
  store.SetInt("Star40", 3);  // stored for a level far from the progress: shown, still locked
  store.SetInt("Completed40", 1);
  ASSERT_TRUE(Start(false, 60));
  OpenLevels();
  auto* window = Get<LevelsWindow>("Levels");
  auto* previous = Get<qm::Button>("PreviousPageButton");
  auto* next = Get<qm::Button>("NextPageButton");
  // page() counts from 0 while the indicator text counts from 1.
  ASSERT_EQ(window->page(), 1);
  EXPECT_EQ(Look(13).stars, 2);
  EXPECT_TRUE(Look(14).interactable);
  EXPECT_FALSE(Look(15).interactable);
  std::vector<int> chosen;
  SceneEvents::OnActivateLevels.Add(this, nullptr, [&](int level) { chosen.push_back(level); });
  Get<qm::Button>("Level14")->Press();
  EXPECT_EQ(chosen, std::vector<int>{14});

  previous->Press();
  EXPECT_EQ(ShownLevels(60), Range(1, 12));
  EXPECT_FALSE(previous->interactable()) << "grey on the first page";
  EXPECT_TRUE(next->interactable());
  // Called directly, past the grey button, to show that the window itself stops at the first page.
  window->PreviousPage();
  EXPECT_EQ(window->page(), 0);
  // Three turns lead from page 0 to page 3, which holds levels 37 to 48 and so level 41.
  for (int i = 0; i < 3; ++i) next->Press();
  Frame();  // buttons shown for the first time take their look as they start
  EXPECT_EQ(Get<qm::Text>("PageIndicator")->text, "4 / 5");
  EXPECT_EQ(Look(41).stars, 3);
  EXPECT_FALSE(Look(41).interactable);
  next->Press();
  // The press before this reached the last page, so this call must change nothing.
  window->NextPage();
  EXPECT_EQ(ShownLevels(60), Range(49, 60));
  EXPECT_FALSE(next->interactable()) << "grey on the last page";
  EXPECT_TRUE(previous->interactable());

  // Closed and opened again, the window is back where the player goes on.
  MenuUIEvents::SendCancelLevelsWindowButtonClicked();
  // The page goes from 4 back to 1, because opening follows the stored progress and not the page
  // last seen.
  OpenLevels();
  EXPECT_EQ(window->page(), 1);
}

TEST_F(WindowsTest, OneSwipeTurnsOnePageHoweverFarItGoes) {
  ASSERT_TRUE(Start(false, 60));
  OpenLevels();
  auto* window = Get<LevelsWindow>("Levels");
  ASSERT_EQ(window->page(), 0);
  const float w = static_cast<float>(qm::Screen::width());
  // Feeds the window one drag event as the event system would. `dx` and `dy` are measured from the
  // press and not from the previous event, so a growing drag is sent as growing totals.
  auto drag = [&](int pointer, qm::Vector2 press, float dx, float dy) {
    qm::PointerEventData e;
    e.pointerId = pointer;
    e.pressPosition = press;
    e.position = {press.x + dx, press.y + dy};
    window->OnDrag(e);
  };
  const qm::Vector2 press{w * 0.8f, 300};
  drag(1, press, -0.05f * w, 0);
  EXPECT_EQ(window->page(), 0) << "not far enough yet";
  // Dragging left brings the next page, as if the pages were pulled along by the finger.
  drag(1, press, -0.3f * w, 0);
  EXPECT_EQ(window->page(), 1);
  drag(1, press, -0.6f * w, 0);
  EXPECT_EQ(window->page(), 1) << "the same press turns no second page";
  // The pointer is the same, but the press position differs by 20 px, and that is enough to count
  // as a new press.
  drag(1, {press.x, 280}, -0.3f * w, 0);
  EXPECT_EQ(window->page(), 2) << "a new press turns again";
  drag(-1, {w * 0.2f, 300}, 0.3f * w, 0);  // the mouse, left to right
  EXPECT_EQ(window->page(), 1);
  // This press position is new as well, so the refusal comes from the drag's direction and not
  // from the rule of one turn a press.
  drag(-1, {w * 0.2f, 200}, 0.05f * w, 0.4f * w);
  EXPECT_EQ(window->page(), 1) << "an upward drag is no page turn";
}

TEST_F(WindowsTest, TheLaunchDelayRunsEachPressOnceAndNotAfterItsObjectGoesInactive) {
  ASSERT_TRUE(Load(R"([ { "id": "d", "name": "Delay", "components": [ { "type": "GameLaunchDelay", "fields": { "time": 1 } } ] } ])"));
  Frame();
  auto* delay = Get<GameLaunchDelay>("Delay");
  int runs = 0;
  delay->DoOnClick.AddListener(this, [&] { ++runs; });
  // Two presses in the same frame each start a delay of their own, which gives the two runs
  // expected below.
  delay->ActivateEvent();
  delay->ActivateEvent();
  // Run rounds to whole frames: 0.9 s is 58 frames or about 0.91 s, and the next 13 bring it to
  // about 1.11 s, past the delay of 1 s.
  Run(0.9);
  EXPECT_EQ(runs, 0);
  Run(0.2);
  EXPECT_EQ(runs, 2);
  delay->ActivateEvent();
  // Going inactive drops the pending press, and coming back does not revive it: twice the delay
  // passes without another run.
  delay->gameObject()->SetActive(false);
  delay->gameObject()->SetActive(true);
  Run(2);
  EXPECT_EQ(runs, 2);
}

TEST_F(WindowsTest, TheFadeInHidesOnEnableAndShowsAfterItsDelayAndFade) {
  ASSERT_TRUE(Load(R"([ { "id": "f", "name": "Fade", "components": [ { "type": "CanvasGroup" },
      { "type": "FadeInAnimation", "fields": { "_timeToActivate": 1, "_timeToFade": 0.5 } } ] } ])"));
  Frame();
  auto* group = Get<qm::CanvasGroup>("Fade");
  EXPECT_EQ(group->alpha, 0.0f);
  Get<FadeInAnimation>("Fade")->ActivateAnimation();
  // 61 frames are about 0.95 s, still inside the 1 s delay. The 42 after them reach about 1.61 s,
  // past the delay and the 0.5 s fade together.
  Run(0.95);
  EXPECT_EQ(group->alpha, 0.0f);
  Run(0.65);
  EXPECT_EQ(group->alpha, 1.0f);
}

TEST_F(WindowsTest, TheOnlineCounterDrawsWithinItsRange) {
  ASSERT_TRUE(Load(R"([ { "id": "o", "name": "Online", "components": [ { "type": "Text" },
      { "type": "OnlineRandomizer", "fields": { "_minimumOnline": 40, "_maximumOnline": 40,
        "_onlineTemplate": "{0} online", "_onlineText": {"ref": "o"} } } ] } ])"));
  // Equal limits leave 40 as the one possible draw. No frame has run yet, so the text has to be
  // filled in while the scene is built.
  EXPECT_EQ(Get<qm::Text>("Online")->text, "40 online");
}

TEST_F(WindowsTest, EveryOnlineCounterOfARunShowsTheSameCount) {
  // The menu's card and the online city's panel, shown one after the other and again.
  ASSERT_TRUE(Load(R"([ { "id": "a", "name": "Card", "components": [ { "type": "Text" },
      { "type": "OnlineRandomizer", "fields": { "_minimumOnline": 800, "_maximumOnline": 2400,
        "_onlineTemplate": "{0}", "_onlineText": {"ref": "a"} } } ] },
    { "id": "b", "name": "Panel", "active": false, "components": [ { "type": "Text" },
      { "type": "OnlineRandomizer", "fields": { "_minimumOnline": 800, "_maximumOnline": 2400,
        "_onlineTemplate": "{0}", "_onlineText": {"ref": "b"} } } ] } ])"));
  // The range from 800 to 2400 is wide, so counters that drew separately would hardly agree by
  // chance.
  const std::string shown = Get<qm::Text>("Card")->text;
  for (int i = 0; i < 5; ++i) {
    qm::GameObject* card = qm::GameObject::Find("Card");
    // Switching the card off and on enables the counter again, which must repeat the count and not
    // draw a new one.
    card->SetActive(false);
    card->SetActive(true);
    EXPECT_EQ(Get<qm::Text>("Card")->text, shown);
  }
  qm::GameObject* panel = nullptr;
  // The panel starts inactive and a search by name would miss it, so this one includes inactive
  // objects.
  for (qm::Transform* t : qm::FindObjectsOfType<qm::Transform>(true))
    if (t->gameObject()->name() == "Panel") panel = t->gameObject();
  ASSERT_NE(panel, nullptr);
  panel->SetActive(true);
  EXPECT_EQ(panel->GetComponent<qm::Text>()->text, shown);
}

// Records what would have been opened.
class RecordingOpener final : public qm::UrlOpener {
 public:
  // Does not own the list, which must outlive the opener.
  explicit RecordingOpener(std::vector<std::string>* out) : out_(out) {}
  bool Open(const std::string& url) override {
    out_->push_back(url);
    return true;
  }

 private:
  std::vector<std::string>* out_;
};

// Fixture for the rate prompt. It replaces two process-wide settings, the link opener and the
// application identifier, and puts both back afterwards.
class RateTest : public MenuTest {
 protected:
  RateTest() {
    qm::System::InstallUrlOpener(std::make_unique<RecordingOpener>(&opened));
    qm::System::SetApplicationIdentifier("com.example.parking");
  }
  // Runs before `opened` is destroyed, so the opener that points at it is gone first.
  ~RateTest() override {
    qm::System::InstallUrlOpener(nullptr);
    qm::System::ResetApplicationIdentifier();
  }
  // Unlike the window tests' Start, this runs no frame, so a test that needs started components
  // steps one itself. Each star's entry begins with a comma because it follows the rate button in
  // the list of children.
  bool Start(int minimumReturns = 0) {
    std::string stars;
    for (int i = 1; i <= 5; ++i)
      stars += R"(, { "id": "star)" + std::to_string(i) + R"(", "name": "Star)" + std::to_string(i) +
               R"(", "components": [ { "type": "Image" }, { "type": "Star", "fields": { "_starNumber": )" +
               std::to_string(i) + R"(, "_activeStar": {"asset": "sprites/star"}, "_defaultStar": {"asset": "sprites/circle"} } } ] })";
    return Load(R"([ { "id": "main", "name": "MainButtons" },
      { "id": "rate", "name": "Rate", "components": [ { "type": "RatePopUp", "fields": {
          "GarageMainButton": {"ref": "main"}, "_minimumReturns": )" + std::to_string(minimumReturns) + R"( } } ],
        "children": [ { "id": "button", "name": "RateButton", "components": [ { "type": "RateButton" },
            { "type": "LinkButton", "fields": { "_link": "https://example.com/a b" } } ] } )" + stars + R"( ] } ])");
  }
  std::vector<std::string> opened;
};

TEST_F(RateTest, TheRuleForShowingThePrompt) {
  struct Case {
    int countLaunch, returns, minimumReturns;
    bool shown;
  };
  // The prompt needs a launch count of 0 and at least the minimum of returns. Five returns do not
  // help once the count is 1, 1 of 2 is too few, and 2 of 2 is enough.
  for (const Case& c : {Case{0, 0, 0, true}, Case{1, 5, 0, false}, Case{0, 1, 2, false}, Case{0, 2, 2, true}}) {
    SCOPED_TRACE(::testing::Message() << c.countLaunch << " " << c.returns << " " << c.minimumReturns);
    store.SetInt("countlounch", c.countLaunch);
    // Despite its name, this key holds the number of returns.
    store.SetInt("IsFirstLaunch", c.returns);
    ASSERT_TRUE(Start(c.minimumReturns));
    EXPECT_EQ(Active("Rate"), c.shown);
    EXPECT_EQ(Active("MainButtons"), !c.shown) << "the main buttons hide while the prompt is open";
    world.UnloadScene(world.activeScene());
    Frame();
    Reset();
  }
}

TEST_F(RateTest, StarsRecordTheLastChoiceAndClosingBringsTheMainButtonsBack) {
  ASSERT_TRUE(Start());
  Frame();
  EXPECT_EQ(Get<qm::Image>("Star4")->sprite.path, "sprites/circle");
  // Sending a star's number records the choice, while SetActiveState changes its picture. Star 4
  // is sent after star 2 and replaces it.
  Get<Star>("Star2")->SendNumber();
  Get<Star>("Star4")->SetActiveState();
  Get<Star>("Star4")->SendNumber();
  EXPECT_EQ(Get<RateButton>("RateButton")->selectedStars(), 4);
  EXPECT_EQ(Get<qm::Image>("Star4")->sprite.path, "sprites/star");

  Get<RatePopUp>("Rate")->MarkRated();
  EXPECT_FALSE(Active("Rate"));
  EXPECT_TRUE(Active("MainButtons"));
  // A stored 1 is what keeps the prompt hidden in the rule tested above.
  EXPECT_EQ(store.GetInt("countlounch", 0), 1) << "a player who rated is not asked again";
}

TEST_F(RateTest, LinksGoToTheOpenerAsOneArgumentAndNonLinksAreRefused) {
  ASSERT_TRUE(Start());
  // The store page is built from the application identifier set in the fixture. The button's own
  // _link plays no part until Open() below.
  Get<LinkButton>("RateButton")->OpenRatePage();
  Get<LinkButton>("RateButton")->Open();  // holds a space: not a link
  EXPECT_EQ(opened, std::vector<std::string>{"market://details?id=com.example.parking"});

  // A link needs a scheme that starts with a letter, followed by a colon. Shell characters such as
  // $( ) are accepted as plain text, while a space, a line break, a leading dash or an empty
  // scheme is refused.
  for (const char* ok : {"https://example.com/x?a=1&b=$(id)", "market://details?id=a.b", "mailto:x@y"})
    EXPECT_TRUE(qm::System::IsOpenableUrl(ok)) << ok;
  for (const char* bad : {"", "-e", "--help", "no-scheme", "1http://x", "https://x y", "https://x\nrm", ":x"})
    EXPECT_FALSE(qm::System::IsOpenableUrl(bad)) << bad;
}

}  // namespace
}  // namespace Quillmoor::Menu::Testing
