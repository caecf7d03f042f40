/*
 * Sets up and tears down the world the ad tests share. Construction clears the static event lists
 * and starts counting scene activations; destruction puts the clock source and log echo back. A
 * test installs the network, builds the ad object and then steps frames; net, controller and ads
 * stay null until those calls.
 */
#include "ads_fixture.h"

#include "ads/ads_events.h"
#include "ads/local_time.h"
#include "game/scene_events.h"
#include "platform/core/event.h"

namespace Quillmoor::Ads::Testing {

int g_sceneActivations = 0;
namespace {
// Only its address matters: together with the fixture pointer it must be the same in Add and
// Remove.
const int kActivationKey = 0;
}  // namespace

QM_REGISTER_TEST_COMPONENT(TestLabel);

qm::AdSettings TestSettings() {
  qm::AdSettings s;
  std::string error;
  EXPECT_TRUE(qm::LoadAdSettingsFile(std::string(QM_CONTENT_DIR) + "/config/ads.json", s, error)) << error;
  s.fill = 1;
  s.latency = 0.5f;
  s.show_fail = 0;
  s.rewarded_close_early = 0;
  s.length = 2;
  s.auto_close = true;
  // These tests check the scheduler beneath the run's cap; the cap has its own tests.
  s.interstitial_min_gap = 0;
  s.interstitial_after_first_win = false;
  s.interstitial_during_play = true;
  return s;
}

AdsTest::AdsTest() {
  qm::Log::SetEcho(false);
  g_sceneActivations = 0;
  AdsEvents::Reset();
  // Stands for the scene flow: counts what the ads code lets through.
  SceneEvents::Reset();
  SceneEvents::OnAllowSceneActivation.Add(this, &kActivationKey, [] { ++g_sceneActivations; });
}

AdsTest::~AdsTest() {
  SceneEvents::OnAllowSceneActivation.Remove(this, &kActivationKey);
  // A source set by a derived test captures that test object, so it must not outlive it.
  Menu::DailyReward::LocalTime::SetSource(nullptr);
  qm::Log::SetEcho(true);
}

qm::AdNetwork& AdsTest::InstallNetwork(const qm::AdSettings& s) {
  net = &qm::AdNetworkSubsystem::Install(world, s);
  return *net;
}

qm::GameObject* AdsTest::MakeAdObject(bool showBanner, bool showInterstitial, int secondsInterval) {
  qm::GameObject* go = qm::GameObject::Create("Transition");
  controller = go->AddComponent<ISController>();
  controller->SetSecondsInterval(secondsInterval);
  ads = go->AddComponent<AdInitializator>();
  ads->SetShowBanner(showBanner);
  ads->SetShowInterstitial(showInterstitial);
  return go;
}

void AdsTest::Run(double seconds) {
  // Adding 0.5 rounds to the nearest frame: 1.25 s gives 5.
  const int frames = static_cast<int>(seconds / kFrame + 0.5);
  for (int i = 0; i < frames; ++i) Frame();
}

}  // namespace Quillmoor::Ads::Testing
