#include "platform/ads/ad_network_subsystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/registration.h"

namespace qm {
namespace {

// Records the application pause calls a component receives, with the frame they came in.
class PauseProbe : public Behaviour {
  QM_COMPONENT(PauseProbe)

 public:
  template <class V>
  void Reflect(V&) {}
  void OnApplicationPause(bool paused) override {
    calls.push_back(std::string(paused ? "pause" : "resume") + "@" + std::to_string(Time::frameCount()));
  }
  std::vector<std::string> calls;
};
QM_REGISTER_TEST_COMPONENT(PauseProbe);

TEST(AdNetworkSubsystem, DeliversAtFrameStartAndPausesComponentsWhileAnAdvertIsOnScreen) {
  World world;
  AdSettings s;
  s.fill = 1;
  s.latency = 0.5f;
  s.length = 2;
  AdNetwork& net = AdNetworkSubsystem::Install(world, s);
  EXPECT_EQ(AdNetworkSubsystem::Find(), &net);
  PauseProbe* probe = GameObject::Create("probe")->AddComponent<PauseProbe>();

  net.Init("q7m2k9p4a", {AdUnit::Interstitial});
  bool ready = false;
  net.onInterstitialReady.Add(&ready, &ready, [&] { ready = true; });
  net.LoadInterstitial();
  // Frames of 1/8 s (exact in binary): the load made before frame 1 is ready in frame 4 (0.5 s).
  for (int i = 0; i < 24 && !ready; ++i) world.Step(0.125);
  ASSERT_TRUE(ready);
  EXPECT_EQ(Time::frameCount(), 4u);

  net.ShowInterstitial();
  EXPECT_TRUE(probe->calls.empty());
  world.Step(0.125);  // frame 5: opened, then the pause
  EXPECT_EQ(probe->calls, std::vector<std::string>{"pause@5"});
  // While the advert covers the screen no game frame runs (the frame count stands still), but
  // real time goes on: after 2 s on screen it closes and the game resumes.
  for (int i = 0; i < 10; ++i) world.Step(0.125);
  EXPECT_EQ(probe->calls, std::vector<std::string>{"pause@5"});
  for (int i = 0; i < 10; ++i) world.Step(0.125);
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"pause@5", "resume@5"}));
  EXPECT_FALSE(world.applicationPaused());
  EventLists::ReclaimRetired();
}

}  // namespace
}  // namespace qm
