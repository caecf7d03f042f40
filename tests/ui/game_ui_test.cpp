// The driving scene's interface as the scene file wires it: the pause button and the leave
// pop-up, the ad-break countdown and its advert request, and the hub events nobody answers.

#include <gtest/gtest.h>

#include "ads/ads_events.h"
#include "app/scene_transition.h"
#include "game_world.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/graphic.h"
#include "platform/ui/widgets.h"
#include "ui/game_ui.h"

namespace Quillmoor::Testing {
namespace {

using Game::GameUIEvents;

class GameUiTest : public GameWorldTest {
 protected:
  void SetUp() override {
    Start("fill=0");
    StartScene("City");
    // Found while still active: both pop-ups hide themselves on their first frame.
    leavePopup = qm::GameObject::Find("LeaveLevelPopup");
    adBreak = qm::GameObject::Find("AdBreakPopUp");
    ASSERT_NE(leavePopup, nullptr);
    ASSERT_NE(adBreak, nullptr);
    countdown = adBreak->GetComponentInChildren<qm::Text>(true);
    ring = adBreak->GetComponentInChildren<qm::Image>(true);
    ASSERT_NE(countdown, nullptr);
    ASSERT_NE(ring, nullptr);
    // Takes the place of the advert side: each request only raises a count, which the tests
    // compare.
    Ads::AdsEvents::OnShowInterstitial.Add(this, nullptr, [this] { ++interstitialRequests; });
    // Runs the frame on which the pop-ups hide, so each test begins with both closed.
    Frame();
  }

  qm::GameObject* leavePopup = nullptr;
  qm::GameObject* adBreak = nullptr;
  qm::Text* countdown = nullptr;
  qm::Image* ring = nullptr;
  int interstitialRequests = 0;
};

TEST_F(GameUiTest, BothPopUpsStartHidden) {
  EXPECT_FALSE(leavePopup->activeSelf());
  EXPECT_FALSE(adBreak->activeSelf());
  EXPECT_NE(qm::GameObject::Find("PauseButton"), nullptr);
}

TEST_F(GameUiTest, PausingTwiceLeavesThePopUpOpenAndReturningWhenClosedDoesNothing) {
  ASSERT_TRUE(Click("PauseButton"));
  EXPECT_TRUE(leavePopup->activeSelf());
  EXPECT_EQ(qm::Time::timeScale(), 1.0f) << "pausing does not stop the game";
  // The open pop-up covers the button, so the second press comes from code.
  qm::GameObject::Find("PauseButton")->GetComponent<qm::Button>()->Press();
  // A frame passes before the check, so a press that toggled the pop-up shut, at once or a frame
  // later, would show.
  Frame();
  EXPECT_TRUE(leavePopup->activeSelf());

  ASSERT_TRUE(Click("LeaveCancelButton"));
  EXPECT_FALSE(leavePopup->activeSelf());
  // The return-to-driving operation once more, with the pop-up closed.
  GameUIEvents::SendCancelLeaveButtonClicked();
  Frame();
  EXPECT_FALSE(leavePopup->activeSelf());
  EXPECT_EQ(SceneName(), "City");

  // Hiding must not unsubscribe the pop-up, or the pause button could open it only once.
  ASSERT_TRUE(Click("PauseButton"));
  EXPECT_TRUE(leavePopup->activeSelf()) << "the hidden pop-up still answers the hub";
}

// Each digit stands for one second: 3 from the start, 2 after one second, 1 after two, and the
// request after three. Every change is checked twice, one frame before it is due and on the frame
// itself.
TEST_F(GameUiTest, TheAdBreakCountsThreeTwoOneThenAsksForOneInterstitialAndHides) {
  GameUIEvents::SendShowAdBrake();
  EXPECT_TRUE(adBreak->activeSelf());
  EXPECT_EQ(countdown->text, "3");
  EXPECT_EQ(ring->fillAmount, 1.0f);
  Run(0.5);
  EXPECT_NEAR(ring->fillAmount, 0.5f, 1e-6f) << "the ring empties in one second";
  // Together with the half second above this makes one second less a frame, so the digit is still
  // 3; the next frame completes the second.
  Run(0.5 - kFrame);
  EXPECT_EQ(countdown->text, "3");
  Frame();
  EXPECT_EQ(countdown->text, "2");
  Run(1.0 - kFrame);
  EXPECT_EQ(countdown->text, "2");
  Frame();
  EXPECT_EQ(countdown->text, "1");
  Run(1.0 - kFrame);
  EXPECT_EQ(interstitialRequests, 0);
  EXPECT_TRUE(adBreak->activeSelf());
  Frame();
  EXPECT_EQ(interstitialRequests, 1);
  EXPECT_FALSE(adBreak->activeSelf());
  // As long as another whole countdown, so a break that restarted itself would raise the count to
  // 2.
  Run(3.0);
  EXPECT_EQ(interstitialRequests, 1);
}

// The break is hidden halfway through its three seconds. The wait that follows reaches 4.5 s, well
// past the moment the request was due.
TEST_F(GameUiTest, HidingTheAdBreakDuringItsCountdownAsksForNothing) {
  GameUIEvents::SendShowAdBrake();
  Run(1.5);
  GameUIEvents::SendHideAdBrake();
  EXPECT_FALSE(adBreak->activeSelf());
  Run(3.0);
  EXPECT_EQ(interstitialRequests, 0);

  GameUIEvents::SendShowAdBrake();  // a later break starts again from 3
  EXPECT_EQ(countdown->text, "3");
  Run(3.0);
  // The count is a total since SetUp: the cancelled break added nothing, so 1 is the second
  // break's request alone.
  EXPECT_EQ(interstitialRequests, 1);
}

TEST_F(GameUiTest, TheRestartEventsHaveNoEffect) {
  // The closed case has to come first, because the second pass opens the leave pop-up and nothing
  // here closes it again.
  for (bool leaveOpen : {false, true}) {
    SCOPED_TRACE(leaveOpen ? "leave pop-up open" : "leave pop-up closed");
    if (leaveOpen) GameUIEvents::SendLeaveButtonClicked();
    GameUIEvents::SendRestartButtonClicked();
    GameUIEvents::SendCancelRestartButtonClicked();
    Run(0.5);
    // leaveOpen is both the set-up and the expected result: the restart events may neither open
    // nor close the pop-up.
    EXPECT_EQ(leavePopup->activeSelf(), leaveOpen);
    EXPECT_FALSE(adBreak->activeSelf());
    EXPECT_EQ(interstitialRequests, 0);
    EXPECT_EQ(SceneName(), "City");
    EXPECT_EQ(Scenes::SceneTransition::instance()->loadingSceneOperation(), nullptr) << "no switch was asked for";
  }
}

// A pop-up that stayed subscribed after its scene was left would be called through a stale entry.
// The fixture's pointers refer to objects of the old scene, so after the switch only the hub and
// the counter are looked at.
TEST_F(GameUiTest, LeavingTheSceneTakesThePopUpsOffTheHub) {
  ASSERT_TRUE(qm::SceneManager::LoadScene("Garage"));
  Frame();
  ASSERT_EQ(SceneName(), "Garage");
  EXPECT_FALSE(GameUIEvents::OnLeaveButtonClicked.HasSubscribers());
  EXPECT_FALSE(GameUIEvents::OnCancelLeaveButtonClicked.HasSubscribers());
  EXPECT_FALSE(GameUIEvents::OnShowAdBrake.HasSubscribers());
  EXPECT_FALSE(GameUIEvents::OnHideAdBrake.HasSubscribers());
  GameUIEvents::SendLeaveButtonClicked();  // nobody listens: nothing happens
  GameUIEvents::SendShowAdBrake();
  // Longer than the three-second countdown, so an ad break still listening would have sent its
  // request by now.
  Run(3.5);
  EXPECT_EQ(interstitialRequests, 0);
}

}  // namespace
}  // namespace Quillmoor::Testing
