#pragma once
// The menu's windows and their small helpers: the character window, the buttons' fade-in, the
// Play button and the launch delay, the race-type window and the levels window with its level
// buttons, and the two decorations of the online mode.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/validation.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/sprite.h"
#include "platform/ui/widgets.h"
#include "ui/popup.h"

namespace Quillmoor::Menu {

// The character window: opens on OnShowCanvasSelection / OnCanvasSelectionButtonClicked and
// closes on OnCancelCanvasSelectionButtonClicked; hidden as soon as it is created.
class CanvasSelection final : public PopUp {
  QM_COMPONENT(CanvasSelection)

 public:
  void Awake() override;
  void OnDestroy() override;
  template <class V>
  void Reflect(V& v) {
    PopUp::Reflect(v);
  }
};

// Fades a canvas group in: invisible each time it is enabled, then ActivateAnimation waits
// `_timeToActivate` seconds and fades the alpha to 1 over `_timeToFade`.
class FadeInAnimation final : public qm::Behaviour {
  QM_COMPONENT(FadeInAnimation)

 public:
  void SetObjectsForAnimation();
  void ActivateAnimation();

  void Awake() override;
  void OnEnable() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_timeToFade", _timeToFade);
    v.Field("_timeToActivate", _timeToActivate);
    v.Method("SetObjectsForAnimation", &FadeInAnimation::SetObjectsForAnimation);
    v.Method("ActivateAnimation", &FadeInAnimation::ActivateAnimation);
  }

 private:
  float _timeToFade = 0.4f;
  float _timeToActivate = 2.0f;
  qm::Ref<qm::CanvasGroup> _canvasGroup;
};

// Opens the race-type window. Visible only while the car on show may be driven and no
// race-type window is open.
class PlayButton final : public PopUp {
  QM_COMPONENT(PlayButton)

 public:
  void ShowTypeOfRace();
  void Start() override;
  void OnDestroy() override;
  template <class V>
  void Reflect(V& v) {
    PopUp::Reflect(v);
    v.Method("ShowTypeOfRace", &PlayButton::ShowTypeOfRace);
  }

 private:
  bool subscribed_ = false;
};

// Runs `DoOnClick` `time` seconds (scaled) after each ActivateEvent; deactivating the object
// first cancels the pending runs.
class GameLaunchDelay final : public qm::Behaviour {
  QM_COMPONENT(GameLaunchDelay)

 public:
  void ActivateEvent();
  template <class V>
  void Reflect(V& v) {
    v.Field("DoOnClick", DoOnClick);
    v.Field("time", time);
    v.Method("ActivateEvent", &GameLaunchDelay::ActivateEvent);
  }

  qm::SceneEvent DoOnClick;
  int time = 0;

 private:
  qm::Routine Delay();
};

// The race-type window: career, free drive, online, night traffic, with the career progress
// "n/N" (finished levels counted from the first, of the `_totalLevels` the career has).
class TypeOfRaceWindow final : public PopUp {
  QM_COMPONENT(TypeOfRaceWindow)

 public:
  void Validate(qm::ContentProblems& p) const override {
    p.Require("_levelsProgress", _levelsProgress);
    if (_totalLevels < 1) p.Report("_totalLevels", "the career's level count must be at least 1");
  }

  void ShowLevelsWindow();
  int GetLevelsProgress();
  void SetCareerProgress();

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  template <class V>
  void Reflect(V& v) {
    PopUp::Reflect(v);
    v.Field("_levelsProgress", _levelsProgress);
    v.Field("_totalLevels", _totalLevels);
    v.Method("ShowLevelsWindow", &TypeOfRaceWindow::ShowLevelsWindow);
    v.Method("SetCareerProgress", &TypeOfRaceWindow::SetCareerProgress);
  }

 private:
  qm::Ref<qm::Text> _levelsProgress;
  int _totalLevels = 0;  // the career's levels, as many as the levels window has buttons
};

// The levels grid, a page of `_levelsPerPage` buttons at a time; opens on
// OnLevelsWindowButtonClicked (on the page of the level in progress), closes on
// OnCancelLevelsWindowButtonClicked, hidden as soon as it starts. The page turns with the
// arrow buttons (NextPage / PreviousPage), a sideways swipe or mouse drag across the window,
// and a game controller's shoulder buttons (the arrows are left out of the pad's focus, so it
// rests on the levels); it stops at the first and the last page.
class LevelsWindow final : public PopUp, public qm::IDragHandler {
  QM_COMPONENT(LevelsWindow)

 public:
  void Validate(qm::ContentProblems& p) const override {
    p.RequireAll("_levels", _levels);
    p.Require("_pageText", _pageText);
    p.Require("_previousPageButton", _previousPageButton);
    p.Require("_nextPageButton", _nextPageButton);
  }
  void NextPage() { ShowPage(page_ + 1); }
  void PreviousPage() { ShowPage(page_ - 1); }
  // Shows page `page` (0-based, clamped to the pages there are).
  void ShowPage(int page);
  int page() const { return page_; }
  int pageCount() const;

  void Start() override;
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;
  void OnDrag(const qm::PointerEventData& e) override;

  template <class V>
  void Reflect(V& v) {
    PopUp::Reflect(v);
    v.Field("_levels", _levels);
    v.Field("_levelsPerPage", _levelsPerPage);
    v.Field("_pageText", _pageText);
    v.Field("_pageTemplate", _pageTemplate);
    v.Field("_previousPageButton", _previousPageButton);
    v.Field("_nextPageButton", _nextPageButton);
    v.Field("_swipeArea", _swipeArea);
    v.Field("_padHints", _padHints);
    v.Method("NextPage", &LevelsWindow::NextPage);
    v.Method("PreviousPage", &LevelsWindow::PreviousPage);
  }

 private:
  // The level buttons in level order: button i shows level i + 1.
  std::vector<qm::Ref<qm::Component>> _levels;
  int _levelsPerPage = 12;
  qm::Ref<qm::Text> _pageText;
  std::string _pageTemplate = "{0} / {1}";  // {0} the page shown, {1} the pages, both from 1
  qm::Ref<qm::Button> _previousPageButton;
  qm::Ref<qm::Button> _nextPageButton;
  // The panel whose width a swipe is measured against; the screen when empty.
  qm::Ref<qm::Component> _swipeArea;
  // Shown while a game controller is in use and there are pages to turn: the shoulder buttons'
  // names beside the arrows.
  std::vector<qm::Ref<qm::GameObject>> _padHints;
  int page_ = 0;
  // The press that last turned the page: one swipe turns one page, however far it goes on.
  bool swiping_ = false;
  int swipePointer_ = 0;
  qm::Vector2 swipePress_;
  bool subscribed_ = false;
};

enum class LevelState : int { Completed = 0, InProgress = 1, Locked = 2 };
QM_ENUM_NAMES(LevelState, LevelState::Completed, LevelState::InProgress, LevelState::Locked)

// The looks every level button shares.
struct LevelGUIData {
  qm::Asset<qm::Sprite> defaultForeground;     // completed
  qm::Asset<qm::Sprite> lockedForeground;
  qm::Asset<qm::Sprite> inProgressForeground;
  qm::Asset<qm::Sprite> activeStar;
  qm::Asset<qm::Sprite> disabledStar;
  // Tints of the foreground per look and of the stars (white keeps the sprite's colours).
  qm::Color completedColor = qm::Color::white();
  qm::Color lockedColor = qm::Color::white();
  qm::Color inProgressColor = qm::Color::white();
  qm::Color activeStarColor = qm::Color::white();
  qm::Color disabledStarColor = qm::Color::white();
  template <class V>
  void Reflect(V& v) {
    v.Field("defaultForeground", defaultForeground);
    v.Field("lockedForeground", lockedForeground);
    v.Field("inProgressForeground", inProgressForeground);
    v.Field("activeStar", activeStar);
    v.Field("disabledStar", disabledStar);
    v.Field("completedColor", completedColor);
    v.Field("lockedColor", lockedColor);
    v.Field("inProgressColor", inProgressColor);
    v.Field("activeStarColor", activeStarColor);
    v.Field("disabledStarColor", disabledStarColor);
  }
};

// One level button: evaluates its look once, when it first starts. A finished level is
// completed; a level whose predecessor is not finished is locked (and cannot be pressed).
class LevelGUI final : public qm::Behaviour {
  QM_COMPONENT(LevelGUI)

 public:
  void Validate(qm::ContentProblems& p) const override {
    p.Require("_foreground", _foreground);
    p.Require("_levelText", _levelText);
    p.RequireAll("_stars", _stars);
  }
  int level = 1;  // 1-based
  LevelState state = LevelState::InProgress;

  void EvaluateState();
  void ShowStars();
  void OnLevelClicked();

  void Start() override;
  void OnDestroy() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_levelGUIData", _levelGUIData);
    v.Field("_foreground", _foreground);
    v.Field("_levelText", _levelText);
    v.Field("_stars", _stars);
    v.Field("_showNumber", _showNumber);
    v.Field("level", level);
    v.Field("state", state);
    v.Method("OnLevelClicked", &LevelGUI::OnLevelClicked);
  }

 private:
  void ApplyLook();
  LevelGUIData _levelGUIData;
  qm::Ref<qm::Image> _foreground;
  qm::Ref<qm::Text> _levelText;
  std::vector<qm::Ref<qm::Image>> _stars;
  bool _showNumber = false;
  bool listening_ = false;
};

// The online mode's picture turns to its unlocked look when the mode is granted.
class OnlineMode final : public qm::Behaviour {
  QM_COMPONENT(OnlineMode)

 public:
  void Validate(qm::ContentProblems& p) const override { p.Require("_imageToChange", _imageToChange); }
  void ActivateOnline();
  template <class V>
  void Reflect(V& v) {
    v.Field("_imageToChange", _imageToChange);
    v.Field("_unlockedImage", _unlockedImage);
    v.Method("ActivateOnline", &OnlineMode::ActivateOnline);
  }

 private:
  qm::Ref<qm::Image> _imageToChange;
  qm::Asset<qm::Sprite> _unlockedImage;
};

}  // namespace Quillmoor::Menu

// A simulated count of players online: drawn once a run (the first shown) and shown the same
// by every counter, within its own range.
class OnlineRandomizer final : public qm::Behaviour {
  QM_COMPONENT(OnlineRandomizer)

 public:
  void Validate(qm::ContentProblems& p) const override { p.Require("_onlineText", _onlineText); }
  void OnEnable() override;
  template <class V>
  void Reflect(V& v) {
    v.Field("_minimumOnline", _minimumOnline);
    v.Field("_maximumOnline", _maximumOnline);
    v.Field("_onlineTemplate", _onlineTemplate);
    v.Field("_onlineText", _onlineText);
  }

 private:
  int _minimumOnline = 0;
  int _maximumOnline = 0;
  std::string _onlineTemplate = "{0}";
  qm::Ref<qm::Text> _onlineText;
};
