/*
 * Opens and closes the menu's windows in answer to MenuUIEvents and shows the player's career
 * progress in them. The Play button raises an event that hides it and shows the race-type window;
 * from there the player goes on to the levels window, and a press on a level button leaves through
 * SceneEvents::SendActivateLevels. The levels window reads the progress again whenever it is
 * enabled, a level button only when it starts. The events are static and outlive the scene, so
 * what a component adds in Awake or Start it must remove in OnDestroy. The remaining components
 * are small scene helpers for fading, delaying, a picture and a player count.
 */
#include "menu/menu_windows.h"

#include <algorithm>

#include "game/text_format.h"
#include "game/career_progress.h"
#include "game/keys.h"
#include "game/scene_events.h"
#include "menu/level_pages.h"
#include "menu/menu_ui_events.h"
#include "platform/anim/tween.h"
#include "platform/core/random.h"
#include "platform/core/registration.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/settings.h"
#include "platform/ui/ui_subsystem.h"
#include "platform/ui/widgets.h"

namespace Quillmoor::Menu {

QM_REGISTER_COMPONENT(CanvasSelection);
QM_REGISTER_COMPONENT(FadeInAnimation);
QM_REGISTER_COMPONENT(PlayButton);
QM_REGISTER_COMPONENT(GameLaunchDelay);
QM_REGISTER_COMPONENT(TypeOfRaceWindow);
QM_REGISTER_COMPONENT(LevelsWindow);
QM_REGISTER_COMPONENT(LevelGUI);
QM_REGISTER_COMPONENT(OnlineMode);

// ---- CanvasSelection -------------------------------------------------------------------------
void CanvasSelection::Awake() {
  // Subscribed as a PopUp with PopUp's own methods. OnDestroy has to pass the same pointer and
  // method pairs, so a line added here needs its twin there.
  MenuUIEvents::OnShowCanvasSelection.Add(static_cast<PopUp*>(this), &PopUp::EnablePopUp);
  MenuUIEvents::OnCanvasSelectionButtonClicked.Add(static_cast<PopUp*>(this), &PopUp::EnablePopUp);
  MenuUIEvents::OnCancelCanvasSelectionButtonClicked.Add(static_cast<PopUp*>(this), &PopUp::DisablePopUp);
  DisablePopUp();
}

// Without these removals the static events would go on calling a window that no longer exists.
void CanvasSelection::OnDestroy() {
  MenuUIEvents::OnShowCanvasSelection.Remove(static_cast<PopUp*>(this), &PopUp::EnablePopUp);
  MenuUIEvents::OnCanvasSelectionButtonClicked.Remove(static_cast<PopUp*>(this), &PopUp::EnablePopUp);
  MenuUIEvents::OnCancelCanvasSelectionButtonClicked.Remove(static_cast<PopUp*>(this), &PopUp::DisablePopUp);
}

// ---- FadeInAnimation -------------------------------------------------------------------------
void FadeInAnimation::Awake() { _canvasGroup = GetComponent<qm::CanvasGroup>(); }

void FadeInAnimation::OnEnable() { SetObjectsForAnimation(); }

// Also bound by name for the scene, so it can make the group invisible again without disabling the
// object. Does nothing when the object has no canvas group.
void FadeInAnimation::SetObjectsForAnimation() {
  if (qm::CanvasGroup* g = _canvasGroup.get()) g->alpha = 0.0f;
}

// The wait and the fade run one after the other: with the defaults of 2.0 and 0.4 seconds the
// group is fully visible 2.4 seconds after the call. It does not set the alpha to 0 itself; that
// is done by SetObjectsForAnimation.
void FadeInAnimation::ActivateAnimation() {
  qm::CanvasGroup* g = _canvasGroup.get();
  if (!g) return;
  // The sequence may outlive the group, so the callbacks hold a Ref and test it on each use. Once
  // the group is gone the getter reports 1, the fade's end value, and the setter does nothing.
  qm::Ref<qm::CanvasGroup> group(g);
  qm::Tween::Sequence()
      .AppendInterval(_timeToActivate)
      .Append(qm::Tween::Fade(
          g, [group] { return group ? group->alpha : 1.0f; },
          [group](float a) {
            if (group) group->alpha = a;
          },
          1.0f, _timeToFade));
}

// ---- PlayButton ------------------------------------------------------------------------------
void PlayButton::ShowTypeOfRace() { MenuUIEvents::SendTypeOfRaceButtonClicked(); }

void PlayButton::Start() {
  // Each event that hides the button is paired with one that shows it again: the race-type window,
  // choosing a car, and choosing a special car. A new reason to hide needs both halves, here and
  // in OnDestroy.
  PopUp* self = this;
  MenuUIEvents::OnTypeOfRaceButtonClicked.Add(self, &PopUp::DisablePopUp);
  MenuUIEvents::OnCancelTypeOfRaceButtonClicked.Add(self, &PopUp::EnablePopUp);
  MenuUIEvents::OnChoosingCar.Add(self, &PopUp::DisablePopUp);
  MenuUIEvents::OnEndChoosingCar.Add(self, &PopUp::EnablePopUp);
  MenuUIEvents::OnChoosingSpecialCar.Add(self, &PopUp::DisablePopUp);
  MenuUIEvents::OnEndChoosingSpecialCar.Add(self, &PopUp::EnablePopUp);
  subscribed_ = true;
}

void PlayButton::OnDestroy() {
  // subscribed_ is set at the end of Start, so a button destroyed before it started has nothing to
  // remove.
  if (!subscribed_) return;
  PopUp* self = this;
  MenuUIEvents::OnTypeOfRaceButtonClicked.Remove(self, &PopUp::DisablePopUp);
  MenuUIEvents::OnCancelTypeOfRaceButtonClicked.Remove(self, &PopUp::EnablePopUp);
  MenuUIEvents::OnChoosingCar.Remove(self, &PopUp::DisablePopUp);
  MenuUIEvents::OnEndChoosingCar.Remove(self, &PopUp::EnablePopUp);
  MenuUIEvents::OnChoosingSpecialCar.Remove(self, &PopUp::DisablePopUp);
  MenuUIEvents::OnEndChoosingSpecialCar.Remove(self, &PopUp::EnablePopUp);
}

// ---- GameLaunchDelay -------------------------------------------------------------------------
void GameLaunchDelay::ActivateEvent() { StartRoutine(Delay()); }

// Every call of ActivateEvent starts a routine of its own, so two calls while the first still
// waits run DoOnClick twice.
qm::Routine GameLaunchDelay::Delay() {
  co_await qm::Wait::Seconds(static_cast<float>(time));
  DoOnClick.Invoke();
}

// ---- TypeOfRaceWindow ------------------------------------------------------------------------
void TypeOfRaceWindow::Awake() {
  MenuUIEvents::OnTypeOfRaceButtonClicked.Add(static_cast<PopUp*>(this), &PopUp::EnablePopUp);
  MenuUIEvents::OnCancelTypeOfRaceButtonClicked.Add(static_cast<PopUp*>(this), &PopUp::DisablePopUp);
}

void TypeOfRaceWindow::Start() {
  GetLevelsProgress();
  SetCareerProgress();
  DisablePopUp();
}

void TypeOfRaceWindow::OnEnable() {
  GetLevelsProgress();
  SetCareerProgress();
}

// However the window comes to be switched off, the cancel event goes out, and that is what brings
// the Play button back.
void TypeOfRaceWindow::OnDisable() {
  // Not while the scene is being unloaded: that would switch dying windows back on.
  if (!gameObject()->destroyPending()) MenuUIEvents::SendCancelTypeOfRaceButtonClicked();
}

void TypeOfRaceWindow::OnDestroy() {
  MenuUIEvents::OnTypeOfRaceButtonClicked.Remove(static_cast<PopUp*>(this), &PopUp::EnablePopUp);
  MenuUIEvents::OnCancelTypeOfRaceButtonClicked.Remove(static_cast<PopUp*>(this), &PopUp::DisablePopUp);
}

// The levels window is opened first, then the cancel event closes this one. The same cancel event
// also shows the Play button again.
void TypeOfRaceWindow::ShowLevelsWindow() {
  MenuUIEvents::SendLevelsWindowButtonClicked();
  MenuUIEvents::SendCancelTypeOfRaceButtonClicked();
}

// The label shows finished levels, not the number of the current one: with 4 stored as the level
// in progress and 36 in all it reads "3/36". The count is returned even when there is no label.
int TypeOfRaceWindow::GetLevelsProgress() {
  const int n = Keys::LevelIndexOf(Keys::Get(Keys::kLevelsInProgress));  // levels done before it
  if (qm::Text* label = _levelsProgress.get())
    label->text = std::to_string(n) + "/" + std::to_string(_totalLevels);
  return n;
}

// With levels 1, 2 and 4 finished, the stored number is 3.
void TypeOfRaceWindow::SetCareerProgress() {
  // Consecutive finished levels from the first, plus one: the level in progress. The count
  // stops at the first gap even when later levels are finished.
  Keys::Set(Keys::kLevelsInProgress, Core::CareerProgress().LevelInProgressNumber());
}

// ---- LevelsWindow ----------------------------------------------------------------------------
void LevelsWindow::Start() {
  MenuUIEvents::OnLevelsWindowButtonClicked.Add(static_cast<PopUp*>(this), &PopUp::EnablePopUp);
  MenuUIEvents::OnCancelLevelsWindowButtonClicked.Add(static_cast<PopUp*>(this), &PopUp::DisablePopUp);
  subscribed_ = true;
  DisablePopUp();
}

void LevelsWindow::OnDestroy() {
  // True only after Start has run; before that no handler was added.
  if (!subscribed_) return;
  MenuUIEvents::OnLevelsWindowButtonClicked.Remove(static_cast<PopUp*>(this), &PopUp::EnablePopUp);
  MenuUIEvents::OnCancelLevelsWindowButtonClicked.Remove(static_cast<PopUp*>(this), &PopUp::DisablePopUp);
}

int LevelsWindow::pageCount() const {
  return LevelPages::PageCount(static_cast<int>(_levels.size()), _levelsPerPage);
}

void LevelsWindow::OnEnable() {
  // Every opening shows where the player goes on: the first level not yet won (the last page
  // once all are won).
  const int next = Core::CareerProgress().LevelInProgressNumber();
  ShowPage(LevelPages::PageOfLevel(next, static_cast<int>(_levels.size()), _levelsPerPage));
}

// Both arrows, the swipe, the shoulder buttons and OnEnable end here, so this is the one place
// that clamps the page and keeps buttons, indicator and arrows in step.
void LevelsWindow::ShowPage(int page) {
  const int pages = pageCount();
  page_ = LevelPages::ClampPage(page, pages);
  // At least 1, because the loop below divides by it.
  const int perPage = std::max(_levelsPerPage, 1);
  // Whole division gives the button's page: with 12 a page, buttons 0 to 11 are on page 0 and
  // button 12, which is level 13, is on page 1. Empty entries are skipped but still take up their
  // place.
  for (std::size_t i = 0; i < _levels.size(); ++i)
    if (qm::Component* level = _levels[i].get())
      level->gameObject()->SetActive(static_cast<int>(i) / perPage == page_);
  if (qm::Text* t = _pageText.get()) {
    // FormatComposite is given one value, the page, so {1} is filled in by hand first. On the
    // second of three pages "{0} / {1}" becomes "{0} / 3" and then "2 / 3". The loop ends because
    // a number never contains "{1}".
    std::string format = _pageTemplate;
    for (std::size_t at; (at = format.find("{1}")) != std::string::npos;) format.replace(at, 3, std::to_string(pages));
    t->text = Quillmoor::FormatComposite(format, page_ + 1);
    t->gameObject()->SetActive(pages > 1);
  }
  // Arrows and indicator only with two pages or more; an arrow is grey at its end.
  for (auto [button, open] : {std::pair{_previousPageButton.get(), page_ > 0}, std::pair{_nextPageButton.get(), page_ < pages - 1}})
    if (button) {
      button->gameObject()->SetActive(pages > 1);
      button->SetInteractable(open);
    }
}

void LevelsWindow::Update() {
  const bool pad = qm::Input::controllerCount() > 0;
  if (pad && qm::Input::GetPadButtonDown(qm::PadButton::LeftShoulder)) PreviousPage();
  if (pad && qm::Input::GetPadButtonDown(qm::PadButton::RightShoulder)) NextPage();
  // Once the swiping finger is lifted, a new press from the very same point is a new swipe.
  if (swiping_)
    if (qm::UiSubsystem* ui = qm::UiSubsystem::Current(); !ui || !ui->IsPointerDown(swipePointer_)) swiping_ = false;
  // A pad in use: it gave input within the last ten seconds or so (frames at 60 a second).
  constexpr int kPadInUseFrames = 600;
  const bool hints = pad && pageCount() > 1 && qm::Input::framesSincePadInput() < kPadInUseFrames;
  // Compared with the present state first, so SetActive is called only when a hint has to change,
  // not every frame.
  for (const qm::Ref<qm::GameObject>& hint : _padHints)
    if (qm::GameObject* go = hint.get(); go && go->activeSelf() != hints) go->SetActive(hints);
}

// Called repeatedly during one drag. The pointer and its press position together identify the
// swipe, so its later events are ignored once it has turned a page.
void LevelsWindow::OnDrag(const qm::PointerEventData& e) {
  if (swiping_ && e.pointerId == swipePointer_ && e.pressPosition == swipePress_) return;  // turned already
  // The screen's width stands in when there is no swipe area or its rectangle has no width; in
  // that case a drag may begin anywhere.
  float width = static_cast<float>(qm::Screen::width());
  if (qm::Component* area = _swipeArea.get())
    if (const qm::Rect r = qm::UiSubsystem::ScreenRectOf(area->gameObject()); r.width > 0) {
      // A drag that begins on the dimmed backdrop around the window is not on the window.
      if (!r.Contains(e.pressPosition)) return;
      width = r.width;
    }
  // Measured from the press, not from the last event, so a slow drag adds up. Until SwipeStep
  // returns a step nothing is recorded, and the same drag can still turn the page later.
  const qm::Vector2 moved = e.position - e.pressPosition;
  const int step = LevelPages::SwipeStep(moved.x, moved.y, width);
  if (step == 0) return;
  // Marked as used even when ShowPage clamps at the first or last page, so a swipe past the end is
  // spent as well.
  swiping_ = true;
  swipePointer_ = e.pointerId;
  swipePress_ = e.pressPosition;
  // The button the finger went down on leaves with its page, so letting go starts no level.
  ShowPage(page_ + step);
}

// ---- LevelGUI --------------------------------------------------------------------------------
void LevelGUI::Start() {
  // The state must be known before the look is applied. ApplyLook may also clear the number that
  // EvaluateState has just written.
  EvaluateState();
  ApplyLook();
}

void LevelGUI::OnDestroy() {
  if (!listening_) return;
  if (auto* b = GetComponent<qm::Button>()) b->onClick.RemoveListeners(this);
}

void LevelGUI::EvaluateState() {
  const Core::CareerProgress career;
  if (career.IsCompleted(Keys::LevelIndexOf(level))) state = LevelState::Completed;
  // Tested after completion, so locked wins when both hold. A level that is neither completed nor
  // locked keeps the state it already had, InProgress by default.
  if (!career.IsUnlocked(Keys::LevelIndexOf(level))) state = LevelState::Locked;
  if (qm::Text* t = _levelText.get()) t->text = std::to_string(level);
  ShowStars();
  // A locked level gets no click handler. listening_ keeps a second call of EvaluateState from
  // adding another, which would start the level twice on one press.
  if (state != LevelState::Locked && !listening_) {
    if (auto* b = GetComponent<qm::Button>()) {
      b->onClick.AddListener(this, [this] { OnLevelClicked(); });
      listening_ = true;
    }
  }
}

void LevelGUI::ShowStars() {
  const int earned = Core::CareerProgress().Stars(Keys::LevelIndexOf(level));
  for (std::size_t i = 0; i < _stars.size(); ++i) {
    qm::Image* star = _stars[i].get();
    if (!star) continue;
    // Stars fill from the left of the list: with 2 earned and 3 images, images 0 and 1 are active
    // and image 2 is disabled.
    const bool on = static_cast<int>(i) < earned;
    star->sprite = on ? _levelGUIData.activeStar : _levelGUIData.disabledStar;
    star->color = on ? _levelGUIData.activeStarColor : _levelGUIData.disabledStarColor;
  }
}

void LevelGUI::ApplyLook() {
  qm::Image* fg = _foreground.get();
  switch (state) {
    case LevelState::Completed:
      if (fg) {
        fg->sprite = _levelGUIData.defaultForeground;
        fg->color = _levelGUIData.completedColor;
      }
      break;
    case LevelState::InProgress:
      if (fg) {
        fg->sprite = _levelGUIData.inProgressForeground;
        fg->color = _levelGUIData.inProgressColor;
      }
      break;
    case LevelState::Locked:
      if (fg) {
        fg->sprite = _levelGUIData.lockedForeground;
        fg->color = _levelGUIData.lockedColor;
      }
      // Nothing here makes the button pressable again, so a lock lasts as long as this button
      // does.
      if (auto* b = GetComponent<qm::Button>()) b->SetInteractable(false);
      if (!_showNumber)
        if (qm::Text* t = _levelText.get()) t->text.clear();
      break;
  }
}

void LevelGUI::OnLevelClicked() { SceneEvents::SendActivateLevels(level); }

// ---- OnlineMode ------------------------------------------------------------------------------
void OnlineMode::ActivateOnline() {
  if (qm::Image* img = _imageToChange.get()) img->sprite = _unlockedImage;
}

}  // namespace Quillmoor::Menu

QM_REGISTER_COMPONENT(OnlineRandomizer);

namespace {
// The run's one count of players online, so the menu's card and the online city agree.
struct OnlineCount {
  // -1 means that no count has been drawn yet.
  int players = -1;
};
}  // namespace

void OnlineRandomizer::OnEnable() {
  // The limits may be set in either order; std::clamp below needs the lower one first.
  const int lo = std::min(_minimumOnline, _maximumOnline);
  const int hi = std::max(_minimumOnline, _maximumOnline);
  // Drawn on every enable as before, so the run's other random draws stay where they were.
  int n = qm::Random::Range(lo, hi + 1);  // both ends included
  if (qm::World* w = qm::World::CurrentOrNull()) {
    // A reference into the world's own storage, so the first counter's draw is kept for those
    // enabled later.
    int& shared = w->Local<OnlineCount>().players;
    if (shared < 0) shared = n;
    // Only the shown number is clamped, the shared one stays: with 950 shared, a counter ranging
    // from 100 to 500 shows 500. Without a world the counter shows its own draw.
    n = std::clamp(shared, lo, hi);
  }
  if (qm::Text* t = _onlineText.get()) t->text = Quillmoor::FormatComposite(_onlineTemplate, n);
}
