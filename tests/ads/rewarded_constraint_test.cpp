// RewardedConstraint (an unlock that holds for good once its video is watched) and the
// AdsEvents hub.

#include <set>
#include <string>

#include "ads/ads_events.h"
#include "ads/rewarded_constraint.h"
#include "ads/window_off_banner.h"
#include "ads_fixture.h"

namespace Quillmoor::Ads::Testing {
namespace {

// Serves both as the gate's hash and as the preference key under which the watch is stored.
constexpr const char* kKey = "6f1c2b9e-3d4a-4c8b-9e7f-0a1b2c3d4e5f";

class RewardedConstraintTest : public AdsTest {
 protected:
  // A placed gate with the scene's key; counts its unlocks.
  RewardedConstraint* PlaceGate() {
    RewardedConstraint* gate = qm::GameObject::Create("UnlockButton")->AddComponent<RewardedConstraint>();
    // The hash has to be in place before the first frame, since the gate looks up its stored watch
    // when it starts.
    gate->SetHash(kKey);
    // Still null unless MakeAdObject ran first; the stored-watch test places its gates that way.
    gate->SetAdInitializator(ads);
    gate->adWatchFinished().AddListener(this, [this] { ++unlocks; });
    return gate;
  }
  // Adds up over every gate a test places, so a test that places another sets it back to zero
  // first.
  int unlocks = 0;
};

TEST_F(RewardedConstraintTest, AStoredWatchUnlocksAtStartWithoutAnAdvert) {
  struct Case {
    bool stored;
    int value;
    int unlocks;
  };
  // An absent key and a stored zero both leave the gate locked. A stored 7 unlocks just as 1 does,
  // and still only once. No network is installed, so an unlock can come only from the stored
  // value.
  for (Case c : {Case{false, 0, 0}, Case{true, 0, 0}, Case{true, 1, 1}, Case{true, 7, 1}}) {
    if (c.stored) qm::Prefs::SetInt(kKey, c.value);
    else qm::Prefs::DeleteKey(kKey);
    unlocks = 0;
    RewardedConstraint* gate = PlaceGate();
    Frame();
    EXPECT_EQ(unlocks, c.unlocks) << c.stored << " " << c.value;
    qm::Destroy(gate->gameObject());
    Frame();
  }
}

TEST_F(RewardedConstraintTest, AWatchedVideoUnlocksAndTheNextSceneStartUnlocksAtOnce) {
  InstallNetwork();
  MakeAdObject(true, false);
  RewardedConstraint* gate = PlaceGate();
  // Gives the rewarded advert time to load, and shows that waiting alone does not unlock the gate.
  Run(1);
  EXPECT_EQ(unlocks, 0);
  gate->WatchAd();
  Frame();
  // Ends the video by hand one frame in, well before the 2 s length in TestSettings would close
  // it.
  ASSERT_TRUE(net->CompleteAdvert());
  Frame();
  EXPECT_EQ(unlocks, 1);
  EXPECT_EQ(qm::Prefs::GetInt(kKey), 1);

  qm::Destroy(gate->gameObject());  // the scene goes; the next one places the same gate
  Frame();
  // Cleared so that the 1 expected below can come only from the second gate, which nobody asks to
  // watch anything.
  unlocks = 0;
  PlaceGate();
  Frame();
  EXPECT_EQ(unlocks, 1);
}

TEST_F(RewardedConstraintTest, AVideoClosedEarlyLeavesTheGateLocked) {
  InstallNetwork();
  MakeAdObject(true, false);
  RewardedConstraint* gate = PlaceGate();
  Run(1);
  gate->WatchAd();
  Frame();
  // Closes the advert without completing it; the second that follows leaves room for a late unlock
  // to show up.
  ASSERT_TRUE(net->CloseAdvert());
  Run(1);
  EXPECT_EQ(unlocks, 0);
  // Checks for the key itself, because a stored zero would also read as locked.
  EXPECT_FALSE(qm::Prefs::HasKey(kKey));
}

TEST_F(RewardedConstraintTest, TheWatchIsKeptEvenIfTheGateIsGoneWhenTheVideoEnds) {
  InstallNetwork();
  MakeAdObject(true, false);
  RewardedConstraint* gate = PlaceGate();
  Run(1);
  gate->WatchAd();
  Frame();
  // The gate goes while its video is still playing, so nothing is left to raise the unlock. The
  // watch must be stored all the same, for the next gate with this key.
  qm::Destroy(gate->gameObject());
  Frame();
  ASSERT_TRUE(net->CompleteAdvert());
  Frame();
  EXPECT_EQ(unlocks, 0);
  EXPECT_EQ(qm::Prefs::GetInt(kKey), 1);
}

TEST(RewardedConstraintId, EachNewGateGetsItsOwnRandomIdInTheStandardForm) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string id = RewardedConstraint().hash();
    // 32 hex digits and 4 dashes, in groups of 8, 4, 4, 4 and 12, which puts the dashes at 8, 13,
    // 18 and 23.
    ASSERT_EQ(id.size(), 36u) << id;
    for (std::size_t k = 0; k < id.size(); ++k) {
      if (k == 8 || k == 13 || k == 18 || k == 23) EXPECT_EQ(id[k], '-') << id;
      else EXPECT_NE(std::string("0123456789abcdef").find(id[k]), std::string::npos) << id;
    }
    EXPECT_EQ(id[14], '4') << "version 4: " << id;
    // The top two bits of this digit are fixed at 10, which leaves 8, 9, a and b.
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << "variant 1: " << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(AdsEventsHub, SendsRaiseOnlyTheirOwnEventAndRemovedHandlersStayQuiet) {
  AdsEvents::Reset();
  AdsEvents::SendShowInterstitial();  // nobody listens: nothing happens
  int interstitial = 0, rewarded = 0;
  // The counters' addresses serve as owner and key, so Remove must be given the same pair.
  AdsEvents::OnShowInterstitial.Add(&interstitial, &interstitial, [&] { ++interstitial; });
  AdsEvents::OnShowRewardedButtonClicked.Add(&rewarded, &rewarded, [&] { ++rewarded; });
  AdsEvents::SendShowInterstitial();
  AdsEvents::SendShowRewarded();
  AdsEvents::SendShowRewarded();
  EXPECT_EQ(interstitial, 1);
  EXPECT_EQ(rewarded, 2);
  AdsEvents::OnShowInterstitial.Remove(&interstitial, &interstitial);
  AdsEvents::SendShowInterstitial();
  EXPECT_EQ(interstitial, 1);
  // The hub is static and the rewarded handler still refers to a local of this test, so it has to
  // go before the test returns.
  AdsEvents::Reset();
  qm::EventLists::ReclaimRetired();
}

TEST(Registration, TheAdComponentsAreKnownByNameWithTheirSceneFields) {
  struct Case {
    const char* type;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"ISController", {"_secondsInterval"}},
      {"AdInitializator", {"_showBanner", "_showInterstitial"}},
      {"RewardedConstraint", {"_adInitializator", "_adWatchFinished", "_hash"}},
      {"WindowOffBanner", {}},
      {"RewardCountdown",
       {"RewardReady", "_automaticStart", "_firstRewardReady", "_countdownHours", "_countdownMinutes", "_countdownSeconds",
        "_countdownText", "_countdownTimeFormat", "_readyText"}},
      {"AdBreak",
       {"_adInitializator", "_secondsToDisplayAdWarn", "_adWarnText", "_adWarnTemplate", "_adWarnPanel",
        "_initialDelay", "_secondsInterval"}},
  };
  qm::World world;
  qm::GameObject* go = qm::GameObject::Create("probe");
  go->SetActive(false);  // no lifecycle calls
  for (const Case& c : cases) {
    const qm::TypeInfo* type = qm::TypeRegistry::Find(c.type);
    ASSERT_NE(type, nullptr) << c.type;
    qm::Component* comp = go->AddComponent(*type);
    ASSERT_NE(comp, nullptr) << c.type;
    // Compares whole vectors, so the order of the fields counts as well as their names.
    EXPECT_EQ(type->FieldNames(comp), c.fields) << c.type;
  }
  const qm::TypeInfo* gate = qm::TypeRegistry::Find("RewardedConstraint");
  // Scene files name the methods their events call, so renaming one of these would break that
  // binding without a compile error.
  EXPECT_NE(gate->FindMethod("WatchAd"), nullptr);
  EXPECT_NE(qm::TypeRegistry::Find("RewardCountdown")->FindMethod("ResetCountdown"), nullptr);
  EXPECT_NE(qm::TypeRegistry::Find("AdInitializator")->FindMethod("ForceShowInterstitial"), nullptr);
}

}  // namespace
}  // namespace Quillmoor::Ads::Testing
