// AdInitializator: the scene's advert rules, over the real controller and network, and over a
// scripted controller where the order of calls is the point.

#include <string>
#include <vector>

#include "ads_fixture.h"

namespace Quillmoor::Ads::Testing {
namespace {

// An ad controller that records what it is asked and answers as scripted.
class FakeController final : public qm::Behaviour, public IAdController {
  QM_COMPONENT(FakeController)

 public:
  template <class V>
  void Reflect(V&) {}
  // Each accessor has its own slot in `events`. Two sharing one would leave that slot with two
  // subscribers and another with none, which the start-up test below would report.
  qm::Event<>& InterstitialOpened() override { return events[0]; }
  qm::Event<>& InterstitialShowFailed() override { return events[1]; }
  qm::Event<>& InterstitialClosed() override { return events[2]; }
  qm::Event<>& RewardedShown() override { return events[3]; }
  qm::Event<>& RewardedShowFailed() override { return events[4]; }
  qm::Event<>& RewardedCompleted() override { return events[5]; }
  qm::Event<>& RewardedClosed() override { return events[6]; }
  // Commands are recorded and nothing more: no event follows from them, so a test raises the
  // events itself and decides their order.
  void Initialize() override { calls.push_back("Initialize"); }
  void ShowBanner() override { calls.push_back("ShowBanner"); }
  void HideBanner() override { calls.push_back("HideBanner"); }
  void ShowInterstitial() override { calls.push_back("ShowInterstitial"); }
  // Readiness questions are not recorded, so the expected call lists hold commands alone.
  bool IsReadyInterstitial() const override { return interstitialReady; }
  void LoadInterstitial() override { calls.push_back("LoadInterstitial"); }
  void RestartInterstitialInterval() override { calls.push_back("RestartInterstitialInterval"); }
  void ShowRewarded() override { calls.push_back("ShowRewarded"); }
  bool IsReadyRewarded() const override { return rewardedReady; }

  qm::Event<> events[7];
  std::vector<std::string> calls;
  // Not ready by default; a test that wants an advert shown sets the flag first.
  bool interstitialReady = false;
  bool rewardedReady = false;
};
QM_REGISTER_TEST_COMPONENT(FakeController);

class AdInitializatorFake : public AdsTest {
 protected:
  // Both components go on one object and the scene rules are set before the frame, because that
  // frame starts the initializator, which applies the banner rule at once.
  void Make(bool showBanner, bool showInterstitial) {
    qm::GameObject* go = qm::GameObject::Create("Transition");
    fake = go->AddComponent<FakeController>();
    ads = go->AddComponent<AdInitializator>();
    ads->SetShowBanner(showBanner);
    ads->SetShowInterstitial(showInterstitial);
    Frame();
  }
  FakeController* fake = nullptr;
};

TEST_F(AdInitializatorFake, StartsTheControllerAppliesTheBannerRuleAndAttachesAllHandlers) {
  for (bool banner : {true, false}) {
    Make(banner, false);
    // The controller is started before it gets a banner command, and a scene without a banner
    // sends an explicit HideBanner rather than nothing.
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"Initialize", banner ? "ShowBanner" : "HideBanner"}));
    for (auto& e : fake->events) EXPECT_EQ(e.SubscriberCount(), 1u);
    qm::Destroy(ads);  // the controller stays, so its lists can be read
    Frame();
    for (auto& e : fake->events) EXPECT_FALSE(e.HasSubscribers());
  }
}

TEST_F(AdInitializatorFake, AControllerRemovedFirstIsNotTouchedAgain) {
  Make(true, false);
  qm::Destroy(fake);
  Frame();
  // The initializator notices that its controller is gone and answers null, which the calls below
  // depend on.
  EXPECT_EQ(ads->Controller(), nullptr);
  EXPECT_FALSE(ads->TryShowInterstitial());
  EXPECT_EQ(g_sceneActivations, 1) << "a switch never waits for a controller that is gone";
  // Neither this nor ShowBanner has a result to check; the test is that they return without using
  // the removed controller.
  ads->ShowRewarded([] {});
  ads->ShowBanner();
  qm::Destroy(ads);
  Frame();  // detaching must not reach into the freed controller either
}

struct TryCase {
  bool showInterstitial;
  bool ready;
  bool shown;
};

class AdInitializatorTry : public AdInitializatorFake, public ::testing::WithParamInterface<TryCase> {};

TEST_P(AdInitializatorTry, LoadsFirstShowsOnlyWhenAllowedAndReadyAndCallsBackAtOnce) {
  const TryCase c = GetParam();
  Make(true, c.showInterstitial);
  // Set after Make, since the fake exists only from then on; readiness is read when the
  // interstitial is tried.
  fake->interstitialReady = c.ready;
  // Removes the start-up's Initialize and ShowBanner, leaving just what the attempt itself asks
  // for.
  fake->calls.clear();
  std::vector<std::string> order;
  // Records the number of scene activations as the callback sees it: 0 proves it runs before a
  // waiting scene is let through.
  const bool shown = ads->TryShowInterstitial([&] {
    order.push_back("callback");
    order.push_back("activations=" + std::to_string(g_sceneActivations));
  });
  EXPECT_EQ(shown, c.shown);
  // A load is asked for in all four cases, even where the scene's rule forbids showing.
  std::vector<std::string> want{"LoadInterstitial"};
  if (c.shown) want.push_back("ShowInterstitial");
  EXPECT_EQ(fake->calls, want);
  EXPECT_EQ(order, (std::vector<std::string>{"callback", "activations=0"})) << "the callback comes first";
  // The fake raises no closing event, so after a shown advert the count stays at 0.
  EXPECT_EQ(g_sceneActivations, c.shown ? 0 : 1) << "a shown advert holds the scene until it ends";
}

// All four combinations of rule and readiness; only the one with both true shows an advert.
INSTANTIATE_TEST_SUITE_P(Rules, AdInitializatorTry,
                         ::testing::Values(TryCase{true, true, true}, TryCase{true, false, false},
                                           TryCase{false, true, false}, TryCase{false, false, false}));

TEST_F(AdInitializatorFake, ACompletionAfterTheCloseGrantsNothing) {
  Make(true, false);
  fake->rewardedReady = true;
  int granted = 0;
  ads->ShowRewarded([&] { ++granted; });
  // Closing drops the waiting callback, so the completion raised next finds nothing to grant.
  fake->RewardedClosed().Invoke();
  fake->RewardedCompleted().Invoke();
  EXPECT_EQ(granted, 0);
  ads->ShowRewarded([&] { ++granted; });
  // A failed show drops the callback just as a close does.
  fake->RewardedShowFailed().Invoke();
  fake->RewardedCompleted().Invoke();
  EXPECT_EQ(granted, 0);
  EXPECT_FALSE(ads->rewardPending());
}

TEST_F(AdInitializatorFake, ASecondRequestReplacesTheFirstCallback) {
  Make(true, false);
  fake->rewardedReady = true;
  std::vector<int> granted;
  ads->ShowRewarded([&] { granted.push_back(1); });
  ads->ShowRewarded([&] { granted.push_back(2); });
  // The first completion runs the second request's callback and uses it up; the one after it
  // grants nothing, so the list holds a single 2.
  fake->RewardedCompleted().Invoke();
  fake->RewardedCompleted().Invoke();
  EXPECT_EQ(granted, std::vector<int>{2});
}

using AdInitializatorTest = AdsTest;

class AdInitializatorBanner : public AdsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AdInitializatorBanner, BannerFollowsTheSceneRule) {
  const bool banner = GetParam();
  InstallNetwork();
  MakeAdObject(banner, false);
  Run(1);
  // The banner is loaded under either rule; only its visibility differs.
  EXPECT_TRUE(net->Banner().loaded);
  EXPECT_EQ(net->Banner().visible, banner);
  ads->ShowBanner();
  EXPECT_EQ(net->Banner().visible, banner) << "ShowBanner keeps to the scene's rule";
}

INSTANTIATE_TEST_SUITE_P(OnOff, AdInitializatorBanner, ::testing::Bool());

TEST_F(AdInitializatorTest, WithinTheIntervalNoAdvertAndTheSceneGoesOnAtOnce) {
  InstallNetwork();
  MakeAdObject(true, true);
  Run(1);
  // Makes sure an advert is there, so the refusal below is down to the interval, which runs until
  // 5.25 s while the clock stands at 1 s.
  ASSERT_TRUE(net->IsInterstitialReady());
  int called = 0;
  EXPECT_FALSE(ads->TryShowInterstitial([&] { ++called; }));
  EXPECT_EQ(called, 1);
  EXPECT_EQ(g_sceneActivations, 1);
  ads->ForceShowInterstitial();
  // A show appears a frame after it is asked for, so the overlay is checked only after one.
  Frame();
  EXPECT_EQ(net->Overlay().fullScreen.kind, qm::AdKind::None) << "forcing does not skip the interval";
}

TEST_F(AdInitializatorTest, ShownInterstitialHoldsTheSceneAndHidesTheBannerUntilItCloses) {
  InstallNetwork();
  MakeAdObject(true, true);
  // At 6 s the interval that began at 0.25 s has passed and an advert is loaded.
  Run(6);
  int ended = 0;
  ads->InterstitialEnded.Add(&ended, &ended, [&] { ++ended; });
  EXPECT_TRUE(ads->TryShowInterstitial());
  Frame();
  EXPECT_EQ(net->Overlay().fullScreen.kind, qm::AdKind::Interstitial);
  EXPECT_FALSE(net->Banner().visible);
  EXPECT_EQ(g_sceneActivations, 0);
  // Once the advert closes, the ended event, the scene's release and the banner's return must all
  // have happened, each event and release exactly once.
  Run(2);  // plays its length and closes
  EXPECT_EQ(net->Overlay().fullScreen.kind, qm::AdKind::None);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(g_sceneActivations, 1);
  EXPECT_TRUE(net->Banner().visible);
}

TEST_F(AdInitializatorTest, FailedShowLetsTheSceneThroughAndBringsTheBannerBack) {
  qm::AdSettings s = TestSettings();
  s.show_fail = 1;
  InstallNetwork(s);
  MakeAdObject(true, true);
  Run(6);
  // True means that a show was asked for, not that it succeeded: the failure arrives in the next
  // frame, and it is this that releases the scene.
  EXPECT_TRUE(ads->TryShowInterstitial());
  Frame();
  EXPECT_EQ(g_sceneActivations, 1);
  EXPECT_TRUE(net->Banner().visible);
}

TEST_F(AdInitializatorTest, ForceShowIgnoresTheSceneRuleOnceTheIntervalHasPassed) {
  InstallNetwork();
  // The second argument is the scene's interstitial rule, here off, so the refusal below happens
  // although the interval has passed.
  MakeAdObject(true, false);
  Run(6);
  EXPECT_FALSE(ads->TryShowInterstitial());
  Frame();
  EXPECT_EQ(net->Overlay().fullScreen.kind, qm::AdKind::None);
  ads->ForceShowInterstitial();
  EXPECT_FALSE(net->Banner().visible) << "hidden before the advert";
  Frame();
  EXPECT_EQ(net->Overlay().fullScreen.kind, qm::AdKind::Interstitial);
}

TEST_F(AdInitializatorTest, CompletedRewardedGrantsOnceAndRestartsTheIntervalTwice) {
  InstallNetwork();
  MakeAdObject(true, true);
  Run(6);
  // The gate is open beforehand, so finding it closed after the video proves that the interval was
  // restarted.
  ASSERT_TRUE(controller->IsReadyInterstitial());
  int granted = 0;
  ads->ShowRewarded([&] { ++granted; });
  Frame();
  EXPECT_FALSE(net->Banner().visible) << "no banner over the video";
  Run(1);
  ASSERT_TRUE(net->CompleteAdvert());
  Frame();  // ended, rewarded, closed: both restart the interval in this frame (7.5 s)
  EXPECT_EQ(granted, 1);
  EXPECT_TRUE(net->Banner().visible);
  EXPECT_FALSE(controller->IsReadyInterstitial());
  // From 7.5 s to 12.25 s, one frame short of the five seconds; the gate opens at 12.5 s. Two
  // restarts in one frame therefore do not add up to a longer wait.
  Run(4.75);
  EXPECT_FALSE(controller->IsReadyInterstitial());
  Frame();  // five seconds after the completion
  EXPECT_TRUE(controller->IsReadyInterstitial());
  EXPECT_EQ(granted, 1);
}

TEST_F(AdInitializatorTest, TheRestartOnCompletionOpensTheGateBeforeTheOneOnALateClose) {
  qm::AdSettings s = TestSettings();
  s.auto_close = false;  // the video waits for its close button after its end
  InstallNetwork(s);
  MakeAdObject(true, true);
  Run(6);
  int granted = 0;
  ads->ShowRewarded([&] { ++granted; });
  Run(2.25);  // on screen from 6.25 s; rewarded at its end (8.25 s), still on screen
  EXPECT_EQ(granted, 1);
  Run(3);
  ASSERT_TRUE(net->CloseAdvert());  // closed at 11.25 s, three seconds after the reward
  Frame();
  // Already closed by the restart at the reward; the close seen in this frame, at 11.5 s, starts a
  // second countdown.
  EXPECT_FALSE(controller->IsReadyInterstitial());
  double opened = 0;
  // The countdown from the reward ends at about 13.25 s, the one from the close at 16.5 s. Forty
  // frames are ten seconds, enough to reach either, so the time in `opened` tells which one opened
  // the gate.
  for (int i = 0; i < 40 && !controller->IsReadyInterstitial(); ++i) {
    Frame();
    opened = qm::Time::realtimeAsDouble();
  }
  EXPECT_TRUE(controller->IsReadyInterstitial());
  EXPECT_LT(opened, 11.5 + 5) << "the countdown from the completion ends first";
  EXPECT_EQ(granted, 1);
}

TEST_F(AdInitializatorTest, RewardedClosedEarlyGrantsNothingButRestartsTheInterval) {
  InstallNetwork();
  MakeAdObject(true, true);
  Run(6);
  int granted = 0;
  ads->ShowRewarded([&] { ++granted; });
  Frame();
  ASSERT_TRUE(net->CloseAdvert());
  Frame();
  EXPECT_EQ(granted, 0);
  EXPECT_FALSE(ads->rewardPending());
  EXPECT_TRUE(net->Banner().visible);
  // Closing alone restarts the interval, reward or not: the close is handled at 6.5 s and the gate
  // is open again by 11.5 s.
  EXPECT_FALSE(controller->IsReadyInterstitial());
  Run(5);
  EXPECT_TRUE(controller->IsReadyInterstitial());
}

TEST_F(AdInitializatorTest, NoVideoAvailableNothingIsShownAndNothingLaterGrants) {
  qm::AdSettings s = TestSettings();
  s.fill = 0;
  InstallNetwork(s);
  MakeAdObject(true, true);
  Run(1);
  int granted = 0;
  ads->ShowRewarded([&] { ++granted; });
  // With no video ready the request is dropped rather than kept, so a later video could not pay
  // out this callback.
  EXPECT_FALSE(ads->rewardPending());
  Run(3);
  EXPECT_EQ(net->Overlay().fullScreen.kind, qm::AdKind::None);
  EXPECT_EQ(granted, 0);
}

}  // namespace
}  // namespace Quillmoor::Ads::Testing
