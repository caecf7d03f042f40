#pragma once
// A world with the simulated ad network, an in-memory store and a recorded scene activation,
// stepped by a manual clock in frames of a quarter second (exact in binary, so real-time waits
// end on the frame they should).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ads/ad_initializator.h"
#include "ads/is_controller.h"
#include "platform/ads/ad_network_subsystem.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/world.h"
#include "platform/store/store.h"

namespace Quillmoor::Ads::Testing {

// How often the held scene activation was let through (the stub of the scene flow's call).
extern int g_sceneActivations;

// A label like the interface toolkit's Text: a reflected string field "text".
class TestLabel final : public qm::Component {
  QM_COMPONENT(TestLabel)

 public:
  std::string text;
  template <class V>
  void Reflect(V& v) {
    v.Field("text", text);
  }
};

class StoreInstall {
 public:
  StoreInstall() { qm::Prefs::Install(&store); }
  ~StoreInstall() { qm::Prefs::Install(nullptr); }
  qm::MemoryStore store;
};

// The shipped config (its key and units) with quick, certain adverts and the run's cap off,
// unless a test changes them.
qm::AdSettings TestSettings();

class AdsTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 0.25;

  AdsTest();
  ~AdsTest() override;

  // Installs the network; call before the first frame.
  qm::AdNetwork& InstallNetwork(const qm::AdSettings& s = TestSettings());
  // The scene's ad object: ISController and AdInitializator, as every switching scene has it.
  qm::GameObject* MakeAdObject(bool showBanner, bool showInterstitial, int secondsInterval = 5);
  // Runs frames of kFrame for `seconds` of clock time.
  void Run(double seconds);
  void Frame() { world.Step(kFrame); }

  StoreInstall prefs;  // outlives the world: components save on destruction
  qm::LogCapture log;
  qm::World world;
  qm::AdNetwork* net = nullptr;
  ISController* controller = nullptr;
  AdInitializator* ads = nullptr;
};

}  // namespace Quillmoor::Ads::Testing
