/*
 * Runs the whole game in a test, with a null renderer and the simulated ad network. Start adds the
 * subsystems and has to come first; StartScene then loads a scene, and the Run functions step
 * frames until a time or a condition is reached. Event lists and other static state are cleared
 * before and after each test, since they outlive the world.
 */
#include "game_world.h"

#include <memory>

#include "game/scene_events.h"
#include "menu/menu_ui_events.h"
#include "app/scene_transition.h"
#include "ads/ads_events.h"
#include "platform/ads/ad_network_subsystem.h"
#include "platform/ads/ad_settings.h"
#include "platform/anim/tween.h"
#include "platform/audio/audio.h"
#include "platform/core/reflect.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/render_subsystem.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/store_subsystem.h"
#include "platform/ui/ui_subsystem.h"
#include "level/hazards.h"
#include "ui/game_ui.h"

namespace Quillmoor::Testing {

namespace {
void ResetStatics() {
  SceneEvents::Reset();
  Scenes::SceneTransition::ResetStatics();
  Game::GameUIEvents::Reset();
  Game::GameplayEvents::Reset();
  Ads::AdsEvents::Reset();
  Menu::MenuUIEvents::Reset();
  PurchaseEvents::Reset();
  qm::Input::Reset();
}
}  // namespace

GameWorldTest::GameWorldTest() {
  ResetStatics();
  qm::Log::SetEcho(false);  // the capture keeps every line for the checks
  qm::Assets::SetContentRoot(QM_CONTENT_DIR);
}

GameWorldTest::~GameWorldTest() {
  // Runs before the world member is destroyed, so components torn down with it find the event
  // lists already empty.
  ResetStatics();
  qm::Log::SetEcho(true);
}

void GameWorldTest::Start(const std::string& ads) {
  world.AddSubsystem(std::make_unique<qm::InputSubsystem>());
  world.AddSubsystem(qm::RenderSubsystem::CreateNull());
  world.AddSubsystem(std::make_unique<qm::AudioSubsystem>());
  world.AddSubsystem(std::make_unique<qm::UiSubsystem>());
  world.AddSubsystem(std::make_unique<qm::PhysicsSubsystem>());
  qm::TweenSubsystem::Install(world);
  qm::AdSettings settings;
  std::string error;
  ASSERT_TRUE(qm::LoadAdSettingsFile(std::string(QM_CONTENT_DIR) + "/config/ads.json", settings, error)) << error;
  // Parsed into the settings just loaded, so the test's text is applied on top of the shipped
  // file. A failed ASSERT leaves only Start: the test body goes on, without the subsystems added
  // below.
  ASSERT_TRUE(qm::ParseAdSettings(ads, settings, error)) << error;
  net = &qm::AdNetworkSubsystem::Install(world, settings);
  world.AddSubsystem(std::make_unique<qm::SceneSubsystem>());
  world.AddSubsystem(std::make_unique<qm::StoreFlushSubsystem>());
}

void GameWorldTest::StartScene(const std::string& name) {
  ASSERT_TRUE(qm::SceneManager::LoadScene(name));
  // A step of zero seconds makes the requested scene active without moving the clock.
  world.Step(0.0);
  ASSERT_EQ(SceneName(), name);
}

void GameWorldTest::Run(double seconds) {
  const int frames = static_cast<int>(seconds / kFrame + 0.5);
  for (int i = 0; i < frames; ++i) Frame();
}

bool GameWorldTest::RunUntil(const std::function<bool()>& done, double seconds) {
  const int frames = static_cast<int>(seconds / kFrame + 0.5);
  for (int i = 0; i < frames; ++i) {
    // Checked before each frame, so a condition that already holds costs none; the check after the
    // loop covers the last frame.
    if (done()) return true;
    Frame();
  }
  return done();
}

bool GameWorldTest::RunUntilScene(const std::string& name, double seconds) {
  return RunUntil([&] { return SceneName() == name; }, seconds);
}

std::string GameWorldTest::SceneName() { return qm::SceneManager::GetActiveScene().name; }

bool GameWorldTest::Click(const std::string& objectName) {
  auto* ui = world.GetSubsystem<qm::UiSubsystem>();
  // Also false when there is no UI subsystem, as before Start.
  return ui && ui->ClickObject(objectName);
}

}  // namespace Quillmoor::Testing
