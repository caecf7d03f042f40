/*
 * Drives a simulated advert network by a clock the tests set themselves, and checks which events
 * come out, in what order and with which codes. Requests such as loading, showing, clicking and
 * closing change state or queue events; the handlers run later, when DeliverDue is given a time at
 * or past the moment they fall due. A recorder turns the events into lines of text, so one
 * comparison covers both content and order. Taking the lines empties the record, so where a test
 * drains it decides what the next comparison sees. Queries such as Overlay and Banner show the
 * state between deliveries.
 */
#include "platform/ads/ad_network.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/log.h"

namespace qm {
namespace {

const std::vector<AdUnit> kAllUnits{AdUnit::Interstitial, AdUnit::Banner, AdUnit::RewardedVideo};
// The key the network accepts here: nine characters, lower-case letters and digits. The
// invalid-key test departs from this pattern in length, case or character set.
constexpr const char* kKey = "q7m2k9p4a";

// Writes every event the network raises as one line, in delivery order.
class Recorder {
 public:
  // Subscribes to the events of all three advert kinds and to the pause. They write to one list,
  // so the order between different events can be compared, such as a pause ending before the close
  // is reported.
  explicit Recorder(AdNetwork& n) : n_(n) {
    On(n.onInitializationCompleted, "init completed");
    OnInfo(n.onBannerLoaded, "banner loaded");
    OnError(n.onBannerLoadFailed, "banner load failed");
    OnInfo(n.onBannerClicked, "banner clicked");
    OnInfo(n.onBannerScreenPresented, "banner screen presented");
    OnInfo(n.onBannerScreenDismissed, "banner screen dismissed");
    OnInfo(n.onBannerLeftApplication, "banner left application");
    On(n.onInterstitialReady, "interstitial ready");
    OnError(n.onInterstitialLoadFailed, "interstitial load failed");
    On(n.onInterstitialOpened, "interstitial opened");
    On(n.onInterstitialShowSucceeded, "interstitial show succeeded");
    OnError(n.onInterstitialShowFailed, "interstitial show failed");
    On(n.onInterstitialClicked, "interstitial clicked");
    On(n.onInterstitialClosed, "interstitial closed");
    On(n.onRewardedVideoOpened, "rewarded opened");
    OnPlacement(n.onRewardedVideoClicked, "rewarded clicked");
    On(n.onRewardedVideoClosed, "rewarded closed");
    OnBool(n.onRewardedVideoAvailabilityChanged, "rewarded available");
    On(n.onRewardedVideoStarted, "rewarded started");
    On(n.onRewardedVideoEnded, "rewarded ended");
    OnPlacement(n.onRewardedVideoRewarded, "rewarded rewarded");
    OnError(n.onRewardedVideoShowFailed, "rewarded show failed");
    OnBool(n.onApplicationPause, "pause");
  }
  // Within Fixture this runs while the network still exists, because members are destroyed in
  // reverse order of declaration.
  ~Recorder() { EventLists::ReclaimRetired(); }

  // Lines recorded since the last Take.
  std::vector<std::string> Take() { return std::exchange(lines_, {}); }

 private:
  // The handler keeps its own copy of the text, since the parameter is gone by the time the event
  // is delivered.
  void On(Event<>& e, std::string text) {
    e.Add(this, &e, [this, text] { lines_.push_back(text); });
  }
  void OnBool(Event<bool>& e, std::string text) {
    e.Add(this, &e, [this, text](bool b) { lines_.push_back(text + (b ? " true" : " false")); });
  }
  // Keeps the code and leaves the rest of the error out, giving lines such as "interstitial load
  // failed 509".
  void OnError(Event<const AdError&>& e, std::string text) {
    e.Add(this, &e, [this, text](const AdError& err) { lines_.push_back(text + " " + std::to_string(err.code)); });
  }
  // Appends the instance id, so a comparison also shows which banner the event belongs to, as in
  // "banner loaded banner-1".
  void OnInfo(Event<const AdInfo&>& e, std::string text) {
    e.Add(this, &e, [this, text](const AdInfo& i) { lines_.push_back(text + " " + i.instanceId); });
  }
  // Spells out placement, reward name and amount, so one line checks the whole payload: "rewarded
  // clicked DefaultRewardedVideo Virtual Item x1".
  void OnPlacement(Event<const AdPlacement&>& e, std::string text) {
    e.Add(this, &e, [this, text](const AdPlacement& p) {
      lines_.push_back(text + " " + p.name + " " + p.rewardName + " x" + std::to_string(p.rewardAmount));
    });
  }

  AdNetwork& n_;
  std::vector<std::string> lines_;
};

using Lines = std::vector<std::string>;

// Settings under which loads succeed, and the source of most times below: a load asked for at 0 is
// ready at 0.5, and an advert opened at 1 ends at 6. Changing a value here shifts the expected
// times throughout. Half a second is exact in binary, so tests can check the very moment an event
// falls due.
AdSettings Sure() {
  AdSettings s;
  s.fill = 1;
  s.latency = 0.5f;
  s.length = 5;
  return s;
}

// A network with a recorder already listening. The network must be declared first: the recorder
// subscribes to it while being constructed, and must be destroyed before it.
struct Fixture {
  explicit Fixture(AdSettings s = Sure()) : net(s), rec(net) {}
  // Initialised, interstitial requested and every start-up event drained; time is then 1.
  void InitAndLoadInterstitial() {
    net.Init(kKey, kAllUnits);
    net.LoadInterstitial();
    // The interstitial and the rewarded video were both due at 0.5, so one jump to 1.0 leaves both
    // ready to show.
    net.DeliverDue(1.0);
    rec.Take();
  }
  AdNetwork net;
  Recorder rec;
};

TEST(AdNetwork, InitCompletesOnTheNextDeliveryNotInsideTheCall) {
  Fixture f;
  f.net.Init(kKey, kAllUnits);
  EXPECT_TRUE(f.rec.Take().empty());
  EXPECT_EQ(f.net.PendingEvents(), 2u);  // completion, then the rewarded load
  // Time 0 is enough for the completion, while the rewarded load stays queued until its latency of
  // 0.5 s has passed.
  f.net.DeliverDue(0);
  EXPECT_EQ(f.rec.Take(), Lines{"init completed"});
  // Each scene start initialises again with the same key: completion again, nothing else new.
  f.net.Init(kKey, kAllUnits);
  f.net.DeliverDue(0);
  EXPECT_EQ(f.rec.Take(), Lines{"init completed"});
}

TEST(AdNetwork, InvalidKeyLeavesTheNetworkUninitialised) {
  // Besides the missing key, these are one character short, one too long, in capitals, and with a
  // symbol in the last place.
  for (const char* key : {"", "q7m2k9p4", "q7m2k9p4ab", "Q7M2K9P4A", "q7m2k9p4-"}) {
    SCOPED_TRACE(key);
    LogCapture log;
    Fixture f;
    f.net.Init(key, kAllUnits);
    f.net.LoadInterstitial();
    f.net.ShowRewardedVideo();
    f.net.LoadBanner(BannerSize::Banner, BannerPosition::Top);
    // Ten seconds is far beyond the latency, so a load that had been started in spite of the bad
    // key would show up here. The failures arrive in the order of the calls, with no completion
    // among them.
    f.net.DeliverDue(10);
    EXPECT_EQ(f.rec.Take(), (Lines{"interstitial load failed 508", "rewarded show failed 508",
                                   "banner load failed 508"}));
    EXPECT_FALSE(f.net.IsInitialized());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "initialisation refused"));
    f.net.ValidateIntegration();
    EXPECT_TRUE(log.Contains(LogLevel::Info, *key ? "INVALID" : "app key: MISSING"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "initialised: no"));
  }
}

TEST(AdNetwork, SecondInitWithAnotherKeyIsRefused) {
  LogCapture log;
  Fixture f;
  f.net.Init(kKey, {AdUnit::Interstitial});
  f.net.Init("abcdefghi", kAllUnits);
  f.net.DeliverDue(0);
  // One completion, not two: a repeated Init with the same key reports completion again, but a
  // refused one reports nothing.
  EXPECT_EQ(f.rec.Take(), Lines{"init completed"});
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "another application key"));
  f.net.ShowRewardedVideo();  // the refused call did not add the unit
  f.net.DeliverDue(0);
  // Code 510 means the unit was not named in Init; had the refused call added it, the video would
  // merely be unavailable and the code 1022.
  EXPECT_EQ(f.rec.Take(), Lines{"rewarded show failed 510"});
}

TEST(AdNetwork, InterstitialLoadHonoursLatency) {
  Fixture f;
  f.net.Init(kKey, {AdUnit::Interstitial});
  f.net.DeliverDue(0);
  f.rec.Take();
  // Moves the clock to 2.0 before loading, so the latency must be counted from the last delivery
  // time: 2.0 + 0.5 = 2.5.
  f.net.DeliverDue(2.0);
  f.net.LoadInterstitial();
  f.net.LoadInterstitial();  // joins the load under way
  f.net.DeliverDue(2.49);
  EXPECT_TRUE(f.rec.Take().empty());
  EXPECT_FALSE(f.net.IsInterstitialReady());
  f.net.DeliverDue(2.5);
  // A single line, although two loads were asked for: the second did not queue a result of its
  // own.
  EXPECT_EQ(f.rec.Take(), Lines{"interstitial ready"});
  EXPECT_TRUE(f.net.IsInterstitialReady());
  // Loading again while ready reports ready again, after the latency.
  f.net.LoadInterstitial();
  f.net.DeliverDue(2.9);
  EXPECT_TRUE(f.rec.Take().empty());
  // The third load was made at 2.5, so it falls due at 3.0.
  f.net.DeliverDue(3.0);
  EXPECT_EQ(f.rec.Take(), Lines{"interstitial ready"});
}

TEST(AdNetwork, FillZeroNeverFindsAnAdvert) {
  AdSettings s = Sure();
  s.fill = 0;
  Fixture f(s);
  f.net.Init(kKey, kAllUnits);
  f.net.LoadInterstitial();
  f.net.LoadBanner(BannerSize::Banner, BannerPosition::Top);
  for (double t = 0; t <= 60.0; t += 0.25) f.net.DeliverDue(t);
  // The interstitial and the banner fail once and are not tried again by the network. A rewarded
  // load that finds nothing raises none of the recorded events, so sixty seconds pass without a
  // rewarded line.
  EXPECT_EQ(f.rec.Take(), (Lines{"init completed", "interstitial load failed 509", "banner load failed 509"}));
  EXPECT_FALSE(f.net.IsInterstitialReady());
  EXPECT_FALSE(f.net.IsRewardedVideoAvailable());
  EXPECT_FALSE(f.net.Banner().loaded);
}

TEST(AdNetwork, ReloadFromTheFailureHandlerWaitsForTheNextFrame) {
  AdSettings s = Sure();
  s.fill = 0;
  // With no latency, a load asked for inside the handler is due at the very time being delivered.
  // If the same DeliverDue call served it, the handler would retry for ever and the call would not
  // return.
  s.latency = 0;
  Fixture f(s);
  int failures = 0;
  f.net.onInterstitialLoadFailed.Add(&f, &failures, [&](const AdError&) {
    ++failures;
    f.net.LoadInterstitial();  // what the game's controller does: retry at once, no limit
  });
  f.net.Init(kKey, {AdUnit::Interstitial});
  f.net.LoadInterstitial();
  f.net.DeliverDue(0);
  // The retry is already queued and due at 0, yet it waits for the next call.
  EXPECT_EQ(failures, 1);
  f.net.DeliverDue(0);
  f.net.DeliverDue(0.02);
  // Two more calls serve one retry apiece, 1 + 2 = 3, even though the first of them does not move
  // the clock.
  EXPECT_EQ(failures, 3);
}

TEST(AdNetwork, InterstitialShowRunsItsLengthThenCloses) {
  Fixture f;
  f.InitAndLoadInterstitial();
  ASSERT_TRUE(f.net.IsInterstitialReady());
  f.net.ShowInterstitial();
  EXPECT_TRUE(f.rec.Take().empty());
  EXPECT_FALSE(f.net.IsInterstitialReady());  // consumed by the show
  // Delivering at an unchanged time is enough to open the advert; its length then counts from 1.0.
  f.net.DeliverDue(1.0);
  EXPECT_EQ(f.rec.Take(), (Lines{"interstitial opened", "interstitial show succeeded", "pause true"}));

  FullScreenAd on = f.net.Overlay().fullScreen;
  EXPECT_EQ(on.kind, AdKind::Interstitial);
  EXPECT_EQ(on.placement, "DefaultInterstitial");
  EXPECT_DOUBLE_EQ(on.secondsLeft, 5.0);
  EXPECT_FALSE(on.canClose);
  EXPECT_TRUE(f.net.ClickAdvert());
  f.net.DeliverDue(3.0);
  EXPECT_EQ(f.rec.Take(), Lines{"interstitial clicked"});
  // The close button comes 3 s after opening, at 4.0, so one second remains at 3.0.
  EXPECT_DOUBLE_EQ(f.net.Overlay().fullScreen.secondsUntilCloseButton, 1.0);

  f.net.DeliverDue(5.99);
  EXPECT_TRUE(f.rec.Take().empty());
  f.net.DeliverDue(6.0);
  // The pause ends before the close is reported, so a close handler runs with the game already
  // resumed.
  EXPECT_EQ(f.rec.Take(), (Lines{"pause false", "interstitial closed"}));
  EXPECT_EQ(f.net.Overlay().fullScreen.kind, AdKind::None);
}

TEST(AdNetwork, InterstitialClosesEarlyOnlyOnceTheCloseButtonShows) {
  Fixture f;
  f.InitAndLoadInterstitial();
  f.net.ShowInterstitial("LevelEnd");
  f.net.DeliverDue(1.0);
  EXPECT_EQ(f.net.Overlay().fullScreen.placement, "LevelEnd");
  f.rec.Take();
  // At 3.9 the advert has been up for 2.9 s, just short of the 3 s the close button needs.
  f.net.DeliverDue(3.9);
  EXPECT_FALSE(f.net.CloseAdvert());
  f.net.DeliverDue(4.0);
  EXPECT_TRUE(f.net.Overlay().fullScreen.canClose);
  EXPECT_TRUE(f.net.CloseAdvert());
  EXPECT_FALSE(f.net.CloseAdvert());  // already closing
  EXPECT_FALSE(f.net.Overlay().fullScreen.canClose);
  // CloseAdvert accepts the request and withdraws the close button at once, but the events wait
  // for the next delivery, even one at the same time.
  EXPECT_TRUE(f.rec.Take().empty());
  f.net.DeliverDue(4.0);
  EXPECT_EQ(f.rec.Take(), (Lines{"pause false", "interstitial closed"}));
  f.net.DeliverDue(20.0);  // the end of its length passes without a second close
  EXPECT_TRUE(f.rec.Take().empty());
}

TEST(AdNetwork, ShortInterstitialCanBeClosedAfterItsLength) {
  AdSettings s = Sure();
  // Shorter than the usual 3 s wait, so the length sets the moment instead: opened at 1.0,
  // closable at 1.0 + 1.5 = 2.5.
  s.length = 1.5f;
  s.auto_close = false;
  Fixture f(s);
  f.InitAndLoadInterstitial();
  f.net.ShowInterstitial();
  f.net.DeliverDue(1.0);
  f.net.DeliverDue(2.4);
  EXPECT_FALSE(f.net.CloseAdvert());
  f.net.DeliverDue(2.5);  // min(3, length) has passed; without auto close it stays
  f.net.DeliverDue(30.0);
  EXPECT_EQ(f.net.Overlay().fullScreen.kind, AdKind::Interstitial);
  // The advert ended at 2.5 and the clock stands at 30; the remaining time stops at zero and does
  // not go negative.
  EXPECT_DOUBLE_EQ(f.net.Overlay().fullScreen.secondsLeft, 0.0);
  EXPECT_TRUE(f.net.CloseAdvert());
  f.net.DeliverDue(30.0);
  EXPECT_EQ(f.rec.Take(), (Lines{"interstitial opened", "interstitial show succeeded", "pause true",
                                 "pause false", "interstitial closed"}));
}

TEST(AdNetwork, CloseHandlerCanShowTheNextAdvert) {
  Fixture f;
  f.InitAndLoadInterstitial();
  f.net.onInterstitialClosed.Add(&f, &f.net, [&] {
    // The screen must already be free when the close is reported, or the show on the next line
    // would be refused with 1038, as over another advert.
    EXPECT_EQ(f.net.Overlay().fullScreen.kind, AdKind::None);
    f.net.ShowRewardedVideo();
  });
  f.net.ShowInterstitial();
  f.net.DeliverDue(1.0);
  f.net.DeliverDue(6.0);
  f.rec.Take();
  // The rewarded video takes the screen as soon as it is asked for, before its opening has been
  // delivered.
  EXPECT_EQ(f.net.Overlay().fullScreen.kind, AdKind::RewardedVideo);
  f.net.DeliverDue(6.0);
  // The lines up to the close were discarded above, so finding the opening first here shows it was
  // held back for a later delivery than the one that ran the handler.
  EXPECT_EQ(f.rec.Take()[0], "rewarded opened");
}

// One refused show. The code is both the expected result and the switch by which the loop below
// sets up the network for the case.
struct ShowFailCase {
  const char* name;
  AdKind kind;
  int code;
};

TEST(AdNetwork, ShowFailuresReportTheirCodeOnTheNextDelivery) {
  const ShowFailCase cases[] = {
      {"interstitial before init", AdKind::Interstitial, 508},
      {"rewarded before init", AdKind::RewardedVideo, 508},
      {"interstitial unit not initialised", AdKind::Interstitial, 510},
      {"interstitial not loaded", AdKind::Interstitial, 1037},
      {"rewarded not available", AdKind::RewardedVideo, 1022},
      {"interstitial show_fail", AdKind::Interstitial, 1036},
      {"rewarded show_fail", AdKind::RewardedVideo, 1036},
      {"interstitial over another", AdKind::Interstitial, 1038},
      {"rewarded over another", AdKind::RewardedVideo, 1038},
  };
  for (const ShowFailCase& c : cases) {
    SCOPED_TRACE(c.name);
    AdSettings s = Sure();
    if (c.code == 1036) s.show_fail = 1;
    Fixture f(s);
    // For 510 the network is initialised without the interstitial unit; for 508 it is not
    // initialised at all.
    if (c.code == 510) f.net.Init(kKey, {AdUnit::RewardedVideo});
    else if (c.code != 508) f.net.Init(kKey, kAllUnits);
    if (c.code == 1036 || c.code == 1038) f.net.LoadInterstitial();
    // The two cases that need a missing advert stay at time 0, before the rewarded load falls due
    // at 0.5. The others go on to 1.0, when whatever was loaded is ready.
    f.net.DeliverDue(c.code == 1022 || c.code == 1037 ? 0.0 : 1.0);
    // Puts an interstitial on screen first. That uses up the loaded one, so a second interstitial
    // is both not loaded and blocked; the expected 1038 shows that the check for an advert on
    // screen comes before the one for a loaded advert.
    if (c.code == 1038) {
      f.net.ShowInterstitial();
      f.net.DeliverDue(1.0);
    }
    f.rec.Take();

    if (c.kind == AdKind::Interstitial) f.net.ShowInterstitial();
    else f.net.ShowRewardedVideo();
    EXPECT_TRUE(f.rec.Take().empty());
    // Delivers again without moving the clock, whatever time the case had reached.
    f.net.DeliverDue(f.net.Now());
    const std::string prefix = c.kind == AdKind::Interstitial ? "interstitial" : "rewarded";
    EXPECT_EQ(f.rec.Take(), Lines{prefix + " show failed " + std::to_string(c.code)});
    if (c.code == 1036) {  // a failed show keeps the advert
      EXPECT_TRUE(c.kind == AdKind::Interstitial ? f.net.IsInterstitialReady()
                                                 : f.net.IsRewardedVideoAvailable());
      EXPECT_EQ(f.net.Overlay().fullScreen.kind, AdKind::None);
    }
  }
}

TEST(AdNetwork, RewardedVideoToTheEndGrantsTheRewardOnce) {
  Fixture f;
  f.net.Init(kKey, kAllUnits);
  f.net.DeliverDue(0.49);
  EXPECT_FALSE(f.net.IsRewardedVideoAvailable());
  f.net.DeliverDue(0.5);
  EXPECT_EQ(f.rec.Take(), (Lines{"init completed", "rewarded available true"}));
  ASSERT_TRUE(f.net.IsRewardedVideoAvailable());

  f.net.ShowRewardedVideo();
  // Availability drops inside the call, while the event reporting it waits for the delivery below.
  EXPECT_FALSE(f.net.IsRewardedVideoAvailable());
  EXPECT_TRUE(f.rec.Take().empty());
  f.net.DeliverDue(1.0);
  EXPECT_EQ(f.rec.Take(),
            (Lines{"rewarded opened", "rewarded available false", "rewarded started", "pause true"}));
  EXPECT_TRUE(f.net.Overlay().fullScreen.canClose);  // closable at once, unrewarded
  EXPECT_TRUE(f.net.ClickAdvert());
  // Opened at 1.0 with a length of 5, the video ends at 6.0. The reward comes after the end and
  // before the pause is lifted, so it is granted before the close is reported.
  f.net.DeliverDue(6.0);
  EXPECT_EQ(f.rec.Take(),
            (Lines{"rewarded clicked DefaultRewardedVideo Virtual Item x1", "rewarded ended",
                   "rewarded rewarded DefaultRewardedVideo Virtual Item x1", "pause false",
                   "rewarded closed"}));
  EXPECT_FALSE(f.net.CompleteAdvert());
  // The next video loads by itself after the close.
  f.net.DeliverDue(6.5);
  EXPECT_EQ(f.rec.Take(), Lines{"rewarded available true"});
}

TEST(AdNetwork, CompleteAdvertEndsTheVideoAtOnceWithOneReward) {
  Fixture f;
  f.net.Init(kKey, kAllUnits);
  f.net.DeliverDue(1.0);
  f.net.ShowRewardedVideo("Car3");
  f.net.DeliverDue(1.0);
  f.rec.Take();
  // The first call starts the ending; while that waits for delivery, a second completion and a
  // close are both refused, which keeps the reward to one.
  EXPECT_TRUE(f.net.CompleteAdvert());
  EXPECT_FALSE(f.net.CompleteAdvert());
  EXPECT_FALSE(f.net.CloseAdvert());
  EXPECT_TRUE(f.rec.Take().empty());
  f.net.DeliverDue(1.5);
  // The reward carries the placement given to the show, so a listener can tell what it was granted
  // for.
  EXPECT_EQ(f.rec.Take(), (Lines{"rewarded ended", "rewarded rewarded Car3 Virtual Item x1",
                                 "pause false", "rewarded closed"}));
  f.net.DeliverDue(30.0);  // its scheduled end passes: nothing more
  EXPECT_EQ(f.rec.Take(), Lines{"rewarded available true"});
}

TEST(AdNetwork, RewardedClosedEarlyGrantsNoReward) {
  // By the script (the player's close button) and by the simulated player.
  for (bool simulated : {false, true}) {
    SCOPED_TRACE(simulated ? "simulated player" : "script");
    AdSettings s = Sure();
    // Makes the simulated player leave in every run: opened at 1.0, closed after half of 5 s, at
    // 3.5.
    if (simulated) s.rewarded_close_early = 1;
    Fixture f(s);
    f.net.Init(kKey, kAllUnits);
    f.net.DeliverDue(1.0);
    f.net.ShowRewardedVideo();
    f.net.DeliverDue(1.0);
    f.rec.Take();
    if (!simulated) {
      // One second in is enough here: a rewarded video has no 3 s wait before it can be closed.
      f.net.DeliverDue(2.0);
      EXPECT_TRUE(f.net.CloseAdvert());
      f.net.DeliverDue(2.0);
    } else {
      f.net.DeliverDue(3.49);
      EXPECT_TRUE(f.rec.Take().empty());
      f.net.DeliverDue(3.5);  // half its length
    }
    EXPECT_EQ(f.rec.Take(), (Lines{"pause false", "rewarded closed"}));
    f.net.DeliverDue(30.0);
    // Jumping to 30 passes the scheduled end at 6.0. The next video may have loaded by then, so
    // the test looks for a reward line and does not demand silence.
    for (const std::string& line : f.rec.Take()) EXPECT_EQ(line.find("rewarded rewarded"), std::string::npos);
  }
}

TEST(AdNetwork, WithoutAutoCloseTheRewardComesAtTheEndAndTheCloseAfter) {
  AdSettings s = Sure();
  s.auto_close = false;
  Fixture f(s);
  f.net.Init(kKey, kAllUnits);
  f.net.DeliverDue(1.0);
  f.net.ShowRewardedVideo();
  f.net.DeliverDue(1.0);
  f.rec.Take();
  f.net.DeliverDue(6.0);
  // The reward depends on reaching the end, not on closing; without auto close the pause lasts
  // until the player closes the advert.
  EXPECT_EQ(f.rec.Take(), (Lines{"rewarded ended", "rewarded rewarded DefaultRewardedVideo Virtual Item x1"}));
  EXPECT_EQ(f.net.Overlay().fullScreen.kind, AdKind::RewardedVideo);
  EXPECT_TRUE(f.net.CloseAdvert());
  f.net.DeliverDue(7.0);
  EXPECT_EQ(f.rec.Take(), (Lines{"pause false", "rewarded closed"}));
}

TEST(AdNetwork, BannerLoadsAtTheTopAndFollowsDisplayAndHide) {
  Fixture f;
  f.net.Init(kKey, kAllUnits);
  f.net.DeliverDue(0.5);
  f.rec.Take();
  f.net.LoadBanner(BannerSize::Banner, BannerPosition::Top);
  EXPECT_TRUE(f.net.Banner().loading);
  // Asked for at 0.5, the banner is due at 1.0.
  f.net.DeliverDue(0.99);
  EXPECT_TRUE(f.rec.Take().empty());
  f.net.DeliverDue(1.0);
  EXPECT_EQ(f.rec.Take(), Lines{"banner loaded banner-1"});
  BannerState b = f.net.Overlay().banner;
  EXPECT_TRUE(b.loaded && b.visible);
  EXPECT_EQ(b.position, BannerPosition::Top);
  EXPECT_EQ(b.widthDp, 320);
  EXPECT_EQ(b.heightDp, 50);

  // Hiding and displaying act at once and raise no recorded event. A hidden banner stays loaded
  // but refuses clicks.
  f.net.HideBanner();
  EXPECT_FALSE(f.net.Banner().visible);
  EXPECT_FALSE(f.net.ClickBanner());
  f.net.DisplayBanner();
  EXPECT_TRUE(f.net.Banner().visible);

  EXPECT_TRUE(f.net.ClickBanner(BannerClick::InApp));
  EXPECT_TRUE(f.net.ClickBanner(BannerClick::LeaveApplication));
  EXPECT_TRUE(f.rec.Take().empty());
  f.net.DeliverDue(1.0);
  // An in-app click presents a screen and dismisses it again; a leaving click reports that the
  // application was left. The two sets keep the order of the clicks.
  EXPECT_EQ(f.rec.Take(), (Lines{"banner clicked banner-1", "banner screen presented banner-1",
                                 "banner screen dismissed banner-1", "banner clicked banner-1",
                                 "banner left application banner-1"}));

  f.net.DestroyBanner();
  EXPECT_FALSE(f.net.Banner().loaded);
  // Displaying cannot bring back a destroyed banner; it has to be loaded again.
  f.net.DisplayBanner();
  EXPECT_FALSE(f.net.Banner().visible);
}

TEST(AdNetwork, BannerHiddenOrDestroyedWhileLoading) {
  Fixture f;
  f.net.Init(kKey, kAllUnits);
  f.net.LoadBanner(BannerSize::Large, BannerPosition::Top);
  f.net.HideBanner();  // the scene has no banner: it arrives hidden
  f.net.DeliverDue(1.0);
  EXPECT_TRUE(f.net.Banner().loaded);
  EXPECT_FALSE(f.net.Banner().visible);
  EXPECT_EQ(f.net.Banner().heightDp, 90);

  f.net.LoadBanner(BannerSize::Banner, BannerPosition::Top);  // a new scene's banner replaces it
  EXPECT_FALSE(f.net.Banner().loaded);
  // Destroying also cancels the load just started, so nothing arrives at 5.0, well past its
  // latency.
  f.net.DestroyBanner();
  f.rec.Take();
  f.net.DeliverDue(5.0);
  EXPECT_TRUE(f.rec.Take().empty());
  EXPECT_FALSE(f.net.Banner().loaded);
}

TEST(AdNetwork, OfflineLoadsFailWith520) {
  Fixture f;
  f.net.Init(kKey, kAllUnits);
  // Init queued the rewarded load while the network was still connected, yet no video is available
  // later: being online when a load is asked for is not enough.
  f.net.SetConnected(false);
  f.net.LoadInterstitial();
  f.net.LoadBanner(BannerSize::Banner, BannerPosition::Top);
  f.net.DeliverDue(10.0);
  EXPECT_EQ(f.rec.Take(), (Lines{"init completed", "interstitial load failed 520", "banner load failed 520"}));
  EXPECT_FALSE(f.net.IsRewardedVideoAvailable());
  f.net.SetConnected(true);
  f.net.DeliverDue(20.0);  // the rewarded retry finds the network back
  EXPECT_EQ(f.rec.Take(), Lines{"rewarded available true"});
}

// With fill 0.5 the outcome of each load depends on the seed only.
std::vector<std::string> LoadOutcomes(unsigned seed) {
  AdSettings s = Sure();
  s.fill = 0.5f;
  s.seed = seed;
  Fixture f(s);
  f.net.Init(kKey, {AdUnit::Interstitial});
  // The three handlers close a loop that keeps itself going: ready leads to a show, a failure to
  // another load, and a close to the next load.
  f.net.onInterstitialReady.Add(&f, &f, [&] { f.net.ShowInterstitial(); });
  f.net.onInterstitialLoadFailed.Add(&f, &f, [&](const AdError&) { f.net.LoadInterstitial(); });
  f.net.onInterstitialClosed.Add(&f, &f, [&] { f.net.LoadInterstitial(); });
  f.net.LoadInterstitial();
  // Adding 0.1 repeatedly gathers rounding error, but the same error in both runs, so they still
  // match line for line.
  for (double t = 0; t < 200.0; t += 0.1) f.net.DeliverDue(t);
  return f.rec.Take();
}

TEST(AdNetwork, SameSeedRepeatsTheRun) {
  std::vector<std::string> a = LoadOutcomes(7);
  EXPECT_EQ(a, LoadOutcomes(7));
  auto count = [&](const std::string& line) { return std::count(a.begin(), a.end(), line); };
  // With about half the loads failing, a round of one failure and one full showing takes a little
  // over six seconds, so 200 s gives about thirty of each. Ten leaves room for an uneven seed.
  EXPECT_GT(count("interstitial load failed 509"), 10);
  EXPECT_GT(count("interstitial closed"), 10);
}

TEST(AdNetwork, ValidationReportsKeyUnitsAndMissingListeners) {
  // No recorder here: its subscriptions would be counted as listeners and nothing would be
  // missing.
  AdNetwork net{Sure()};
  net.onInterstitialReady.Add(&net, &net, [] {});
  {
    LogCapture log;
    net.ValidateIntegration();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "app key: MISSING"));
  }
  net.Init(kKey, kAllUnits);
  // A fresh capture after Init, so the checks below read the second report alone.
  LogCapture log;
  net.ValidateIntegration();
  EXPECT_TRUE(log.Contains(LogLevel::Info, "app key: \"q7m2k9p4a\" VALID"));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "ad units: interstitial, banner, rewarded_video"));
  // The seven are the interstitial events from ready to closed. Only ready has a listener, so the
  // missing ones start with load failed. Gaps are reported as information, not as warnings.
  EXPECT_TRUE(log.Contains(LogLevel::Info, "interstitial listeners: 1 of 7 registered (missing: load failed, "));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "banner listeners: 0 of 6 registered"));
  EXPECT_FALSE(log.Contains(LogLevel::Warning, ""));
  // Called by hand because there is no recorder whose destructor would do it.
  EventLists::ReclaimRetired();
}

}  // namespace
}  // namespace qm
