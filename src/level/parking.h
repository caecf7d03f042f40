#pragma once
// The career level's referee and its parking bay.
//
// A level is won by parking: the bay's four corner volumes (ParkingTrigger) and its front and
// back volumes (TriggerFrontBack, met by the car's small "Front" and "Back" end colliders) must
// all be satisfied at once; the win is scored one frame later if the car is still parked. An
// optional countdown (timeLimit) loses the level when it runs out. The count of obstacle hits
// (hazards.h) decides stars, coins and experience, and the fourth hit loses the level.
//
// Times: `minutes` and `seconds` are the remaining countdown, in game (scaled) seconds.
// Stored results are per level, suffixed with the decimal "LevelID" (game/keys.h).

#include <string>

#include "platform/audio/audio.h"
#include "platform/core/validation.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"
#include "platform/ui/graphic.h"
#include "ui/level_result.h"

namespace qm {
class Collider;
}

class ParkingManager final : public qm::Behaviour {
  QM_COMPONENT(ParkingManager)

 public:
  // Each World keeps a list of its referees, so that FindLevelManager costs nothing in a scene
  // without one (free driving, where every traffic car's hazards ask).
  ParkingManager();
  ~ParkingManager() override;
  // Corner volumes satisfied (tNum 1 -> t0, 2 -> t1, 3 -> t2, 4 -> t3) and the two end volumes.
  bool t1 = false, t2 = false, t3 = false, t0 = false;
  bool tFront = false, tBack = false;
  qm::Ref<qm::GameObject> FinishMenu;     // shown when the level is won
  qm::Ref<qm::GameObject> TimerCountMen;  // parking countdown display, shown while parked
  // The on-screen driving controls, hidden when the level ends. Empty (a level prefab cannot
  // point into the scene that places it): the active object named "Controller", found at start.
  qm::Ref<qm::GameObject> Controller;
  qm::Ref<qm::GameObject> FailedMenu;     // shown when the level is lost
  // Coins and experience for 0, 1, 2 and 3 collisions.
  int CollisionScore0 = 3, CollisionScore1 = 2, CollisionScore2 = 1, CollisionScore3 = 0;
  bool isFinish = false;     // all six volumes satisfied in the latest frame
  bool FinisheD = false;     // won: all per-frame work stops
  bool Score = false;        // the win has been scored (only the first pending check scores)
  bool canLoadinnn = true;   // show the parking countdown while parked
  float endTime = 0;         // game time at which the parking countdown ends
  qm::Ref<qm::Text> CountDownText;
  qm::Ref<qm::Text> CollistionCountText;  // collision count display, rewritten on every hit
  int CollisionCount = 0;                 // counted hits in this attempt
  // The bay marking: green while parked, else white. Empty: the object named "BayMarking" in
  // the referee's level, found at start.
  qm::Ref<qm::MeshRenderer> ParkRenderer;
  qm::Ref<qm::GameObject> Helper;         // help overlay toggled by Success::ActiveHelper
  qm::Ref<qm::AudioSource> AlarmSound;    // played on every counted hit
  qm::Ref<qm::GameObject> star1, star2, star3;  // result displays for 1, 2, 3 stars
  qm::Asset<qm::AudioClip> clipSucces;    // win
  qm::Asset<qm::AudioClip> clipLost;      // loss, and a win with no star
  qm::Ref<qm::AudioSource> As;            // added on the first frame; plays the two clips
  bool timeLimit = false;                 // the level has a countdown
  qm::Ref<qm::GameObject> TimeDownMenu;   // countdown display, active exactly with timeLimit
  qm::Ref<qm::Text> bestTime, currentTime;  // result texts on the finish panel
  qm::Ref<qm::Text> FinishScoreText;      // the win's touches and coins ("0 touches  +3 coins")
  qm::Ref<qm::Text> _text;                // the countdown text
  float seconds = 59;                     // seconds part of the remaining time
  float minutes = 0;                      // minutes part of the remaining time

  void Start() override;
  void Update() override;
  void Validate(qm::ContentProblems& p) const override {
    p.Require("FinishMenu", FinishMenu);
    p.Require("FailedMenu", FailedMenu);
    p.Require("TimerCountMen", TimerCountMen);
    p.Require("CountDownText", CountDownText);
    p.Require("CollistionCountText", CollistionCountText);
    p.Require("star1", star1);
    p.Require("star2", star2);
    p.Require("star3", star3);
    p.Require("bestTime", bestTime);
    p.Require("currentTime", currentTime);
    p.Require("FinishScoreText", FinishScoreText);
    // The countdown's display only where the level has a countdown.
    if (timeLimit) {
      p.Require("TimeDownMenu", TimeDownMenu);
      p.Require("_text", _text);
    }
    p.Require("Helper", Helper);
    p.Require("AlarmSound", AlarmSound);
  }
  void OnDestroy() override;

  // One step of the level countdown (every frame while timeLimit is set).
  void TimeDown();
  // The countdown ran out: the level is lost (once).
  void TimeFailed();
  // Ends the attempt as lost, once: loss sound (not for touches, whose alarm already sounds),
  // the failed panel told why and shown with the attempt's collision count, the controls
  // hidden, "TotalFailed" + 1, the car frozen. The referee then stops: disabled after a time
  // or death-zone loss, removed after the collision limit.
  void Fail(Quillmoor::Game::LevelLoss reason);
  // Whether the attempt has ended (won or lost); hits and hazards no longer count then.
  bool over() const { return FinisheD || lost_; }
  bool lost() const { return lost_; }

  // "Best Time : MM:SS" from the stored best time of this level.
  std::string ReadBestTime() const;
  // "CurrentTime : MM:SS" from the remaining time.
  std::string ReadCurrentTIme() const;
  // The routine that scores a win one frame after the car was seen parked.
  qm::Routine CheckTimeToFinisheD();

  // The level suffix of the per-level keys.
  static int Level();
  // The countdown left, in 0.02 s steps; -1 for a level without one.
  int TimeLeftSteps() const;

  template <class V>
  void Reflect(V& v) {
    v.Field("t1", t1);
    v.Field("t2", t2);
    v.Field("t3", t3);
    v.Field("t0", t0);
    v.Field("tFront", tFront);
    v.Field("tBack", tBack);
    v.Field("FinishMenu", FinishMenu);
    v.Field("TimerCountMen", TimerCountMen);
    v.Field("Controller", Controller);
    v.Field("FailedMenu", FailedMenu);
    v.Field("CollisionScore0", CollisionScore0);
    v.Field("CollisionScore1", CollisionScore1);
    v.Field("CollisionScore2", CollisionScore2);
    v.Field("CollisionScore3", CollisionScore3);
    v.Field("isFinish", isFinish);
    v.Field("FinisheD", FinisheD);
    v.Field("Score", Score);
    v.Field("canLoadinnn", canLoadinnn);
    v.Field("endTime", endTime);
    v.Field("CountDownText", CountDownText);
    v.Field("CollistionCountText", CollistionCountText);
    v.Field("CollisionCount", CollisionCount);
    v.Field("ParkRenderer", ParkRenderer);
    v.Field("Helper", Helper);
    v.Field("AlarmSound", AlarmSound);
    v.Field("star1", star1);
    v.Field("star2", star2);
    v.Field("star3", star3);
    v.Field("clipSucces", clipSucces);
    v.Field("clipLost", clipLost);
    v.Field("As", As);
    v.Field("timeLimit", timeLimit);
    v.Field("TimeDownMenu", TimeDownMenu);
    v.Field("bestTime", bestTime);
    v.Field("currentTime", currentTime);
    v.Field("FinishScoreText", FinishScoreText);
    v.Field("_text", _text);
    v.Field("seconds", seconds);
    v.Field("minutes", minutes);
    v.Method("TimeFailed", &ParkingManager::TimeFailed);
  }

 private:
  qm::Routine StartBody();
  void Tint(qm::Color c);
  void FreezeCar();
  void ScoreWin();

  bool lost_ = false;
  bool tinted_ = false;
  qm::Color tint_;
  qm::World* world_ = nullptr;  // whose list holds it
};

// Finds the referee of the level a component belongs to: the first active ParkingManager
// under the nearest ancestor that has one, else the ParkingManager on the object tagged
// "Manager". Null when the scene has none.
ParkingManager* FindLevelManager(const qm::Component* from);
// Whether a collider belongs to the player's car (or its trailer): its own object is tagged
// "Player" or "Trailer", or the body it is attached to is. The car's colliders sit on child
// objects of the tagged root.
bool IsPlayerCollider(const qm::Collider* c);

// A corner volume of the bay.
class ParkingTrigger final : public qm::Behaviour {
  QM_COMPONENT(ParkingTrigger)

 public:
  int tNum = 0;  // 1 to 4; any other value never counts
  // The level's referee. Empty (the bay prefab cannot point at the referee): found at start.
  qm::Ref<ParkingManager> tManager;

  void Start() override;
  void OnTriggerStay(qm::Collider* other) override;
  void OnTriggerExit(qm::Collider* other) override;

  template <class V>
  void Reflect(V& v) {
    v.Field("tNum", tNum);
    v.Field("tManager", tManager);
  }

 private:
  void SetFlag(bool value);
};

// The bay's front or back volume: met by the car's end collider tagged "Front" / "Back".
class TriggerFrontBack final : public qm::Behaviour {
  QM_COMPONENT(TriggerFrontBack)

 public:
  enum class TriggerType : int { Front = 0, Back = 1 };

  qm::Ref<ParkingManager> manager;  // empty: found at start, as for ParkingTrigger
  TriggerType triggerType = TriggerType::Front;

  void Start() override;
  void OnTriggerEnter(qm::Collider* other) override;
  void OnTriggerExit(qm::Collider* other) override;

  template <class V>
  void Reflect(V& v) {
    v.Field("manager", manager);
    v.Field("triggerType", triggerType);
  }

 private:
  bool Matches(const qm::Collider* other) const;
  void SetFlag(bool value);
};
QM_ENUM_NAMES(TriggerFrontBack::TriggerType, TriggerFrontBack::TriggerType::Front, TriggerFrontBack::TriggerType::Back)

// A stand-alone countdown display that fails the referee on its own object at zero.
class TimeDown final : public qm::Behaviour {
  QM_COMPONENT(TimeDown)

 public:
  qm::Ref<qm::Text> _text;
  float seconds = 59;
  float minutes = 0;

  void Update() override;
  void Validate(qm::ContentProblems& p) const override { p.Require("_text", _text); }

  template <class V>
  void Reflect(V& v) {
    v.Field("_text", _text);
    v.Field("seconds", seconds);
    v.Field("minutes", minutes);
  }
};

// The finish panel's actions.
class Success final : public qm::Behaviour {
  QM_COMPONENT(Success)

 public:
  qm::Ref<qm::Text> LoadingTXT;
  qm::Ref<ParkingManager> manager;  // taken from the object tagged "Manager" on the first frame
  std::string garageName = "Garage";

  void Start() override;
  void Validate(qm::ContentProblems& p) const override { p.Require("LoadingTXT", LoadingTXT); }
  // Next level: "LevelID" + 1, then the scene again.
  void Continue();
  void Retry();
  void Exit();
  void ActiveHelper();

  template <class V>
  void Reflect(V& v) {
    v.Field("LoadingTXT", LoadingTXT);
    v.Field("manager", manager);
    v.Field("garageName", garageName);
    v.Method("Continue", &Success::Continue);
    v.Method("Retry", &Success::Retry);
    v.Method("Exit", &Success::Exit);
    v.Method("ActiveHelper", &Success::ActiveHelper);
  }

 private:
  qm::Routine FindManager();
  void ShowLoading();
};

namespace Quillmoor::Game {

// A finish-line volume: opens a window and cuts the car's engine.
class Finish final : public qm::Behaviour {
  QM_COMPONENT(Finish)

 public:
  qm::Ref<qm::GameObject> _finishWindow;

  void OnTriggerEnter(qm::Collider* other) override;
  void Validate(qm::ContentProblems& p) const override { p.Require("_finishWindow", _finishWindow); }

  template <class V>
  void Reflect(V& v) {
    v.Field("_finishWindow", _finishWindow);
  }
};

}  // namespace Quillmoor::Game
