// The driving scene as its file wires it, with the career's first level: the play
// mode's group, the car at the level's start with the cameras on it, a death zone losing the
// level, and the flip button.

#include <gtest/gtest.h>

#include <algorithm>

#include "camera/smooth_follow.h"
#include "city/day_night.h"
#include "game_world.h"
#include "level/parking.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "platform/render/settings.h"
#include "platform/ui/graphic.h"

namespace Quillmoor::Testing {
namespace {

// Loads the whole City scene and plays short situations in it: the car is moved or steered into
// place, frames run, and the outcome is read from the panels, the scene's objects and the stored
// counters. Load leaves the spawned car in a field that the tests work on. Anything that chooses
// the mode or level goes into the store before Load, since the scene reads it while starting. Win
// and loss appear as a panel, and the tests wait for that panel under a time limit.
class CitySceneTest : public GameWorldTest {
 protected:
  void Load() {
    Start("fill=0");
    StartScene("City");
    Frame();
    Frame();  // the car is spawned on the first frame; the cameras find it at its end
    car = qm::GameObject::FindWithTag("Player");
    ASSERT_NE(car, nullptr);
  }
  // Find passes over inactive objects, so being found doubles as being active. A name that is not
  // in the scene at all also reads as inactive.
  static bool Active(const char* name) { return qm::GameObject::Find(name) != nullptr; }

  qm::GameObject* car = nullptr;
};

TEST_F(CitySceneTest, AFreshStorePlaysCareerLevelOneFromItsStart) {
  Load();
  EXPECT_TRUE(Active("CareerGroup"));
  EXPECT_FALSE(Active("FreeDriveGroup"));
  EXPECT_FALSE(Active("OnlineGroup"));
  EXPECT_FALSE(Active("NightGroup"));
  qm::GameObject* level = qm::GameObject::Find("Level1");
  ASSERT_NE(level, nullptr);
  // The level's first child marks where the car starts; the tests below that compare against the
  // start use the same child.
  const qm::Vector3 start = level->transform()->GetChild(0)->position();
  EXPECT_NEAR(car->transform()->position().x, start.x, 0.05f);
  EXPECT_NEAR(car->transform()->position().z, start.z, 0.2f);
  // A career level has a manager object that judges it; the night mode test further down expects
  // none.
  ASSERT_NE(qm::GameObject::FindWithTag("Manager"), nullptr);
  EXPECT_FALSE(Active("FinishPanel"));
  EXPECT_FALSE(Active("FailedPanel"));
  EXPECT_TRUE(Active("Controller"));
  auto* follow = qm::GameObject::Find("Main Camera")->GetComponent<SmoothFollow>();
  ASSERT_NE(follow, nullptr);
  EXPECT_EQ(follow->target(), car->transform()) << "the chase camera follows the spawned car";
}

TEST_F(CitySceneTest, ReversingIntoTheWallBehindLevelOneKeepsTheChaseCameraOnThisSideOfIt) {
  Load();
  qm::GameObject* camera = qm::GameObject::Find("Main Camera");
  auto* follow = camera->GetComponent<SmoothFollow>();
  qm::Input::SetAxisOverride("Vertical", -1);
  // Begins at 1, so the check for less than 0.6 passes only if some frame really drew the camera
  // in. Without that check the wall might never have come near and the ray test would prove
  // nothing.
  float closest = 1.0f;
  int hidden = 0;
  for (int i = 0; i < 64 * 4; ++i) {
    Frame();
    closest = std::min(closest, follow->boomReach());
    // Nothing solid between the camera and the car: a ray from the car's roof to the camera
    // meets only the car itself.
    const qm::Vector3 roof = car->transform()->position() + qm::Vector3{0, 1.2f, 0};
    const qm::Vector3 toCamera = camera->transform()->position() - roof;
    // The ray is cut off at the camera's distance, so a wall beyond the camera does not count.
    // Hits on the car and on bodies moved by physics are skipped, which leaves fixed or kinematic
    // things as obstacles.
    for (const qm::RaycastHit& hit : qm::Physics::RaycastAll(roof, toCamera.normalized(), toCamera.magnitude()))
      if (!hit.transform->IsChildOf(car->transform()) && !(hit.rigidbody && !hit.rigidbody->isKinematic)) {
        // Counted once per frame, however many obstacles the ray meets, so the total is a number
        // of frames.
        ++hidden;
        break;
      }
  }
  qm::Input::SetAxisOverride("Vertical", 0);
  EXPECT_LT(closest, 0.6f) << "the wall is within the boom's length behind the reversing car";
  EXPECT_EQ(hidden, 0) << "frames with the wall between the camera and the car";
}

// Far off the level's ground, out on the area's boulevard.
qm::Vector3 OffTheLevel(const qm::GameObject* level) { return level->transform()->position() + qm::Vector3{0, 0.5f, 60}; }

TEST_F(CitySceneTest, ACarThatLeavesAnUntimedLevelIsPutBackAtTheStartWithANotice) {
  Load();
  qm::GameObject* level = qm::GameObject::Find("Level1");
  const qm::Vector3 start = level->transform()->GetChild(0)->position();
  qm::Text* hint = qm::GameObject::Find("LevelHint")->GetComponent<qm::Text>();
  // Copied before the notice replaces it, so the test can tell that the original hint returns
  // afterwards.
  const std::string shownHint = hint->text;
  car->transform()->SetPosition(OffTheLevel(level));
  Frame();
  Frame();
  EXPECT_LT((car->transform()->position() - start).magnitude(), 0.5f);
  EXPECT_FALSE(Active("FailedPanel"));
  EXPECT_TRUE(Active("Controller"));
  EXPECT_EQ(hint->text, "You left the level: back to the start");
  // Long enough to outlast the notice, after which the level's own hint must be back.
  Run(3.5);
  EXPECT_EQ(hint->text, shownHint);
  // An untimed level forgives leaving it: the car is put back and no failure is recorded, unlike
  // the timed level in the next test.
  EXPECT_EQ(prefs.store.GetInt("TotalFailed"), 0);
}

TEST_F(CitySceneTest, ACarThatLeavesATimedLevelLosesItSayingWhy) {
  // The stored number counts from 0 and the level objects from 1, so 4 selects Level5.
  prefs.store.SetInt("LevelID", 4);  // level 5, against a countdown
  Load();
  car->transform()->SetPosition(OffTheLevel(qm::GameObject::Find("Level5")));
  ASSERT_TRUE(RunUntil([] { return Active("FailedPanel"); }, 0.5));
  EXPECT_EQ(qm::GameObject::Find("FailedReason")->GetComponent<qm::Text>()->text, "YOU LEFT THE LEVEL");
  EXPECT_FALSE(Active("Controller"));
  // Another second passes before the counter is read, so a loss recorded again on later frames
  // would show up as more than 1.
  Run(1.0);
  EXPECT_EQ(prefs.store.GetInt("TotalFailed"), 1);
}

TEST_F(CitySceneTest, NightTrafficSpawnsTheCarWithNoReferee) {
  prefs.store.SetString("CurrentScene", "Night");
  Load();
  EXPECT_TRUE(Active("NightGroup"));
  EXPECT_FALSE(Active("CareerGroup"));
  EXPECT_FALSE(Active("FreeDriveGroup"));
  EXPECT_EQ(qm::GameObject::FindWithTag("Manager"), nullptr);
  EXPECT_FALSE(Active("FinishPanel"));
  EXPECT_TRUE(Active("Controller"));
}

TEST_F(CitySceneTest, EachCityModeStartsInItsOwnLook) {
  // Each mode loads the scene anew within one test, so car and the objects looked up below belong
  // to the current pass only.
  for (const auto& [mode, night] : {std::pair{"Night", true}, {"City", false}, {"Online", false}}) {
    SCOPED_TRACE(mode);
    prefs.store.SetString("CurrentScene", mode);
    Load();
    qm::GameObject* look = qm::GameObject::Find("DayNight");
    ASSERT_NE(look, nullptr);
    auto* dayNight = look->GetComponent<Gridwell::DayNight>();
    ASSERT_NE(dayNight, nullptr);
    EXPECT_EQ(dayNight->isNight, night);
    EXPECT_EQ(qm::RenderSettings::skybox, night ? dayNight->skyboxNight : dayNight->skyboxDay);
    // Compares two truth values: the ambient light must equal the night colour in Night and must
    // differ from it in the other two modes.
    EXPECT_EQ(qm::RenderSettings::ambientLight == dayNight->ambientNight, night);
  }
}

TEST_F(CitySceneTest, DrivingIntoTheWaterLosesTheLevelSayingWhy) {
  Load();
  qm::GameObject* pond = qm::GameObject::FindWithTag("DeathZone");
  ASSERT_NE(pond, nullptr);
  // Takes away any speed left from the spawn, so the car enters the water from rest and does not
  // slide out of it.
  car->GetComponent<qm::Rigidbody>()->SetVelocity({});
  car->transform()->SetPosition(pond->transform()->position() + qm::Vector3{0, 0.3f, 0});
  ASSERT_TRUE(RunUntil([] { return Active("FailedPanel"); }, 1.0));
  EXPECT_FALSE(Active("Controller"));
  // Losing freezes the car: as a kinematic body it no longer answers to forces.
  EXPECT_TRUE(car->GetComponent<qm::Rigidbody>()->isKinematic);
  EXPECT_EQ(prefs.store.GetInt("TotalFailed"), 1);
  EXPECT_EQ(qm::GameObject::Find("FailedReason")->GetComponent<qm::Text>()->text, "YOU LEFT THE ROAD");
  EXPECT_EQ(qm::GameObject::Find("FailedTouches")->GetComponent<qm::Text>()->text, "0");
  // The car stays frozen where it was lost, and the failure must still have been counted just
  // once.
  Run(1.0);
  EXPECT_EQ(prefs.store.GetInt("TotalFailed"), 1);
}

TEST_F(CitySceneTest, ACarStandingInTheBayMeetsAllSixVolumesAndWins) {
  Load();
  qm::GameObject* marking = qm::GameObject::Find("BayMarking");
  ASSERT_NE(marking, nullptr);
  // The marking is only a child of the bay; the parent's position and rotation are what the car
  // has to match.
  qm::Transform* bay = marking->transform()->parent();
  auto* body = car->GetComponent<qm::Rigidbody>();
  body->SetVelocity({});
  // Taking over the bay's rotation as well as its position matters, because the front and back
  // volumes must be met along with the four others.
  car->transform()->SetPositionAndRotation(bay->position() + qm::Vector3{0, 0.05f, 0}, bay->rotation());
  ASSERT_TRUE(RunUntil([] { return Active("FinishPanel"); }, 2.0)) << "parked in the middle of the bay";
  auto* pm = qm::FindObjectOfType<ParkingManager>();
  ASSERT_NE(pm, nullptr);
  // All six flags must hold at the same moment; the win depends on the car filling the bay, not on
  // touching the volumes one after another.
  EXPECT_TRUE(pm->t0 && pm->t1 && pm->t2 && pm->t3 && pm->tFront && pm->tBack);
  EXPECT_EQ(marking->GetComponent<qm::MeshRenderer>()->material()->color(), qm::Color(0, 1, 0, 1));
  EXPECT_EQ(prefs.store.GetInt("Star0"), 3);
}

TEST_F(CitySceneTest, TheFlipButtonRightsACarOnItsRoof) {
  Load();
  qm::Transform* t = car->transform();
  // Raised by 1.5 so that the car, rolled by 180 degrees, starts clear of the ground.
  t->SetPositionAndRotation(t->position() + qm::Vector3{0, 1.5f, 0}, qm::Quaternion::Euler(0, 0, 180));
  car->GetComponent<qm::Rigidbody>()->SetAngularVelocity({});
  Frame();
  ASSERT_TRUE(Click("FlipButton"));
  // The product of the two up directions is -1 on the roof and 1 when level; 0.99 allows a tilt of
  // about 8 degrees.
  EXPECT_GT(qm::Vector3::Dot(t->up(), qm::Vector3::up()), 0.99f);
}

}  // namespace
}  // namespace Quillmoor::Testing
