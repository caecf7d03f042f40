// Towing with the real car and trailer prefabs on the real physics: backing onto the trailer
// couples it once; the trailer's lamps then show the car's braking; the camera zone.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content_world.h"
#include "camera/camera_manager.h"
#include "camera/smooth_follow.h"
#include "camera/trailer_camera.h"
#include "level/checkpoints.h"
#include "level/trailer_connection.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/scene/resources.h"
#include "platform/store/store.h"
#include "vehicle/trailer.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_effects.h"

namespace Quillmoor::testing {
namespace {

// These tests drive the car and trailer prefabs through fixed physics steps and read the result
// off bodies, joints, wheels, lamps and cameras. Scene() builds the ground, car, hitch and trailer
// and fills the three fields, while the mount test fills them itself because its car arrives
// later. Coupling removes the hitch component, so the tests hold it in a qm::Ref and take the
// reference turning false as the sign that coupling happened. A car moves only while a test feeds
// it input and steps the world, so Move() and Frames() alternate.
class TowingTest : public ContentWorld {
 protected:
  // Each step is 1/50 s of world time, so Frames(60) lets 1.2 s pass.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(1.0 / 50.0);
  }
  void Ground() {
    qm::GameObject* ground = qm::GameObject::Create("Ground");
    // Both triangles list their corners so that the edge cross product points to +y, which makes
    // the upper side the front of this 400 m square.
    ground->AddComponent<qm::MeshCollider>()->SetTriangles(
        {{-200, 0, -200}, {-200, 0, 200}, {200, 0, 200}, {200, 0, -200}}, {0, 1, 2, 0, 2, 3});
  }
  // Two named cameras under a manager that shows the second one.
  Kit::CameraManager* Cameras() {
    for (const char* name : {"ChaseCam", "TrailerCam"}) qm::GameObject::Create(name)->AddComponent<qm::Camera>();
    auto* m = qm::GameObject::Create("Cameras")->AddComponent<Kit::CameraManager>();
    // The names are set after AddComponent, and their order gives the indices: 0 is ChaseCam, 1 is
    // TrailerCam. Step at least one frame before reading Cams.
    m->camerasName = {"ChaseCam", "TrailerCam"};
    m->CameraID = 1;
    return m;
  }
  // The car facing +z at the origin with a hitch, the trailer `gap` metres behind it.
  void Scene(float gap) {
    Ground();
    qm::GameObject* carGo = qm::Instantiate(qm::Resources::Load("Prefabs/Cars/Hatchback"), {0, 0.05f, 0}, {});
    car = carGo->GetComponent<VehicleController2017>();
    hitch = qm::Instantiate(qm::Resources::Load("Prefabs/Trailer/Hitch"), carGo->transform())
                ->GetComponent<TrailerConnection>();
    // Tongue tip 2.25 m ahead of the trailer's origin, hitch 2.05 m behind the car's.
    trailer = qm::Instantiate(qm::Resources::Load("Prefabs/Trailer/Trailer"), {0, 0.05f, -(2.05f + 2.25f + gap)}, {})
                  ->GetComponent<Trailer>();
    // ASSERT macros return from the function they stand in, so Scene() has to stay void.
    ASSERT_NE(car, nullptr);
    ASSERT_NE(hitch, nullptr);
    ASSERT_NE(trailer, nullptr);
  }
  qm::Light* Lamp(qm::GameObject* under, const std::string& name) {
    // The car and the trailer both have lamps called BrakeLightL, so the search stays under one
    // root. It gives null when no lamp there has the name.
    for (qm::Light* l : under->GetComponentsInChildren<qm::Light>(true))
      if (l->gameObject()->name() == name) return l;
    return nullptr;
  }

  VehicleController2017* car = nullptr;
  qm::Ref<TrailerConnection> hitch;
  Trailer* trailer = nullptr;
};

TEST_F(TowingTest, ReversingOntoTheTrailerCouplesItAndItsLampsShowTheBrakes) {
  Kit::CameraManager* cams = Cameras();
  Scene(1.5f);
  // A chain on the car: coupling is the first step of the route.
  auto* chain = car->gameObject()->AddComponent<CheckpointManager>();
  chain->checkpoints = {qm::GameObject::Create("ToTrailer"), qm::GameObject::Create("ToBay")};
  Frames(60);  // settle on the springs
  ASSERT_FALSE(hitch->coupled());
  // Locked by hand, so that finding it true after the drive shows that coupling released the
  // camera.
  cams->canChangeCamera = false;
  EXPECT_EQ(hitch->cJoint.get(), trailer->gameObject()) << "the scene's trailer, found at start";

  // Up to 400 steps, or 8 s, of reversing. The loop ends as soon as the hitch reference turns
  // false, so the input stops at the coupling.
  for (int i = 0; i < 400 && hitch; ++i) {
    car->Move(-0.4f, 0, false);
    Frames(1);
  }
  // Taken before the car pulls away again. The gap was 1.5 m, so a limit of 1 m leaves half a
  // metre for the reach of the trigger.
  const float coupledAt = car->transform()->position().z;
  ASSERT_FALSE(hitch) << "coupled: the hitch removed itself";
  EXPECT_LT(coupledAt, -1.0f) << "the car backed up to the trailer";
  EXPECT_TRUE(trailer->isActive);
  EXPECT_EQ(trailer->transform()->parent(), car->transform());
  qm::Rigidbody* carBody = car->GetComponent<qm::Rigidbody>();
  EXPECT_EQ(trailer->GetComponent<qm::ConfigurableJoint>()->connectedBody.get(), carBody);
  EXPECT_EQ(chain->currentCheckpoint, 1);
  EXPECT_TRUE(cams->canChangeCamera);
  // Cameras() starts on index 1, so camera 0 being on is a real switch made by the coupling.
  EXPECT_TRUE(cams->Cams[0]->enabled());
  EXPECT_FALSE(cams->Cams[1]->enabled());

  // Pull away: the trailer follows on its joint, upright and not left behind.
  for (int i = 0; i < 150; ++i) {
    car->Move(0.6f, 0, false);
    Frames(1);
  }
  const qm::Vector3 carPos = carBody->position();
  const qm::Vector3 trailerPos = trailer->GetComponent<qm::Rigidbody>()->position();
  EXPECT_GT(carPos.z, 3.0f) << "the car drove off";
  // The two origins should be 4.3 m apart, and 3.7 to 4.9 m is accepted because the joint and the
  // springs give a little.
  EXPECT_NEAR(carPos.z - trailerPos.z, 2.05f + 2.25f, 0.6f) << "towed at the hitch";
  // A dot product of 0.95 allows a tilt of about 18 degrees.
  EXPECT_GT(qm::Vector3::Dot(trailer->transform()->up(), qm::Vector3::up()), 0.95f);

  car->Move(0, 0, true);  // the hand brake lights the brake lamps
  Frames(2);
  EXPECT_FLOAT_EQ(Lamp(trailer->gameObject(), "BrakeLightL")->intensity, 1.0f);
  EXPECT_FLOAT_EQ(Lamp(trailer->gameObject(), "BrakeLightR")->intensity, 1.0f);
  EXPECT_FLOAT_EQ(Lamp(car->gameObject(), "BrakeLightL")->intensity, 0.0f) << "the car's own stay dark";
  auto* indicators = car->GetComponent<FlashLight>();
  // Compares pointers: the car's indicator slot must hold the trailer's own lamp, not one that
  // merely looks the same.
  EXPECT_EQ(indicators->flashLights[0].get(), Lamp(trailer->gameObject(), "IndicatorL"));
}

// As in the trailer level: the car comes without a hitch and the chain belongs to the level.
TEST_F(TowingTest, HitchMountEquipsTheSpawnedCarAndCouplingAdvancesTheLevelsChain) {
  Ground();
  // The chain sits on its own object here, so the coupling has to reach it without finding it on
  // the car.
  auto* chain = qm::GameObject::Create("CheckpointChain")->AddComponent<CheckpointManager>();
  chain->checkpoints = {qm::GameObject::Create("CouplingMarker"), qm::GameObject::Create("Gate")};
  auto* mount = qm::GameObject::Create("HitchMount")->AddComponent<HitchMount>();
  mount->_hitch = qm::Resources::Load("Prefabs/Trailer/Hitch");
  qm::GameObject* camGo = qm::GameObject::Create("Main Camera");
  camGo->AddComponent<qm::Camera>();
  auto* chase = camGo->AddComponent<SmoothFollow>();
  const float untowed = chase->distance();
  // These frames run without a car, so the mount has to keep looking instead of giving up after
  // its start.
  Frames(2);
  EXPECT_EQ(mount->mounted(), nullptr) << "no car yet";

  // The longest car: its hitch must sit behind its own rear, not the default spot.
  qm::GameObject* carGo = qm::Instantiate(qm::Resources::Load("Prefabs/Cars/Pickup"), {0, 0.05f, 0}, {});
  car = carGo->GetComponent<VehicleController2017>();
  Frames(1);
  qm::GameObject* hitchGo = mount->mounted();
  ASSERT_NE(hitchGo, nullptr);
  EXPECT_EQ(hitchGo->transform()->parent(), carGo->transform());
  EXPECT_NEAR(hitchGo->transform()->localPosition().z, -2.55f - 0.3f, 1e-4f);
  hitch = hitchGo->GetComponent<TrailerConnection>();
  // This hitch is 2.85 m behind the car's origin, so the trailer goes to z = -6.6, again leaving a
  // 1.5 m gap.
  trailer = qm::Instantiate(qm::Resources::Load("Prefabs/Trailer/Trailer"), {0, 0.05f, -(2.85f + 2.25f + 1.5f)}, {})
                ->GetComponent<Trailer>();
  Frames(60);
  ASSERT_TRUE(hitch);
  for (int i = 0; i < 400 && hitch; ++i) {
    car->Move(-0.4f, 0, false);
    Frames(1);
  }
  ASSERT_FALSE(hitch) << "never coupled";
  EXPECT_FLOAT_EQ(chase->distance(), untowed) << "until coupled, the usual view";
  EXPECT_TRUE(trailer->isActive);
  EXPECT_EQ(chain->currentCheckpoint, 1) << "the level's chain moved on";
  Frames(5);
  // The extra frames give the mount time to fit a second hitch if it ever forgot that it had
  // already done its work.
  EXPECT_EQ(qm::FindObjectOfType<TrailerConnection>(), nullptr) << "mounted once; the hitch went with the coupling";
  EXPECT_FLOAT_EQ(chase->distance(), mount->_towDistance) << "the chase camera makes room for the trailer";
}

TEST_F(TowingTest, OnlyTheCouplingTriggerCouples) {
  // At 20 m the trailer cannot touch the hitch, so the call below is the only contact the hitch
  // sees.
  Scene(20.0f);
  Frames(2);
  qm::GameObject* other = qm::GameObject::Create("Cone");
  hitch->OnTriggerEnter(other->AddComponent<qm::BoxCollider>());
  Frames(1);
  ASSERT_TRUE(hitch);
  EXPECT_FALSE(hitch->coupled());
  EXPECT_FALSE(trailer->isActive);
}

TEST_F(TowingTest, UncoupledTrailerWheelsGetNoTorqueAndAirborneOnesNone) {
  Scene(20.0f);
  Frames(60);
  for (const auto& w : trailer->Wheel_Colliders) EXPECT_FLOAT_EQ(w->motorTorque, 0.0f);
  // Switches the trailer on without a hitch, so the torque can be checked apart from the coupling.
  trailer->SetActive(true);
  EXPECT_TRUE(trailer->GetComponent<qm::ConfigurableJoint>()->enableCollision);
  Frames(1);
  for (const auto& w : trailer->Wheel_Colliders) EXPECT_FLOAT_EQ(w->motorTorque, Trailer::kRollingTorque);
  // Lifted clear of the ground: no push.
  auto* body = trailer->GetComponent<qm::Rigidbody>();
  // The joint is switched off and the body made kinematic so that neither a constraint nor gravity
  // undoes the lift during the next three frames.
  trailer->GetComponent<qm::ConfigurableJoint>()->SetEnabled(false);
  body->SetKinematic(true);
  body->MovePosition(body->position() + qm::Vector3{0, 3, 0});
  Frames(3);
  for (const auto& w : trailer->Wheel_Colliders) {
    EXPECT_FALSE(w->isGrounded());
    EXPECT_FLOAT_EQ(w->motorTorque, 0.0f);
  }
}

TEST_F(TowingTest, CameraZoneShowsItsCameraAndLeavingAlwaysReturnsToTheFirst) {
  Kit::CameraManager* cams = Cameras();
  qm::GameObject* carGo = qm::GameObject::Create("Car");
  carGo->SetTag("Player");
  auto* carCollider = carGo->AddComponent<qm::BoxCollider>();
  auto* zone = qm::GameObject::Create("TrailerZone")->AddComponent<Kit::TrailerCamera>();
  zone->cameraIndex = 1;
  // Held as a qm::Ref so that the test can see the arrow destroyed when the car enters the zone.
  qm::Ref<qm::GameObject> arrow = qm::GameObject::Create("HelpArrow");
  zone->helpArrow = arrow.get();
  zone->checkPoints = qm::GameObject::Create("TrailerCheckpoints");
  Frames(2);
  EXPECT_EQ(zone->manager.get(), cams);
  EXPECT_FALSE(zone->checkPoints->activeSelf());

  // Cameras() begins on index 1, the zone's own camera, so the view is moved to 0 first to make
  // the switch on entry visible.
  cams->ActivateCam(0);
  zone->OnTriggerEnter(carCollider);
  Frames(1);
  EXPECT_TRUE(cams->Cams[1]->enabled());
  EXPECT_FALSE(cams->canChangeCamera);
  EXPECT_TRUE(zone->checkPoints->activeSelf());
  EXPECT_FALSE(arrow);
  cams->NextCam();  // locked
  EXPECT_TRUE(cams->Cams[1]->enabled());

  // No frame is stepped before the checks, so leaving has to restore the first camera and the lock
  // within this call.
  zone->OnTriggerExit(carCollider);
  EXPECT_TRUE(cams->Cams[0]->enabled());
  EXPECT_FALSE(cams->Cams[1]->enabled());
  EXPECT_TRUE(cams->canChangeCamera);
}

}  // namespace
}  // namespace Quillmoor::testing
