// ISController over the simulated network, and the whole-second CountdownTimer.

#include <string>
#include <vector>

#include "ads/countdown_timer.h"
#include "ads_fixture.h"

namespace Quillmoor::Ads::Testing {
namespace {

// Exercises a whole-second countdown and an advert controller on a simulated clock, where Frame()
// moves time by a quarter second and Run() by the seconds given. The network is installed before
// the advert object is made, and the first frame starts the controller at 0.25 s; load and show
// results arrive in later frames. Checks then read the log, the network's state and the recorded
// callback names. An interval countdown keeps interstitials back after start-up, so tests that
// show one run six seconds first.
class TimerHost final : public qm::Behaviour {
  QM_COMPONENT(TimerHost)

 public:
  template <class V>
  void Reflect(V&) {}
};
QM_REGISTER_TEST_COMPONENT(TimerHost);

// Records each raise of the controller's seven callbacks by name.
struct CallbackLog {
  // Kept in order of arrival, so comparing the whole list catches a missing, extra or misplaced
  // callback alike.
  std::vector<std::string> raised;
  void Watch(IAdController& c) {
    Add(c.InterstitialOpened(), "InterstitialOpened");
    Add(c.InterstitialShowFailed(), "InterstitialShowFailed");
    Add(c.InterstitialClosed(), "InterstitialClosed");
    Add(c.RewardedShown(), "RewardedShown");
    Add(c.RewardedShowFailed(), "RewardedShowFailed");
    Add(c.RewardedCompleted(), "RewardedCompleted");
    Add(c.RewardedClosed(), "RewardedClosed");
  }
  // The captured name is what gets recorded, so one handler body serves all seven events.
  void Add(qm::Event<>& e, const char* name) {
    e.Add(this, name, [this, name] { raised.push_back(name); });
  }
};

using CountdownTimerTest = AdsTest;

TEST_F(CountdownTimerTest, TicksEachRealSecondDownToZeroThenFinishesEvenWithTimeStopped) {
  TimerHost* host = qm::GameObject::Create("host")->AddComponent<TimerHost>();
  qm::Time::SetTimeScale(0);  // real time goes on
  std::vector<std::string> seen;
  CountdownTimer timer;
  timer.StartCountdown(
      host, 3, [&](int n) { seen.push_back(std::to_string(n) + "@" + std::to_string(qm::Time::unscaledTime())); },
      [&] { seen.push_back("done@" + std::to_string(qm::Time::unscaledTime())); });
  EXPECT_TRUE(seen.empty()) << "the starting value is not ticked";
  // One second longer than the countdown, so a tick below zero or a second finish would show up in
  // the list.
  Run(4);
  // The tick of 0 and the finish share the time 3.000000: finishing does not wait for another
  // second or frame.
  const std::vector<std::string> want{"2@1.000000", "1@2.000000", "0@3.000000", "done@3.000000"};
  EXPECT_EQ(seen, want);
}

TEST_F(CountdownTimerTest, ZeroOrFewerSecondsFinishesBeforeReturningWithoutTicks) {
  TimerHost* host = qm::GameObject::Create("host")->AddComponent<TimerHost>();
  for (int seconds : {0, -2}) {
    int ticks = 0, done = 0;
    // The timer is a temporary, gone at the end of this statement; the counters are what the later
    // checks rely on.
    CountdownTimer().StartCountdown(host, seconds, [&](int) { ++ticks; }, [&] { ++done; });
    // Checked before any frame has run, so the finish must come from inside StartCountdown itself.
    EXPECT_EQ(done, 1) << seconds;
    // Time passes to show that no tick follows and that the finish is not raised again.
    Run(2);
    EXPECT_EQ(ticks, 0) << seconds;
    EXPECT_EQ(done, 1) << seconds;
  }
}

TEST_F(CountdownTimerTest, EndsWithItsHostObject) {
  qm::GameObject* go = qm::GameObject::Create("host");
  TimerHost* host = go->AddComponent<TimerHost>();
  int ticks = 0, done = 0;
  // The timer object is gone after this line, yet the tick at one second still comes: the
  // countdown lives on the host, not on the timer.
  CountdownTimer().StartCountdown(host, 3, [&](int) { ++ticks; }, [&] { ++done; });
  Run(1);
  qm::Destroy(go);
  // The two remaining ticks and the finish were due within the next two seconds; four are run, so
  // their absence is due to the destroyed host.
  Run(4);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(done, 0);
}

using ISControllerTest = AdsTest;

TEST_F(ISControllerTest, InitialisesWithTheConfiguredKeyThenValidatesLoadsAndLogs) {
  InstallNetwork();
  MakeAdObject(true, true);
  Frame();  // AdInitializator starts the controller
  // Initialized is already true in the starting frame, while the completion event that writes the
  // log line is still to come.
  EXPECT_TRUE(net->IsInitialized());
  EXPECT_FALSE(log.Contains("SDK initialized")) << "completion comes in a later frame";
  Run(1);
  EXPECT_TRUE(log.Contains(qm::LogLevel::Info, "SDK initialized"));
  EXPECT_TRUE(log.Contains("Ad network integration validation:"));
  EXPECT_TRUE(log.Contains("app key: \"q7m2k9p4a\"")) << "the key of content/config/ads.json";
  EXPECT_TRUE(log.Contains(qm::LogLevel::Info, "Banner is loaded adUnit: banner, adNetwork: house, instanceId: banner-1"));
  EXPECT_TRUE(log.Contains(qm::LogLevel::Info, "Interstitial is ready"));
  EXPECT_TRUE(net->Banner().visible);
  // This asks the network, not the controller: an advert is loaded at 1 s, although the
  // controller's own interval is still running.
  EXPECT_TRUE(net->IsInterstitialReady());
}

TEST_F(ISControllerTest, TheIntegrationReportPrintsOnceARunNotPerScene) {
  InstallNetwork();
  // Each pass makes a new controller on the same network and removes it, as a change of scene
  // would.
  for (int scene = 0; scene < 3; ++scene) {
    qm::GameObject* go = MakeAdObject(true, true);
    Run(1);
    qm::Destroy(go);
    Frame();
  }
  EXPECT_EQ(log.Count("SDK initialized"), 3);
  // Three controllers completed their start but one report was printed, so the once-only rule
  // outlasts any single controller.
  EXPECT_EQ(log.Count("Ad network integration validation:"), 1);
}

TEST_F(ISControllerTest, TheKeyComesFromTheSettingsNotFromCode) {
  qm::AdSettings s = TestSettings();
  s.app_key = "";  // no key configured: the network refuses, nothing is made up
  InstallNetwork(s);
  MakeAdObject(true, true);
  Run(1);
  EXPECT_FALSE(net->IsInitialized());
  EXPECT_FALSE(log.Contains("SDK initialized"));
}

struct IntervalCase {
  int secondsInterval;
  double closedUntil;  // the gate is still closed after this much clock time
};

class ISControllerInterval : public AdsTest, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(ISControllerInterval, BlocksAReadyInterstitialForTheIntervalAfterStartUp) {
  const IntervalCase c = GetParam();
  InstallNetwork();
  MakeAdObject(true, true, c.secondsInterval);
  Frame();  // Initialize at 0.25 s
  // With no positive length there is nothing to wait for: the gate is open as soon as the
  // controller has started, and closedUntil is not used.
  if (c.secondsInterval <= 0) {
    EXPECT_TRUE(controller->interstitialIntervalPassed());
    return;
  }
  // One frame has already passed, so it is taken off. For an interval of 5 this runs 4.75 s, from
  // 0.25 s to 5.0 s; the gate is due at 5.25 s, in the next frame.
  Run(c.closedUntil - kFrame);
  // The network has an advert ready, so the refusal on the next line can only come from the
  // interval.
  EXPECT_TRUE(net->IsInterstitialReady());
  EXPECT_FALSE(controller->IsReadyInterstitial());
  Frame();  // interval seconds after Initialize
  EXPECT_TRUE(controller->IsReadyInterstitial());
  EXPECT_TRUE(controller->IsReadyRewarded()) << "the gate does not apply to rewarded videos";
}

// The negative length stands beside zero to pin that both leave the gate open from the start.
INSTANTIATE_TEST_SUITE_P(Lengths, ISControllerInterval,
                         ::testing::Values(IntervalCase{5, 5.0}, IntervalCase{2, 2.0}, IntervalCase{0, 0},
                                           IntervalCase{-1, 0}));

TEST_F(ISControllerTest, ASecondRestartDoesNotPostponeTheFirstInterval) {
  InstallNetwork();
  MakeAdObject(true, true);
  Frame();  // interval from 0.25 s
  Run(3);
  controller->RestartInterstitialInterval();  // at 3.25 s, would end at 8.25 s
  // Brings the clock to 5.0 s, the last frame before the first countdown ends. A restart that
  // replaced the running countdown would keep the gate closed past 5.25 s.
  Run(1.75);
  EXPECT_FALSE(controller->IsReadyInterstitial());
  Frame();  // 5.25 s: the first countdown opens the gate
  EXPECT_TRUE(controller->IsReadyInterstitial());
}

TEST_F(ISControllerTest, AFailedInterstitialLoadIsRequestedAgainAtOnce) {
  qm::AdSettings s = TestSettings();
  // No request is filled, so each load ends in the 509 failure.
  s.fill = 0;
  InstallNetwork(s);
  MakeAdObject(true, true);
  Frame();
  Run(0.5);  // the first load fails at 0.75 s
  EXPECT_EQ(log.Count("Interstitial is failed to load 509 No ads to show"), 1);
  Run(2);  // each retry fails half a second after the last
  // Failures fall at 0.75, 1.25, 1.75, 2.25 and 2.75 s, which makes five by the end of the run.
  EXPECT_EQ(log.Count("Interstitial is failed to load 509 No ads to show"), 5);
  EXPECT_TRUE(log.Contains(qm::LogLevel::Warning, "Interstitial is failed to load 509 No ads to show"));
  EXPECT_TRUE(log.Contains(qm::LogLevel::Warning, "Banner is failed to load 509 No ads to show"));
  EXPECT_EQ(log.Count("Banner is failed to load"), 1) << "a failed banner is not requested again";
}

TEST_F(ISControllerTest, InterstitialShownAndClosedLogsAndRaisesInOrder) {
  InstallNetwork();
  MakeAdObject(true, true);
  // Six seconds take the clock past the gate's opening at 5.25 s, with the first interstitial
  // loaded.
  Run(6);
  CallbackLog cb;
  cb.Watch(*controller);
  // Drops the start-up lines, so the "Interstitial is ready" expected at the end must belong to
  // the load asked for after closing.
  log.Clear();
  controller->ShowInterstitial();
  EXPECT_TRUE(log.Contains(qm::LogLevel::Info, "Show Interstitial"));
  // The advert opens in the frame after the request, not inside ShowInterstitial.
  Frame();
  EXPECT_TRUE(net->IsApplicationPaused()) << "the game's pause is passed on to the network";
  EXPECT_TRUE(net->ClickAdvert());
  Run(3);
  EXPECT_FALSE(net->IsApplicationPaused());
  std::vector<std::string> lines;
  // rfind with position 0 is a starts-with test. Both capitalisations are needed because the
  // opened line begins in lower case, and "Show Interstitial" matches neither prefix, so it is
  // compared whole.
  for (const auto& e : log.entries())
    if (e.text.rfind("Interstitial", 0) == 0 || e.text.rfind("interstitial", 0) == 0 || e.text == "Show Interstitial")
      lines.push_back(e.text);
  const std::vector<std::string> want{"Show Interstitial", "interstitial opened", "Interstitial is shown",
                                      "Interstitial is being clicked", "Interstitial is Closed",
                                      "Interstitial is ready"};
  EXPECT_EQ(lines, want) << "closing asks for the next interstitial";
  // Being shown and being clicked are logged but raise no callback; listeners hear of the opening
  // and the closing alone.
  EXPECT_EQ(cb.raised, (std::vector<std::string>{"InterstitialOpened", "InterstitialClosed"}));
}

TEST_F(ISControllerTest, FailedShowsWarnAndRaiseTheirCallbacks) {
  qm::AdSettings s = TestSettings();
  // Loads still succeed with this setting; it is the two shows below that fail.
  s.show_fail = 1;
  InstallNetwork(s);
  MakeAdObject(true, true);
  Run(6);
  CallbackLog cb;
  cb.Watch(*controller);
  controller->ShowInterstitial();
  Frame();
  EXPECT_TRUE(log.Contains(qm::LogLevel::Warning,
                           "Interstitial is failed to show 1036 Show failed: the advert could not be displayed"));
  controller->ShowRewarded();
  Frame();
  EXPECT_TRUE(log.Contains(qm::LogLevel::Warning,
                           "Rewarded is failed to show because of code 1036: Show failed: the advert could not be displayed"));
  // A failed show raises no Closed, so code that waits for an advert to end has to listen for the
  // failure as well.
  EXPECT_EQ(cb.raised, (std::vector<std::string>{"InterstitialShowFailed", "RewardedShowFailed"}));
}

// One way of ending a rewarded video, with the callbacks and log lines it must produce, both in
// order.
struct RewardedCase {
  bool toTheEnd;
  std::vector<std::string> raised;
  std::vector<std::string> lines;
};

class ISControllerRewarded : public AdsTest, public ::testing::WithParamInterface<RewardedCase> {};

TEST_P(ISControllerRewarded, RaisesCompletedOnlyForAVideoWatchedToItsEnd) {
  const RewardedCase& c = GetParam();
  InstallNetwork();
  MakeAdObject(true, true);
  // One second is enough here, because rewarded videos do not wait for the interstitial interval.
  Run(1);
  CallbackLog cb;
  cb.Watch(*controller);
  log.Clear();
  ASSERT_TRUE(controller->IsReadyRewarded());
  controller->ShowRewarded();
  Frame();
  // Both calls report whether there was an advert to end; the resulting events are read after the
  // next frame.
  EXPECT_TRUE(c.toTheEnd ? net->CompleteAdvert() : net->CloseAdvert());
  Frame();
  std::vector<std::string> lines;
  for (const auto& e : log.entries())
    if (e.text.rfind("Rewarded", 0) == 0) lines.push_back(e.text);
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(cb.raised, c.raised);
}

// Completed comes before Closed, so a listener can grant the reward before it clears up on
// closing. Closing early leaves out the ended and completed lines as well as the callback.
INSTANTIATE_TEST_SUITE_P(
    Endings, ISControllerRewarded,
    ::testing::Values(RewardedCase{true,
                                   {"RewardedShown", "RewardedCompleted", "RewardedClosed"},
                                   {"Rewarded opened", "Rewarded start", "Rewarded is ended", "Rewarded is completed",
                                    "Rewarded closed"}},
                      RewardedCase{false,
                                   {"RewardedShown", "RewardedClosed"},
                                   {"Rewarded opened", "Rewarded start", "Rewarded closed"}}));

TEST_F(ISControllerTest, BannerEventsAreLoggedWithTheirInfo) {
  InstallNetwork();
  MakeAdObject(true, false);
  Run(1);
  EXPECT_TRUE(net->ClickBanner(qm::BannerClick::InApp));
  Frame();
  EXPECT_TRUE(net->ClickBanner(qm::BannerClick::LeaveApplication));
  Frame();
  const std::string info = "adUnit: banner, adNetwork: house, instanceId: banner-1";
  // One clicked line for each of the two clicks, whichever kind they were.
  EXPECT_EQ(log.Count("Banner is being clicked " + info), 2);
  EXPECT_TRUE(log.Contains("banner screen presented " + info));
  EXPECT_TRUE(log.Contains("banner screen dismissed " + info));
  EXPECT_TRUE(log.Contains("banner left app " + info));
}

TEST_F(ISControllerTest, DestroyedControllerLeavesNoListenerOnTheNetwork) {
  InstallNetwork();
  qm::GameObject* go = MakeAdObject(true, true);
  Frame();
  controller->Initialize();  // a second start of the same component must not subscribe twice
  // Counts one subscriber after two starts: a doubled subscription would log and raise everything
  // twice.
  EXPECT_EQ(net->onInterstitialReady.SubscriberCount(), 1u);
  EXPECT_EQ(net->onInitializationCompleted.SubscriberCount(), 1u);
  qm::Destroy(go);
  Frame();
  // The events checked from here on take in initialization, banner, interstitial and rewarded
  // video, so a group left attached would be noticed.
  EXPECT_FALSE(net->onInitializationCompleted.HasSubscribers());
  EXPECT_FALSE(net->onBannerLoaded.HasSubscribers());
  EXPECT_FALSE(net->onBannerLeftApplication.HasSubscribers());
  EXPECT_FALSE(net->onInterstitialReady.HasSubscribers());
  EXPECT_FALSE(net->onInterstitialClosed.HasSubscribers());
  EXPECT_FALSE(net->onRewardedVideoOpened.HasSubscribers());
  EXPECT_FALSE(net->onRewardedVideoShowFailed.HasSubscribers());
  Run(2);  // the pending banner and interstitial results reach nobody
  EXPECT_FALSE(log.Contains("Interstitial is ready"));
}

}  // namespace
}  // namespace Quillmoor::Ads::Testing
