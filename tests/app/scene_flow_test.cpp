// The scene flow on the real scene files: the launch scene's loading bar and its switch to the
// menu, the held activation of every animated switch, and switches whose advert fails.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "ads/ad_initializator.h"
#include "app/launch.h"
#include "app/scene_loader.h"
#include "app/scene_transition.h"
#include "game_world.h"
#include "platform/anim/animator.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"

namespace Quillmoor::Testing {
namespace {

using Scenes::SceneTransition;

class SceneFlowTest : public GameWorldTest {
 protected:
  static qm::Animator* TransitionAnimator() {
    qm::GameObject* go = qm::GameObject::Find("SceneTransition");
    return go ? go->GetComponent<qm::Animator>() : nullptr;
  }
  static std::string TransitionState() {
    qm::Animator* a = TransitionAnimator();
    return a ? std::string(a->currentStateName()) : std::string("<no transition>");
  }
  static float Bar() { return qm::GameObject::Find("ProgressBar")->GetComponent<qm::Image>()->fillAmount; }
  static std::shared_ptr<qm::AsyncOperation> PendingLoad() {
    SceneTransition* t = SceneTransition::instance();
    return t ? t->loadingSceneOperation() : nullptr;
  }
  // From the garage to free driving the way the player goes: Play, then the free-drive mode.
  // Returns once the switch has started: the mode buttons load after the garage's launch
  // delay (one second, for the camera's move to the finish view).
  bool DriveFromGarage() {
    if (!Click("PlayButton")) return false;
    Frame();
    if (!Click("FreeDriveButton")) return false;
    for (int i = 0; i < 200 && !PendingLoad(); ++i) Frame();
    return PendingLoad() != nullptr;
  }
  // Leaves the driving scene the way the player does: pause, then the leave pop-up's button.
  void LeaveCity() {
    ASSERT_TRUE(Click("PauseButton"));
    Frame();
    ASSERT_TRUE(Click("LeaveConfirmButton"));
  }
};

TEST_F(SceneFlowTest, TheLoadingBarShowsZeroFirstHalfAfterOneSecondAndExactlyOneFromTwoSecondsOn) {
  Start("fill=0");
  StartScene("Launch");
  Frame();  // the launch scene's first frame
  EXPECT_EQ(Bar(), 0.0f);
  qm::GameObject* wheel = qm::GameObject::Find("Logo");
  ASSERT_NE(wheel, nullptr);
  const float turnedAtStart = wheel->transform()->localEulerAngles().z;
  Run(1.0);
  EXPECT_NEAR(Bar(), 0.5f, 1e-3f);
  EXPECT_GT(std::abs(wheel->transform()->localEulerAngles().z - turnedAtStart), 1.0f) << "the logo's wheel turns";
  Run(1.0);
  // From two seconds on the bar stays full, also through the closing animation.
  int framesChecked = 0;
  while (SceneName() == "Launch" && framesChecked < 128) {
    ASSERT_EQ(Bar(), 1.0f) << "frame " << framesChecked << " after two seconds";
    Frame();
    ++framesChecked;
  }
  EXPECT_GT(framesChecked, 32) << "the switch does not wait for the bar, but does not come before it";
  EXPECT_EQ(SceneName(), "Garage");
}

TEST_F(SceneFlowTest, WithTimeScaleZeroNeitherTheBarNorTheSwitchAdvances) {
  Start("fill=0");
  StartScene("Launch");
  qm::Time::SetTimeScale(0.0f);
  Run(5.0);
  EXPECT_EQ(Bar(), 0.0f);
  EXPECT_EQ(SceneName(), "Launch");
  EXPECT_EQ(PendingLoad(), nullptr) << "the switch waits in scaled time";
  EXPECT_EQ(TransitionState(), "Idle");
  qm::Time::SetTimeScale(1.0f);
  EXPECT_TRUE(RunUntilScene("Garage", 3.0));
}

TEST_F(SceneFlowTest, TheMenuPlaysTheOpeningAfterTheLaunchSwitchAndTheLaunchScenePlayedNone) {
  Start("fill=0");
  StartScene("Launch");
  std::string launchStates;
  for (int i = 0; i < 8 * 64 && SceneName() == "Launch"; ++i) {
    const std::string state = TransitionState();
    ASSERT_NE(state, "Opening") << "the first scene of the run has no switch before it";
    if (launchStates.empty() || launchStates.rfind(state) != launchStates.size() - state.size())
      launchStates += (launchStates.empty() ? "" : " ") + state;
    Frame();
  }
  ASSERT_EQ(SceneName(), "Garage");
  EXPECT_EQ(launchStates, "Idle Closing Closed");
  EXPECT_EQ(TransitionState(), "Opening");
  EXPECT_FALSE(SceneTransition::playOpeningOnStart()) << "the flag is used up by the scene that opened";
  EXPECT_FALSE(prefs.store.HasKey("IsFirstLaunch")) << "the launch path is not a return to the menu";
}

TEST_F(SceneFlowTest, WithNoInterstitialReadyTheHeldSceneIsReleasedAsTheClosingAnimationEnds) {
  Start("fill=0");
  StartScene("Launch");
  ASSERT_TRUE(RunUntil([&] { return PendingLoad() != nullptr; }, 3.0));
  const std::shared_ptr<qm::AsyncOperation> op = PendingLoad();
  const double switchedAt = qm::Time::timeAsDouble();
  EXPECT_FALSE(op->allowSceneActivation);

  bool sawClosing = false;
  while (!op->allowSceneActivation && qm::Time::timeAsDouble() - switchedAt < 2.0) {
    Frame();
    const std::string state = TransitionState();
    if (!op->allowSceneActivation) {
      ASSERT_NE(state, "Closed") << "the closing clip ended but the scene is still held";
      ASSERT_EQ(SceneName(), "Launch");
      sawClosing = sawClosing || state == "Closing";
    } else {
      EXPECT_EQ(state, "Closed") << "released in the frame the closing clip ends, not before";
    }
  }
  ASSERT_TRUE(op->allowSceneActivation);
  EXPECT_TRUE(sawClosing);
  EXPECT_NEAR(op->progress(), 0.9f, 1e-6f) << "held, the load reports 0.9";
  // The clip is 0.6 s long; it starts the frame after the switch.
  EXPECT_LE(qm::Time::timeAsDouble() - switchedAt, 0.6 + 2 * kFrame);
  Frame();
  EXPECT_EQ(SceneName(), "Garage") << "the released scene activates at the next frame boundary";
  EXPECT_TRUE(op->isDone());
}

TEST_F(SceneFlowTest, TheGarageFliesInOnTheRunsFirstVisitOnlyAndLaterShowsItsButtonsAtOnce) {
  Start("fill=0");
  StartScene("Garage");
  auto hudAlpha = [] { return qm::GameObject::Find("MenuHud")->GetComponent<qm::CanvasGroup>()->alpha; };
  auto* camera = qm::GameObject::Find("Main Camera")->GetComponent<qm::Animator>();
  Run(1.5);
  EXPECT_EQ(hudAlpha(), 0.0f) << "first visit: the buttons wait for the fly-in";
  EXPECT_NE(camera->currentStateName(), "StartHold") << "and the camera is on its way to the front view";
  Run(3.0);
  EXPECT_EQ(hudAlpha(), 1.0f);

  ASSERT_TRUE(DriveFromGarage());
  ASSERT_TRUE(RunUntilScene("City", 5.0));
  Run(1.0);
  LeaveCity();
  ASSERT_TRUE(RunUntilScene("Garage", 5.0));
  camera = qm::GameObject::Find("Main Camera")->GetComponent<qm::Animator>();
  Run(0.5);
  EXPECT_EQ(hudAlpha(), 1.0f) << "a return shows the buttons at once";
  // The front view's move is over (its hold state follows the move's end).
  EXPECT_EQ(camera->currentStateName(), "StartHold") << "the camera already stands at the front view";
}

TEST_F(SceneFlowTest, AllowSceneActivationWithNoPendingLoadDoesNothing) {
  Start("fill=0");
  StartScene("Garage");
  Frame();
  ASSERT_NE(SceneTransition::instance(), nullptr);
  ASSERT_EQ(PendingLoad(), nullptr);
  SceneTransition::AllowSceneActivation();
  SceneTransition::AllowSceneActivation();
  Run(1.0);
  EXPECT_EQ(SceneName(), "Garage");

  // Nothing was let through in advance: the next switch is held until its closing clip ends.
  ASSERT_TRUE(DriveFromGarage());
  ASSERT_NE(PendingLoad(), nullptr);
  EXPECT_FALSE(PendingLoad()->allowSceneActivation);
  Run(0.5);
  EXPECT_EQ(SceneName(), "Garage");
  EXPECT_TRUE(RunUntilScene("City", 0.5));

  SceneTransition::ResetStatics();  // no transition at all: still nothing
  SceneTransition::AllowSceneActivation();
}

TEST_F(SceneFlowTest, ASecondSwitchAskedForDuringASwitchDoesNotStrandTheFirst) {
  Start("fill=0");
  StartScene("Garage");
  Run(1.0);
  // Two fingers on the mode button in one frame: the closing fade does not cover it yet.
  ASSERT_TRUE(DriveFromGarage());
  const std::shared_ptr<qm::AsyncOperation> first = PendingLoad();
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(Click("FreeDriveButton"));
  EXPECT_EQ(PendingLoad(), first) << "the switch under way goes on";
  // A request through the hub while the fade runs.
  Frame();
  qm::GameObject::Find("SceneLoader")->GetComponent<Scenes::SceneLoader>()->LoadCity();
  EXPECT_EQ(PendingLoad(), first);
  ASSERT_TRUE(RunUntilScene("City", 1.5)) << "still '" << SceneName() << "', transition " << TransitionState();
  Run(1.0);
  EXPECT_EQ(TransitionState(), "Idle") << "one closing, one opening";
  EXPECT_EQ(SceneName(), "City");
}

TEST_F(SceneFlowTest, OnlyReturnsThroughLoadGarageCountUnderIsFirstLaunch) {
  Start("fill=0");
  StartScene("Launch");
  ASSERT_TRUE(RunUntilScene("Garage", 4.0));
  Run(1.0);
  ASSERT_TRUE(DriveFromGarage());
  ASSERT_TRUE(RunUntilScene("City", 1.0));
  EXPECT_FALSE(prefs.store.HasKey("IsFirstLaunch"));
  Run(1.0);
  LeaveCity();
  EXPECT_EQ(prefs.store.GetInt("IsFirstLaunch", -1), 1) << "counted when the return is asked for";
  qm::GameObject::Find("SceneLoader")->GetComponent<Scenes::SceneLoader>()->LoadGarage();
  EXPECT_EQ(prefs.store.GetInt("IsFirstLaunch", -1), 1) << "a second request while the switch is under way is no return";
  ASSERT_TRUE(RunUntilScene("Garage", 1.0));
  EXPECT_EQ(prefs.store.GetInt("IsFirstLaunch", -1), 1);

  // The timed return of the launch path does not count, from any scene.
  Run(1.0);
  ASSERT_TRUE(DriveFromGarage());
  ASSERT_TRUE(RunUntilScene("City", 1.0));
  qm::GameObject* host = qm::GameObject::Find("SceneLoader");
  auto* loader = host->GetComponent<Scenes::SceneLoader>();
  loader->StartRoutine("LoadGarageAfterTime", loader->LoadGarageAfterTime(1));
  ASSERT_TRUE(RunUntilScene("Garage", 2.0));
  EXPECT_EQ(prefs.store.GetInt("IsFirstLaunch", -1), 1);

  // The count stops at the int limit instead of wrapping negative.
  prefs.store.SetInt("IsFirstLaunch", std::numeric_limits<int>::max());
  Run(1.0);
  ASSERT_TRUE(DriveFromGarage());
  ASSERT_TRUE(RunUntilScene("City", 1.0));
  Run(1.0);
  LeaveCity();
  EXPECT_EQ(prefs.store.GetInt("IsFirstLaunch", -1), std::numeric_limits<int>::max());
}

TEST_F(SceneFlowTest, AnInterstitialShownAtTheEndOfTheClosingHoldsTheSceneUntilItCloses) {
  Start("fill=1,latency=0.1,length=5,interstitial_min_gap=0,interstitial_after_first_win=0");
  StartScene("Garage");
  Run(6.0);
  ASSERT_TRUE(DriveFromGarage());
  Run(1.0);
  EXPECT_EQ(net->Overlay().fullScreen.kind, qm::AdKind::Interstitial);
  EXPECT_TRUE(world.applicationPaused());
  Run(2.0);
  EXPECT_EQ(SceneName(), "Garage") << "the advert covers the switch";
  ASSERT_TRUE(net->CompleteAdvert());
  EXPECT_TRUE(RunUntilScene("City", 0.25)) << "released as soon as the advert closes";
  EXPECT_EQ(log.Count("Show Interstitial"), 1);
  EXPECT_FALSE(world.applicationPaused());
}

TEST_F(SceneFlowTest, WhenEveryShowFailsTheSwitchesStillGoThroughAndTheBannerComesBack) {
  Start("fill=1,show_fail=1,latency=0.1,interstitial_min_gap=0,interstitial_after_first_win=0");
  StartScene("Garage");
  Run(6.0);  // past the interval that follows a scene's start-up
  EXPECT_TRUE(net->Banner().visible);
  auto* ads = qm::GameObject::Find("SceneTransition")->GetComponent<Ads::AdInitializator>();
  ASSERT_TRUE(ads->Controller()->IsReadyInterstitial());

  // The menu's own advert hides the banner first; the failed show brings it back.
  ads->ForceShowInterstitial();
  EXPECT_FALSE(net->Banner().visible);
  Run(0.25);
  EXPECT_TRUE(log.Contains(qm::LogLevel::Warning, "Interstitial is failed to show"));
  EXPECT_TRUE(net->Banner().visible);
  EXPECT_FALSE(world.applicationPaused());

  log.Clear();
  Run(6.0);
  ASSERT_TRUE(DriveFromGarage());
  ASSERT_TRUE(RunUntilScene("City", 1.0)) << "a failed show does not hold the switch";
  EXPECT_TRUE(log.Contains(qm::LogLevel::Warning, "Interstitial is failed to show"));
  Run(0.5);
  EXPECT_FALSE(net->Banner().visible) << "the driving scene shows no banner";

  log.Clear();
  Run(6.0);
  LeaveCity();
  ASSERT_TRUE(RunUntilScene("Garage", 1.0));
  EXPECT_TRUE(log.Contains(qm::LogLevel::Warning, "Interstitial is failed to show"));
  Run(0.5);
  EXPECT_TRUE(net->Banner().visible) << "back in the menu, the banner is back";
  EXPECT_FALSE(world.applicationPaused());
}

// The launch scene with its own loading screen taken out, so only what the test adds switches.
class LaunchWithoutItsInitializer : public SceneFlowTest {
 protected:
  void SetUp() override {
    Start("fill=0");
    StartScene("Launch");
    Frame();
    auto* init = qm::FindObjectOfType<Scenes::GameInitializer>();
    ASSERT_NE(init, nullptr);
    qm::Destroy(init);  // its routines (the bar, the switch) end with it
    Frame();
  }
};

TEST_F(LaunchWithoutItsInitializer, MainSceneLoaderSwitchesToTheMenuTwoSecondsAfterItStarts) {
  qm::PreparedScene extra = qm::SceneLoader::BeginText(R"({"scene": "Extra", "objects": [
      {"id": "loader", "components": [{"type": "SceneLoader"}]},
      {"id": "main", "components": [{"type": "MainSceneLoader", "fields": {"_loader": {"ref": "loader"}}}]}]})",
                                                       "extra.json");
  while (!extra.finished()) extra.Step();
  ASSERT_TRUE(extra.ok()) << extra.errors().front();
  ASSERT_TRUE(extra.Build(world.activeScene()).ok);
  const double placedAt = qm::Time::timeAsDouble();
  ASSERT_TRUE(RunUntil([&] { return PendingLoad() != nullptr; }, 4.0));
  // Started in the first frame after it was placed; the wait ends in the frame reaching 2 s.
  EXPECT_NEAR(qm::Time::timeAsDouble() - placedAt, 2.0 + kFrame, 1e-9);
  EXPECT_TRUE(RunUntilScene("Garage", 3.0));
}

TEST_F(LaunchWithoutItsInitializer, TheEndOfTheClosingClipReleasesTheHeldSceneWithNoAdvertsOnTheTransition) {
  // Without an ad scheduler nothing but the transition's own animation end can release it.
  qm::GameObject* transition = qm::GameObject::Find("SceneTransition");
  ASSERT_NE(transition, nullptr);
  qm::Destroy(transition->GetComponent<Ads::AdInitializator>());
  Frame();
  Scenes::SceneTransition::SwitchScene(Scenes::SceneId::Garage);
  ASSERT_NE(PendingLoad(), nullptr);
  EXPECT_TRUE(RunUntilScene("Garage", 3.0)) << "the held scene was never released";
}

}  // namespace
}  // namespace Quillmoor::Testing
