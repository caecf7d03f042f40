#pragma once
// The game's world as the binary builds it for a headless run: the subsystems of a headless
// start, the shipped ad settings (overridable), an in-memory store and the real content. Frames
// are 1/64 s of the manual clock, exact in binary, so a wait of whole seconds ends on a known
// frame.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/ads/ad_network.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/store/store.h"

namespace Quillmoor::Testing {

class StoreInstall {
 public:
  StoreInstall() { qm::Prefs::Install(&store); }
  ~StoreInstall() { qm::Prefs::Install(nullptr); }
  qm::MemoryStore store;
};

class GameWorldTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 64.0;

  GameWorldTest();
  ~GameWorldTest() override;

  // Builds the subsystems with the shipped ad settings changed by `ads` ("fill=0,latency=0.1");
  // call once, before the first scene.
  void Start(const std::string& ads = "");
  // Loads a scene at once, as the binary's start does (it takes effect at the end of a frame).
  void StartScene(const std::string& name);

  void Frame() { world.Step(kFrame); }
  // Frames until `seconds` of clock time have passed.
  void Run(double seconds);
  // Frames until `done` holds or `seconds` have passed; whether it held.
  bool RunUntil(const std::function<bool()>& done, double seconds);
  bool RunUntilScene(const std::string& name, double seconds);

  // The active scene's name.
  static std::string SceneName();
  // A tap on the centre of an active object, through the interface's hit test.
  bool Click(const std::string& objectName);

  StoreInstall prefs;  // outlives the world: components write the store when destroyed
  qm::LogCapture log;
  qm::World world;
  qm::AdNetwork* net = nullptr;
};

}  // namespace Quillmoor::Testing
