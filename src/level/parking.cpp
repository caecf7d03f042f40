/*
 * Decides when a career level is won or lost from flags, a clock and a hit count. Trigger
 * callbacks write six booleans into the ParkingManager, whose Update reads them, and a delayed
 * routine confirms the win. Losses go through Fail and wins through ScoreWin; both mark the
 * attempt as over, report it to the replay, ad and career records, hide the controls and show a
 * panel. Triggers find their manager through FindLevelManager, which relies on the per-World list
 * kept by constructor and destructor. Success then reloads or leaves the scene, while Finish works
 * without a manager.
 */
#include "level/parking.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ads/interstitial_cap.h"
#include "game/career_progress.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/text.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene_manager.h"
#include "vehicle/replay_session.h"
#include "vehicle/vehicle_controller.h"

QM_REGISTER_COMPONENT(ParkingManager);
QM_REGISTER_COMPONENT(ParkingTrigger);
QM_REGISTER_COMPONENT(TriggerFrontBack);
QM_REGISTER_COMPONENT(TimeDown);
QM_REGISTER_COMPONENT(Success);

namespace {

namespace Core = Quillmoor::Core;
using Quillmoor::Game::FailedLevelStatsPopUp;
using Quillmoor::Game::LevelLoss;

// These strings are matched against tags and object names in the scene content, so a change here
// needs the same change there.
constexpr const char* kManagerTag = "Manager";
constexpr const char* kPlayerTag = "Player";
constexpr const char* kTrailerTag = "Trailer";
constexpr const char* kControllerName = "Controller";
constexpr const char* kBayMarkingName = "BayMarking";

// The shared countdown step of ParkingManager::TimeDown and the TimeDown component, both
// written as ClockText ("01:05"). True once at zero.
bool CountDown(float& minutes, float& seconds, qm::Text* text) {
  // The last step can go below zero: 0.01 s left minus a 0.02 s frame gives -0.01, which is why
  // the final test uses <= 0. With minutes at 1 the same step returns false, and the next call
  // rolls over to 0 minutes and 59 seconds.
  if (seconds > 0) {
    seconds -= qm::Time::deltaTime();
    if (text) text->text = Quillmoor::Game::ClockText(minutes, seconds);
  } else {
    seconds = 59;  // the minute rolls over to 59, not 60
    if (minutes >= 1) {
      minutes -= 1;
    } else {
      // Undoes the 59 set above, so a call made after the clock has run out stays at zero and
      // returns true again.
      seconds = 0;
      minutes = 0;
      if (text) text->text = Quillmoor::Game::ClockText(0, 0);
    }
  }
  return minutes <= 0 && seconds <= 0;
}

void SetActive(qm::GameObject* go, bool active) {
  if (go) go->SetActive(active);
}

}  // namespace

// ---- lookups -----------------------------------------------------------------------------------

namespace {
// The ParkingManagers alive in a World, prefab templates included.
struct LiveManagers {
  std::vector<const ParkingManager*> list;
};
}  // namespace

// The World is remembered so that the destructor removes the entry from the list it was added to,
// whichever World is current by then.
ParkingManager::ParkingManager() : world_(qm::World::CurrentOrNull()) {
  if (world_) world_->Local<LiveManagers>().list.push_back(this);
}

ParkingManager::~ParkingManager() {
  if (!world_) return;
  auto& list = world_->Local<LiveManagers>().list;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

ParkingManager* FindLevelManager(const qm::Component* from) {
  // No referee anywhere: skip walking the whole scene (a city's traffic asks hundreds of times).
  qm::World* world = qm::World::CurrentOrNull();
  // Only an empty list proves anything: prefab templates are listed too, so a filled list still
  // needs the search below.
  if (world && world->Local<LiveManagers>().list.empty()) return nullptr;
  // Each step up searches a wider subtree, so a manager in the component's own level is found
  // before one in a neighbouring level. A null component skips the climb and goes straight to the
  // tag.
  for (const qm::Transform* t = from ? from->transform() : nullptr; t; t = t->parent())
    if (auto* pm = t->gameObject()->GetComponentInChildren<ParkingManager>()) return pm;
  if (qm::GameObject* go = qm::GameObject::FindWithTag(kManagerTag)) return go->GetComponent<ParkingManager>();
  return nullptr;
}

bool IsPlayerCollider(const qm::Collider* c) {
  return c && (c->BelongsToTag(kPlayerTag) || c->BelongsToTag(kTrailerTag));
}

// ---- ParkingManager ----------------------------------------------------------------------------

int ParkingManager::Level() { return Core::CareerProgress().CurrentLevel(); }

int ParkingManager::TimeLeftSteps() const {
  if (!timeLimit) return -1;
  // One minute and 30 seconds are 90 s, or 4500 steps. Rounding keeps a float quotient just under
  // 4500 from being cut to 4499.
  return static_cast<int>(std::lround((minutes * 60.0f + seconds) / 0.02f));
}

// The bay marking of the referee's level: an object named "BayMarking" under the nearest
// ancestor that has one.
static qm::MeshRenderer* FindBayMarking(const qm::Component* from) {
  // Climbs like FindLevelManager, so the level's own marking wins over one further away. If none
  // exists, ParkRenderer stays empty and Tint skips the material.
  for (const qm::Transform* t = from->transform(); t; t = t->parent())
    for (auto* r : t->gameObject()->GetComponentsInChildren<qm::MeshRenderer>())
      if (r->gameObject()->name() == kBayMarkingName) return r;
  return nullptr;
}

void ParkingManager::Start() {
  if (!Controller) Controller = qm::GameObject::Find(kControllerName);
  if (!ParkRenderer) ParkRenderer = FindBayMarking(this);
  SetActive(TimeDownMenu.get(), timeLimit);
  endTime = qm::Time::time();
  if (CountDownText) CountDownText->text = "0";
  // The manager adds its own source, replacing any As set in the content. A spatial blend of 0
  // makes the clips play without distance or direction.
  qm::AudioSource* source = gameObject()->AddComponent<qm::AudioSource>();
  source->spatialBlend = 0;
  source->playOnAwake = false;
  source->loop = false;
  As = source;
  StartRoutine("Start", StartBody());
  // Marks play as running; Fail, ScoreWin or OnDestroy must clear it again.
  Quillmoor::Ads::InterstitialCap::Current().SetPlaying(true);
}

void ParkingManager::OnDestroy() {
  // Covers leaving the level in mid-attempt. After a win or loss the flag was already cleared.
  if (!over()) Quillmoor::Ads::InterstitialCap::Current().SetPlaying(false);
}

qm::Routine ParkingManager::StartBody() { co_await qm::Wait::Seconds(0.03f); }

void ParkingManager::Tint(qm::Color c) {
  // Only on a change: every write bumps the material and the renderer's caches.
  if (tinted_ && tint_ == c) return;
  if (qm::MeshRenderer* r = ParkRenderer.get())
    if (qm::Material* m = r->material()) m->SetColorMain(c);
  tinted_ = true;
  tint_ = c;
}

void ParkingManager::Update() {
  // Covers wins only; a loss stops Update by disabling or destroying the component in Fail.
  if (FinisheD) return;
  if (t0 && t1 && t2 && t3 && tFront && tBack) {
    // Starts a new check on every parked frame, so several can be pending; the Score flag lets
    // just one of them count.
    StartRoutine("CheckTimeToFinisheD", CheckTimeToFinisheD());
    isFinish = true;
    Tint({0, 1, 0, 1});
    if (canLoadinnn) {
      SetActive(TimerCountMen.get(), true);
      if (CountDownText) CountDownText->gameObject()->SetActive(true);
    }
    if (CountDownText) {
      // The clamp keeps an endTime already passed from showing as a negative number.
      const float left = std::max(0.0f, endTime - qm::Time::time());
      CountDownText->text = qm::Strings::FromInt(static_cast<long long>(left));
    }
  } else {
    isFinish = false;
    SetActive(TimerCountMen.get(), false);
    endTime = qm::Time::time();
    if (CountDownText) CountDownText->text = "0";
    Tint({1, 1, 1, 1});
  }
  // The level clock also runs while the car is parked, so time can run out between a check's start
  // and its result. Fail then sets lost_, and the check gives up.
  if (timeLimit) TimeDown();
}

void ParkingManager::TimeDown() {
  if (CountDown(minutes, seconds, _text.get())) TimeFailed();
}

void ParkingManager::TimeFailed() {
  Fail(LevelLoss::Time);
}

void ParkingManager::FreezeCar() {
  // A kinematic body no longer responds to forces or collisions, so the car stays where the
  // attempt ended.
  if (qm::GameObject* car = qm::GameObject::FindWithTag(kPlayerTag))
    if (auto* rb = car->GetComponent<qm::Rigidbody>()) rb->SetKinematic(true);
}

void ParkingManager::Fail(LevelLoss reason) {
  if (over()) return;  // an attempt ends once: one loss, never after a win
  // Set before the calls below, so that over() is already true for anything they trigger.
  lost_ = true;
  Quillmoor::Ads::InterstitialCap::Current().SetPlaying(false);
  Quillmoor::Replay::EndAttempt(false, 0, TimeLeftSteps(), CollisionCount);
  if (reason != LevelLoss::Touches && As && clipLost) {
    As->clip = clipLost;
    As->Play();
  }
  if (qm::GameObject* failed = FailedMenu.get()) {
    // The panel gets its reason and count before it is activated, so it has them when it appears.
    // The search passes true because the panel may still be inactive.
    if (auto* stats = failed->GetComponentInChildren<FailedLevelStatsPopUp>(true))
      stats->Prepare(reason, CollisionCount, timeLimit);
    failed->SetActive(true);
  }
  Core::CareerProgress().RecordLoss();
  SetActive(TimerCountMen.get(), false);
  if (CountDownText) CountDownText->gameObject()->SetActive(false);
  SetActive(Controller.get(), false);
  FreezeCar();
  if (reason == LevelLoss::Touches) {
    // Gone: the level can neither be won nor fail by time afterwards.
    qm::Destroy(this);
  } else {
    SetEnabled(false);
    // The last countdown step may have left seconds slightly below zero, so the display is set to
    // zero explicitly.
    if (reason == LevelLoss::Time && _text) _text->text = Quillmoor::Game::ClockText(0, 0);
  }
}

std::string ParkingManager::ReadBestTime() const {
  const Core::BestTime best = Core::CareerProgress().Best(Level());
  return "Best time left : " + Quillmoor::Game::ClockText(best.minutes, best.seconds);
}

std::string ParkingManager::ReadCurrentTIme() const {
  return "Time left : " + Quillmoor::Game::ClockText(minutes, seconds);
}

qm::Routine ParkingManager::CheckTimeToFinisheD() {
  // The wait gives Update and the triggers another frame to withdraw the flags, so a car merely
  // passing through the pose for one frame does not win.
  co_await qm::Wait::Seconds(0);
  // The car left the bay, another check scored already, or the attempt was lost meanwhile.
  if (!isFinish || Score || lost_) co_return;
  ScoreWin();
}

void ParkingManager::ScoreWin() {
  // Makes over() true first, so that a later Fail cannot turn the win into a loss.
  FinisheD = true;
  Score = true;
  Quillmoor::Ads::InterstitialCap::Current().SetPlaying(false);
  Quillmoor::Ads::InterstitialCap::Current().NoteLevelWon();
  const Core::WinResult result = Core::CareerProgress().RecordWin(
      Level(), CollisionCount, minutes, seconds, {CollisionScore0, CollisionScore1, CollisionScore2, CollisionScore3});
  if (result.rewarded) {
    const int score = result.reward;
    // Indexed by touches: 0 shows star3, 1 shows star2, 2 shows star1, and 3 reaches the null
    // entry, which SetActive ignores. CollisionCount must be 0 to 3 here, as the array has four
    // entries.
    qm::GameObject* stars[] = {star3.get(), star2.get(), star1.get(), nullptr};
    SetActive(stars[CollisionCount], true);
    if (As) {
      As->clip = CollisionCount < 3 ? clipSucces : clipLost;
      if (As->clip) As->Play();
    }
    // One touch and a reward of 2 read "1 touch   +2 coins"; singular forms are used for exactly
    // 1.
    if (FinishScoreText)
      FinishScoreText->text = qm::Strings::FromInt(CollisionCount) + (CollisionCount == 1 ? " touch" : " touches") +
                              "   +" + qm::Strings::FromInt(score) + (score == 1 ? " coin" : " coins");
    // Read after RecordWin, so that the text can reflect this win.
    if (bestTime) bestTime->text = ReadBestTime();
    if (currentTime) currentTime->text = ReadCurrentTIme();
    // Without a countdown there is no time to show: the rows would only read a meaningless
    // default. (The best time is still stored, as for any win.)
    for (qm::Text* row : {bestTime.get(), currentTime.get()})
      if (row) row->gameObject()->SetActive(timeLimit);
    FreezeCar();
  }
  // The second argument is the star count: 1 touch gives 3 - 1 = 2, and 3 or more give 0. This and
  // the panel below also run when no reward was given.
  Quillmoor::Replay::EndAttempt(true, CollisionCount < 3 ? 3 - CollisionCount : 0, TimeLeftSteps(), CollisionCount);
  SetActive(FinishMenu.get(), true);
  SetActive(TimerCountMen.get(), false);
  if (CountDownText) CountDownText->gameObject()->SetActive(false);
  SetActive(Controller.get(), false);
}

// ---- ParkingTrigger ----------------------------------------------------------------------------

void ParkingTrigger::Start() {
  // A manager assigned in the content is kept. If none is found either, SetFlag does nothing.
  if (!tManager) tManager = FindLevelManager(this);
}

void ParkingTrigger::SetFlag(bool value) {
  ParkingManager* pm = tManager.get();
  if (!pm) return;
  switch (tNum) {
    case 1: pm->t0 = value; break;
    case 2: pm->t1 = value; break;
    case 3: pm->t2 = value; break;
    case 4: pm->t3 = value; break;
    default: break;  // not a corner: never counts
  }
}

void ParkingTrigger::OnTriggerStay(qm::Collider* other) {
  // Stay rather than enter matters when several colliders overlap the corner: if the trailer
  // leaves while the car remains, the exit clears the flag and the car's next stay sets it again.
  if (IsPlayerCollider(other)) SetFlag(true);
}

void ParkingTrigger::OnTriggerExit(qm::Collider* other) {
  if (IsPlayerCollider(other)) SetFlag(false);
}

// ---- TriggerFrontBack --------------------------------------------------------------------------

void TriggerFrontBack::Start() {
  if (!manager) manager = FindLevelManager(this);
}

bool TriggerFrontBack::Matches(const qm::Collider* other) const {
  if (!other) return false;
  // Each end volume accepts just its own tag, so a car standing the wrong way round can fill the
  // corners without satisfying front and back.
  return other->CompareTag(triggerType == TriggerType::Back ? "Back" : "Front");
}

void TriggerFrontBack::SetFlag(bool value) {
  ParkingManager* pm = manager.get();
  if (!pm) return;
  (triggerType == TriggerType::Back ? pm->tBack : pm->tFront) = value;
}

void TriggerFrontBack::OnTriggerEnter(qm::Collider* other) {
  // Enter fires once per visit, so the flag holds until the matching exit clears it.
  if (Matches(other)) SetFlag(true);
}

void TriggerFrontBack::OnTriggerExit(qm::Collider* other) {
  if (Matches(other)) SetFlag(false);
}

// ---- TimeDown ----------------------------------------------------------------------------------

void TimeDown::Update() {
  // CountDown keeps returning true after zero, so the call below repeats on later frames.
  if (!CountDown(minutes, seconds, _text.get())) return;
  if (auto* pm = GetComponent<ParkingManager>()) pm->TimeFailed();  // fails once: see Fail
}

// ---- Success -----------------------------------------------------------------------------------

void Success::Start() { StartRoutine("FindManager", FindManager()); }

qm::Routine Success::FindManager() {
  // Waiting for the end of the frame lets objects set up during it be found by tag.
  co_await qm::Wait::EndOfFrame();
  if (qm::GameObject* go = qm::GameObject::FindWithTag(kManagerTag)) manager = go->GetComponent<ParkingManager>();
}

void Success::ShowLoading() {
  if (LoadingTXT) LoadingTXT->text = "Loading...";
}

void Success::Continue() {
  ShowLoading();
  // The new level must be stored before the load, because LevelsSetup reads it when the reloaded
  // scene wakes.
  Core::CareerProgress().AdvanceToNextLevel();
  qm::SceneManager::LoadScene(qm::SceneManager::GetActiveScene().name);
}

void Success::Retry() {
  ShowLoading();
  // The stored level is left alone, so the reload brings up the same one.
  qm::SceneManager::LoadScene(qm::SceneManager::GetActiveScene().name);
}

void Success::Exit() {
  ShowLoading();
  qm::SceneManager::LoadScene(garageName);
}

void Success::ActiveHelper() {
  ParkingManager* pm = manager.get();
  // Covers a press before FindManager has finished, or a level whose manager is not tagged.
  if (!pm) pm = FindLevelManager(this);
  if (pm && pm->Helper) pm->Helper->SetActive(!pm->Helper->activeSelf());
}

// ---- Finish ------------------------------------------------------------------------------------

namespace Quillmoor::Game {

QM_REGISTER_COMPONENT(Finish);

void Finish::OnTriggerEnter(qm::Collider* other) {
  if (!other) return;
  // The car's colliders sit on children of the object that carries the controller.
  auto* car = other->gameObject()->GetComponent<VehicleController2017>();
  // Falls back to the body the collider is attached to. Anything without a vehicle controller is
  // ignored.
  if (!car)
    if (qm::Rigidbody* rb = other->attachedRigidbody()) car = rb->GetComponent<VehicleController2017>();
  if (!car) return;
  if (_finishWindow) _finishWindow->SetActive(true);
  // Only the drive is cut; the body is not frozen, so the car can roll on past the line.
  car->enginePower = 0;
}

}  // namespace Quillmoor::Game
