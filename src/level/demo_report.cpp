#include "level/demo_report.h"

#include "vehicle/replay_session.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "game/coin_wallet.h"
#include "game/keys.h"
#include "level/autopilot.h"
#include "level/parking.h"
#include "platform/core/registration.h"
#include "platform/core/world.h"
#include "platform/runtime/application.h"

namespace Quillmoor::Game {

namespace {
// The career's running totals, kept by the World across reloads of the driving scene (two
// Worlds, a test's and a replay's say, keep two tallies).
struct Tally {
  int levels = 0, won = 0, stars = 0, collisions = 0, coins = 0;
};
Tally& RunTally() { return qm::World::Current().Local<Tally>(); }
}  // namespace

void DemoReport::Start() {
  level_ = Keys::Get(Keys::kLevelId);
  coinsAtStart_ = Core::CoinWallet().Balance();
  manager_ = qm::FindObjectOfType<ParkingManager>();
  hadManager_ = manager_.get() != nullptr;
  // A recording played again is no attempt of the autopilot's (also once the viewer has given
  // the player's session back with its result on screen).
  replayed_ = Replay::Current().playing();
  if (level_ == 0) RunTally() = {};
}

void DemoReport::Update() {
  if (reported_ || replayed_ || !hadManager_ || !Autopilot::Enabled()) return;
  ParkingManager* pm = manager_.get();
  if (pm) collisions_ = pm->CollisionCount;
  if (pm && pm->FinisheD) Report(true);
  else if (!pm || pm->lost()) Report(false);
}

void DemoReport::Report(bool won) {
  reported_ = true;
  ParkingManager* pm = manager_.get();
  const int stars = won ? Keys::Get(Keys::Star(level_)) : 0;
  const int coins = Core::CoinWallet().Balance() - coinsAtStart_;
  std::string left = "-";
  if (pm && pm->timeLimit) left = ClockText(pm->minutes, pm->seconds);
  std::printf("level %d: %s, %d stars, time left %s, %d collisions, %d coins\n", Keys::LevelNumberOf(level_), won ? "won" : "lost",
              stars, left.c_str(), collisions_, coins);
  Tally& tally = RunTally();
  tally.levels += 1;
  tally.won += won ? 1 : 0;
  tally.stars += stars;
  tally.collisions += collisions_;
  tally.coins += coins;
  if (level_ >= _lastLevel)
    std::printf("career: %d of %d levels won, %d stars, %d collisions, %d coins\n", tally.won, tally.levels,
                tally.stars, tally.collisions, tally.coins);
  std::fflush(stdout);
  if (!won) {
    if (qm::Application* app = qm::Application::Current()) {
      app->SetExitCode(1);
      app->Quit();
    }
  }
}

QM_REGISTER_COMPONENT(DemoReport);

}  // namespace Quillmoor::Game
