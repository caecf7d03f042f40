// The controller's own rules (torques, steering bound, brakes and lamps, drag switch, gearbox,
// frozen controls), the effects and the driving input, on a small car built in code.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/scripted_input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/store/store.h"
#include "camera/camera_manager.h"
#include "platform/render/camera.h"
#include "vehicle/driving_input.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_effects.h"

namespace Quillmoor {
namespace {

using qm::GameObject;

// The camera module's cycler with two cameras; the input finds it by its registered name and
// calls its "NextCam" operation on the camera key.
Kit::CameraManager* MakeCameraCycler(GameObject* host) {
  // The names given here must match camerasName below, since that list refers to the cameras by
  // name.
  for (const char* name : {"CamA", "CamB"}) GameObject::Create(name)->AddComponent<qm::Camera>();
  auto* m = host->AddComponent<Kit::CameraManager>();
  m->camerasName = {"CamA", "CamB"};
  return m;
}
using qm::Vector3;

// A car with four wheels in the air (no gravity, no ground), two brake and two reverse lamps
// and a lamp material. Nothing is stepped unless a test steps the world.
struct TestCar {
  // The raw pointers do not own anything: the objects belong to the current world, so a TestCar
  // may only be built while a world exists. Destroying a TestCar leaves its objects in that world.
  GameObject* root = nullptr;
  qm::Rigidbody* body = nullptr;
  VehicleController2017* car = nullptr;
  std::vector<qm::WheelCollider*> wheels;
  std::vector<qm::Light*> brake, reverse;
  std::shared_ptr<qm::Material> lamp = std::make_shared<qm::Material>("glow");

  TestCar() {
    root = GameObject::Create("Car");
    body = root->AddComponent<qm::Rigidbody>();
    body->mass = 1000;
    // With gravity and both drags at zero, a velocity that a test sets stays constant from step to
    // step.
    body->useGravity = false;
    body->drag = 0;
    body->angularDrag = 0;
    auto* box = root->AddComponent<qm::BoxCollider>();
    box->SetSize({1.6f, 0.6f, 3.6f});
    box->SetCenter({0, 0.6f, 0});
    car = root->AddComponent<VehicleController2017>();
    // The order is front left, front right, rear left, rear right. The tests rely on it: indices 0
    // and 1 are the steered pair, 2 and 3 the driven pair.
    const Vector3 at[4] = {{-0.7f, 0.5f, 1.2f}, {0.7f, 0.5f, 1.2f}, {-0.7f, 0.5f, -1.2f}, {0.7f, 0.5f, -1.2f}};
    for (const Vector3& p : at) {
      GameObject* w = GameObject::Create("Wheel", root->transform());
      w->transform()->SetLocalPosition(p);
      wheels.push_back(w->AddComponent<qm::WheelCollider>());
      car->Wheel_Colliders.push_back(wheels.back());
      // Models go in the same order as the colliders, because model i is placed on wheel i.
      car->Wheel_Transforms.push_back(GameObject::Create("Model", root->transform())->transform());
    }
    for (int i = 0; i < 2; ++i) {
      brake.push_back(GameObject::Create("Brake", root->transform())->AddComponent<qm::Light>());
      reverse.push_back(GameObject::Create("Reverse", root->transform())->AddComponent<qm::Light>());
      brake.back()->intensity = 0.5f;  // neither 0 nor 1: every rule must set it
      reverse.back()->intensity = 0.5f;
      car->brakeLights.push_back(brake.back());
      car->reverseLights.push_back(reverse.back());
    }
    car->lightMaterial = qm::Asset<qm::Material>(lamp, "test/lamp");
    // Without control the engine step leaves torques, steering, brakes and lamps as they are, so
    // nearly every rule tested here needs this on.
    car->canControll = true;
    car->enginePower = 1000;
    car->brakePower = 1000;
    car->numberOfGears = 5;
    car->nextGearSpeed = 100;
    // One factor per gear, so the list length has to match numberOfGears. In gear 0 full throttle
    // gives 1 * 1000 * 0.8 = 800.
    car->gearsPower = {0.8f, 0.6f, 0.5f, 0.4f, 0.3f};
    // Set by hand because many tests call VehicleEngine directly, before any frame has run.
    car->rigid = body;
  }
  // The index is not checked; callers must pass 0 to 3.
  float Motor(int i) const { return wheels[static_cast<std::size_t>(i)]->motorTorque; }
  float Brake(int i) const { return wheels[static_cast<std::size_t>(i)]->brakeTorque; }
  float Steer(int i) const { return wheels[static_cast<std::size_t>(i)]->steerAngle; }
};

// Fixture with a world that has input, physics and audio, and with preferences kept in memory.
// Tests either call component methods directly on fields they have set, or step frames so that the
// components update themselves. A frame overwrites speed and direction from the body, so tests
// that set those fields by hand do not step.
class VehicleRules : public ::testing::Test {
 protected:
  VehicleRules() {
    world.AddSubsystem(std::make_unique<qm::InputSubsystem>());
    world.AddSubsystem(std::make_unique<qm::PhysicsSubsystem>());
    world.AddSubsystem(std::make_unique<qm::AudioSubsystem>());
    // Prefs is reached through static calls, so it keeps pointing at this store until the
    // destructor takes it away.
    qm::Prefs::Install(&store);
    qm::Assets::SetContentRoot(QM_CONTENT_DIR);  // the game's sounds are content files
    qm::RegisterAudioClipLoader();
  }
  ~VehicleRules() override {
    // This body runs before the members are destroyed, and the store goes before the world because
    // it is declared after it. Detaching here keeps Prefs from pointing at a dead store while the
    // world is torn down.
    qm::Prefs::Install(nullptr);
    // Axis overrides are set through static calls and would otherwise carry over into the next
    // test.
    qm::Input::Reset();
  }
  // Each frame is 0.02 s of game time, so 5 frames are 0.1 s; the waits in the timing tests are
  // counted this way.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(0.02);
  }

  qm::World world;
  qm::MemoryStore store;
};

// ---- engine step: torques, brakes and lamps ---------------------------------------------------

TEST_F(VehicleRules, PedalCasesSetTorquesBrakesAndLamps) {
  struct Case {
    const char* name;
    float throttle;
    bool reversing;
    bool hand;
    // The torque is throttle * 1000 * 0.8, then clamped: 0.05 gives 40 and -0.07 gives -56, so the
    // dead zone still passes torque on. A throttle of -1 would give -800 and is held at -500,
    // while -0.5 gives -400 and passes unchanged.
    float motor;               // rear pair
    // Pedal braking scales with pedal travel, the rear getting half of the front: -0.5 gives 500
    // and 250. In the dead zone all four wheels get 200, a fifth of brakePower.
    float frontBrake, rearBrake;
    // The material glows at 0.1 exactly in the cases where the brake lamps are on; reverse lamps
    // alone leave it at 0.
    float brakeLamp, reverseLamp, material;
  };
  // enginePower 1000, brakePower 1000, first gear 0.8; the front brakes start at 123.
  const std::vector<Case> cases = {
      {"dead zone brakes all four with a fifth, lamps off", 0.05f, false, false, 40, 200, 200, 0, 0, 0},
      {"dead zone edge -0.07 is still no pedal", -0.07f, false, false, -56, 200, 200, 0, 0, 0},
      {"full throttle forward: no brakes", 1, false, false, 800, 0, 0, 0, 0, 0},
      {"back while rolling forward brakes front full, rear half", -1, false, false, -500, 1000, 500, 1, 0, 0.1f},
      {"half back while rolling forward", -0.5f, false, false, -400, 500, 250, 1, 0, 0.1f},
      {"back while rolling backwards: brakes off, reverse lamps", -1, true, false, -500, 0, 0, 0, 1, 0},
      {"forward while rolling backwards brakes", 1, true, false, 800, 1000, 500, 1, 0, 0.1f},
      {"hand brake: rear only, the front keeps its torque", 0, false, true, 0, 123, 1000, 1, 0, 0.1f},
      {"hand brake while reversing on the pedal shows reverse lamps", -1, true, true, -500, 123, 1000, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new car for each case, so no lamp or torque value is left over from the case before.
    TestCar t;
    // No pedal rule in the table yields 123, so finding it afterwards shows that the hand brake
    // did not write the front pair, as opposed to writing 0.
    t.wheels[0]->brakeTorque = t.wheels[1]->brakeTorque = 123;
    t.car->throttleInput = c.throttle;
    t.car->reversing = c.reversing;
    t.car->handBrake = c.hand;
    // Called directly rather than by stepping, since a frame would work out reversing again from
    // the body's velocity.
    t.car->VehicleEngine();
    EXPECT_FLOAT_EQ(t.Motor(2), c.motor);
    EXPECT_FLOAT_EQ(t.Motor(3), c.motor);
    EXPECT_FLOAT_EQ(t.Motor(0), 0) << "front wheels are never driven";
    EXPECT_FLOAT_EQ(t.Brake(0), c.frontBrake);
    EXPECT_FLOAT_EQ(t.Brake(1), c.frontBrake);
    EXPECT_FLOAT_EQ(t.Brake(2), c.rearBrake);
    EXPECT_FLOAT_EQ(t.Brake(3), c.rearBrake);
    for (qm::Light* l : t.brake) EXPECT_FLOAT_EQ(l->intensity, c.brakeLamp);
    for (qm::Light* l : t.reverse) EXPECT_FLOAT_EQ(l->intensity, c.reverseLamp);
    EXPECT_FLOAT_EQ(t.lamp->GetFloat("_Intensity"), c.material);
  }
}

TEST_F(VehicleRules, MotorTorqueIsClampedToHalfBackwardsAndFullForwards) {
  TestCar t;
  // 1 * 1000 * 1.5 is 1500, beyond enginePower, so the upper clamp has to act. In reverse the same
  // factor gives -1500, which is cut to half of enginePower.
  t.car->gearsPower[0] = 1.5f;
  t.car->throttleInput = 1;
  t.car->VehicleEngine();
  EXPECT_FLOAT_EQ(t.Motor(2), 1000);
  t.car->throttleInput = -1;
  t.car->VehicleEngine();
  EXPECT_FLOAT_EQ(t.Motor(2), -500);
  t.car->throttleInput = -0.2f;  // -300 before the clamp: within it
  t.car->VehicleEngine();
  EXPECT_FLOAT_EQ(t.Motor(2), -300);
}

TEST_F(VehicleRules, SteeringIsBoundAboveTenMph) {
  struct Case {
    float speed, input, angle;
  };
  // Up to 10 mph the full 43 degrees are available; above that the limit is 43 * 10 / speed, so
  // 21.5 at 20 mph and 10.75 at 40. It is a clamp and not a scale: input 0.1 at 40 mph asks for
  // 4.3 degrees, which is inside the limit and stays 4.3.
  const std::vector<Case> cases = {{0, 1, 43},     {5, 1, 43},       {10, 1, 43},    {20, 1, 21.5f},
                                   {40, 1, 10.75f}, {40, -1, -10.75f}, {40, 0.1f, 4.3f}, {0, -0.5f, -21.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.speed) + " mph, input " + std::to_string(c.input));
    TestCar t;
    t.car->currentSpeed = c.speed;
    t.car->steerInput = c.input;
    t.car->VehicleEngine();
    EXPECT_FLOAT_EQ(t.Steer(0), c.angle);
    EXPECT_FLOAT_EQ(t.Steer(1), c.angle);
    EXPECT_FLOAT_EQ(t.Steer(2), 0) << "the rear pair does not steer";
  }
}

TEST_F(VehicleRules, DragRisesAtMaxSpeedWithoutCuttingTorque) {
  TestCar t;
  t.car->throttleInput = 1;
  // 73.9 and 74 lie on either side of the switch, and 74 itself already counts as top speed.
  t.car->currentSpeed = 73.9f;
  t.car->VehicleEngine();
  // TestCar starts the body at drag 0, so 0.1 shows that the engine step writes the drag below top
  // speed too.
  EXPECT_FLOAT_EQ(t.body->drag, 0.1f);
  t.car->currentSpeed = 74;
  t.car->VehicleEngine();
  EXPECT_FLOAT_EQ(t.body->drag, 0.3f);
  // Still 1 * 1000 * 0.8: top speed is held back by drag and not by cutting the engine.
  EXPECT_FLOAT_EQ(t.Motor(2), 800);
}

TEST_F(VehicleRules, NoControlFreezesTorquesButRevsGoOn) {
  TestCar t;
  t.car->throttleInput = 1;
  t.car->steerInput = 1;
  // The first pass, with control on, writes the values that the second pass must leave alone.
  t.car->VehicleEngine();
  // Every input is then turned the other way, so any write made without control would show in the
  // checks below.
  t.car->canControll = false;
  t.car->throttleInput = -1;
  t.car->steerInput = -1;
  t.car->handBrake = true;
  // The gear is changed as well, so that Revs has to move to a new value although the torques stay
  // frozen.
  t.car->currentGear = 2;
  t.car->VehicleEngine();
  EXPECT_FLOAT_EQ(t.Motor(2), 800);
  EXPECT_FLOAT_EQ(t.Steer(0), 43);
  EXPECT_FLOAT_EQ(t.Brake(2), 0);
  EXPECT_FLOAT_EQ(t.brake[0]->intensity, 0);
  // Gear 2 of 5 at rest: the rev range starts at CurveFactor(0.4) = 0.64.
  EXPECT_FLOAT_EQ(t.car->Revs, 0.64f);
}

TEST_F(VehicleRules, NoEnginePowerStillBrakes) {
  TestCar t;
  // Zero power makes both the torque and its clamp zero. Braking is worked out from brakePower, so
  // it has to go on working.
  t.car->enginePower = 0;
  t.car->throttleInput = 1;
  t.car->VehicleEngine();
  EXPECT_FLOAT_EQ(t.Motor(2), 0);
  t.car->throttleInput = -1;
  t.car->VehicleEngine();
  EXPECT_FLOAT_EQ(t.Motor(2), 0);
  EXPECT_FLOAT_EQ(t.Brake(0), 1000);
  EXPECT_FLOAT_EQ(t.brake[0]->intensity, 1);
}

TEST_F(VehicleRules, HelpersFollowTheirFormulas) {
  // The value fits 1 - (1 - f)^2: for 0.4 that is 1 - 0.36 = 0.64.
  EXPECT_FLOAT_EQ(VehicleController2017::CurveFactor(0.4f), 0.64f);
  EXPECT_FLOAT_EQ(VehicleController2017::CurveFactor(1), 1);
  // 2 + (4 - 2) * 1.5 = 5; a clamped version would stop at 4.
  EXPECT_FLOAT_EQ(VehicleController2017::ULerp(2, 4, 1.5f), 5) << "not clamped";
  TestCar t;
  // The arguments are throttle, steering and hand brake, in that order. Two different numbers are
  // used so that a swap would be noticed.
  t.car->Move(0.5f, -0.25f, true);
  EXPECT_EQ(t.car->throttleInput, 0.5f);
  EXPECT_EQ(t.car->steerInput, -0.25f);
  EXPECT_TRUE(t.car->handBrake);
}

// ---- per frame: speed, direction, wheel models, gearbox ----------------------------------------

TEST_F(VehicleRules, FrameReadsSpeedAndDirectionAndPlacesWheelModels) {
  TestCar t;
  t.car->canControll = false;  // keep the drag off: the body coasts at constant speed
  t.car->steeringWheel = GameObject::Create("Wheel", t.root->transform())->transform();
  // This angle survives the frame because the engine step does not write steering while control is
  // off.
  t.wheels[0]->steerAngle = 20;
  Frames(1);
  // The wheel leans 34 degrees about x and turns against the steering angle about z, all relative
  // to the car. Comparing by angle avoids failing when the two quaternions differ only in sign,
  // which is the same rotation.
  EXPECT_LT(qm::Quaternion::Angle(t.car->steeringWheel->rotation(),
                                  t.root->transform()->rotation() * qm::Quaternion::Euler(34, 0, -20)),
            0.01f)
      << "the cabin wheel turns with wheel 0";
  EXPECT_TRUE(t.body->interpolate) << "turned on at start";
  t.body->SetVelocity({0, 0, -10});
  Frames(2);
  // Speed is a magnitude, so driving backwards at 10 m/s still reads as about 22.4 mph; the
  // direction is carried by reversing.
  EXPECT_NEAR(t.car->currentSpeed, 10 * kMphPerMetrePerSecond, 1e-3);
  EXPECT_TRUE(t.car->reversing);
  // The car has not been turned, so its local z is the world z.
  EXPECT_NEAR(t.car->localVel.z, -10, 1e-3);
  Vector3 pos;
  qm::Quaternion rot;
  t.wheels[3]->GetWorldPose(pos, rot);
  // At 10 m/s a step of 0.02 s covers 0.2 m, so the limit of 0.25 m allows a lag of one step and
  // not of two.
  EXPECT_LT(Vector3::Distance(t.car->Wheel_Transforms[3]->position(), pos), 0.25f)
      << "the model follows the wheel (one physics step behind at most)";
}

TEST_F(VehicleRules, GearsWalkUpOnePerShiftDelayAndDownOnePerPass) {
  TestCar t;
  // With control on, the engine step would put drag on the body and the speeds set below would not
  // hold.
  t.car->canControll = false;
  auto* engine = t.root->AddComponent<qm::AudioSource>();
  auto* audio = t.root->AddComponent<VehicleAudio2017>();
  Frames(1);
  t.body->SetVelocity({0, 0, 45});  // about 100.7 mph: above every gear band
  Frames(5);
  EXPECT_EQ(t.car->currentGear, 0) << "an up-shift takes GearShiftDelay";
  EXPECT_FLOAT_EQ(audio->audioSource->volume, 0.3f) << "engine ducked while shifting up";
  EXPECT_EQ(audio->audioSource.get(), engine);
  // 20 frames or 0.4 s in all since the speed was set: long enough for one up-shift, too short for
  // a second.
  Frames(15);
  EXPECT_EQ(t.car->currentGear, 1);
  Frames(100);
  EXPECT_EQ(t.car->currentGear, 4) << "the top gear is numberOfGears - 1";
  EXPECT_FLOAT_EQ(engine->volume, 1);

  t.body->SetVelocity({0, 0, 10});  // 22.4 mph: gear 1's band
  int last = t.car->currentGear;
  // Checked after every frame, because looking only at the end would not show a jump of several
  // gears. Going down has no delay, so 20 frames are plenty for the way from 4 to 1.
  for (int i = 0; i < 20; ++i) {
    Frames(1);
    EXPECT_GE(t.car->currentGear, last - 1) << "one gear at a time";
    last = t.car->currentGear;
  }
  EXPECT_EQ(t.car->currentGear, 1);

  // Even a slow roll backwards counts, whatever gear the speed alone would call for.
  t.body->SetVelocity({0, 0, -1});
  Frames(3);
  EXPECT_EQ(t.car->currentGear, 0) << "reversing drops to the first gear";
}

// ---- effects ------------------------------------------------------------------------------------

TEST_F(VehicleRules, EnginePitchFollowsRevs) {
  TestCar t;
  auto* engine = t.root->AddComponent<qm::AudioSource>();
  auto* audio = t.root->AddComponent<VehicleAudio2017>();
  audio->EngineSound = qm::Assets::Load<qm::AudioClip>("generated/engine");
  // A factor other than 1, so that the pitch check fails if the multiplier is left out.
  audio->pitchMultiplier = 2;
  Frames(1);
  EXPECT_TRUE(engine->isPlaying());
  EXPECT_TRUE(engine->loop);
  ASSERT_TRUE(audio->gearSource);
  // The gear sound has a source of its own, so playing it does not interrupt the looping engine
  // sound.
  EXPECT_NE(audio->gearSource.get(), engine);
  EXPECT_FALSE(audio->gearSource->loop);
  EXPECT_EQ(audio->gearSource->spatialBlend, 0);

  t.car->SetEnabled(false);  // hold Revs where the test puts it
  // The two ends of the range: Revs 0 gives PitchMin and Revs 1 gives PitchMax, each times 2.
  for (float revs : {0.0f, 1.0f}) {
    t.car->Revs = revs;
    Frames(1);
    EXPECT_FLOAT_EQ(engine->pitch, (revs == 0 ? audio->PitchMin : audio->PitchMax) * 2);
  }
}

TEST_F(VehicleRules, GarageSceneSilencesTheEngine) {
  // garageSceneName is set to Showroom in all three rounds, so the first two names have to be
  // recognised without it.
  for (const char* sceneName : {"Garage", "Garage2", "Showroom"}) {
    SCOPED_TRACE(sceneName);
    // The scene is made active before the car is built, so the audio component starts up with it
    // already in place.
    world.SetActiveScene(world.CreateScene(sceneName));
    TestCar t;
    auto* engine = t.root->AddComponent<qm::AudioSource>();
    auto* audio = t.root->AddComponent<VehicleAudio2017>();
    audio->EngineSound = qm::Assets::Load<qm::AudioClip>("generated/engine");
    audio->garageSceneName = "Showroom";
    // A marker value: it is still there at the end only if the component stops before it sets the
    // pitch.
    engine->pitch = 0.9f;
    Frames(2);
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_FALSE(audio->enabled());
    EXPECT_FLOAT_EQ(engine->pitch, 0.9f);
  }
}

TEST_F(VehicleRules, CrashSoundNeedsSpeedAndDoesNotRestart) {
  TestCar t;
  t.root->AddComponent<qm::AudioSource>();
  auto* audio = t.root->AddComponent<VehicleAudio2017>();
  // A source on a child object, apart from the engine's source on the car itself.
  auto* crash = GameObject::Create("Crash", t.root->transform())->AddComponent<qm::AudioSource>();
  crash->clip = qm::Assets::Load<qm::AudioClip>("generated/crash");
  // Otherwise the sound could already be playing before the first hit, and the check for silence
  // would fail.
  crash->playOnAwake = false;
  audio->crashSound = crash;
  Frames(1);
  qm::Collision hit;
  hit.relativeVelocity = {0, 0, 9};
  audio->OnCollisionEnter(hit);
  EXPECT_FALSE(crash->isPlaying()) << "9 m/s is below crashVelocity";
  // The size is sqrt(36 + 81), about 10.8. The z part alone is 9 as before, so the hit counts only
  // if the whole vector is measured.
  hit.relativeVelocity = {0, 6, -9};  // 10.8 m/s
  audio->OnCollisionEnter(hit);
  EXPECT_TRUE(crash->isPlaying());
  // Let the clip move on, so that a restart would be visible as a time back at 0.
  Frames(3);
  const float played = crash->time();
  ASSERT_GT(played, 0);
  audio->OnCollisionEnter(hit);
  EXPECT_FLOAT_EQ(crash->time(), played) << "a second crash while playing does not restart it";
}

TEST_F(VehicleRules, SkidStartsAboveOnSlipEndsAtOffSlip) {
  // No wheel collider is needed here: slip and ground collider are handed straight to ApplySlip,
  // and no frame is stepped.
  GameObject* wheel = GameObject::Create("Wheel");
  auto* skids = wheel->AddComponent<SkidMarks>();
  auto* sound = wheel->AddComponent<qm::AudioSource>();
  sound->clip = qm::Assets::Load<qm::AudioClip>("generated/skid");
  sound->loop = true;
  sound->playOnAwake = false;
  skids->skidSound = sound;
  GameObject* trail = GameObject::Create("Trail");
  trail->SetActive(false);  // a stand-in template, never live itself
  skids->skidMarkTemplate = trail;
  GameObject* fx = GameObject::Create("Dust");
  fx->SetActive(false);
  skids->roadFX = fx;
  GameObject* road = GameObject::Create("Road");
  road->SetTag("Road");
  auto* roadCollider = road->AddComponent<qm::BoxCollider>();
  auto* plainCollider = GameObject::Create("Kerb")->AddComponent<qm::BoxCollider>();

  // Counts by name over the whole world, so trails that no longer hang on the wheel are included.
  auto skidCount = [] {
    int n = 0;
    for (GameObject* go : qm::World::Current().AllObjects())
      if (go->name() == "skid") ++n;
    return n;
  };
  skids->ApplySlip(0.05f, plainCollider);
  EXPECT_FALSE(skids->skiding) << "0.05 is between the thresholds";
  // The size of the slip matters and not its sign, so -0.08 starts a skid.
  skids->ApplySlip(-0.08f, plainCollider);
  EXPECT_TRUE(skids->skiding);
  EXPECT_TRUE(sound->isPlaying());
  ASSERT_TRUE(skids->skid);
  EXPECT_EQ(skids->skid->transform()->parent(), wheel->transform());
  EXPECT_FALSE(skids->road) << "no road effect on untagged ground";
  EXPECT_EQ(skidCount(), 1);

  // The trail starts as a child of the wheel, so it moves along to the new position; the next pass
  // then sets it free there.
  wheel->transform()->SetPosition({3, 0, 4});
  skids->ApplySlip(0.2f, plainCollider);
  EXPECT_EQ(skids->skid->transform()->parent(), nullptr) << "the trail lies in the world";
  EXPECT_EQ(skids->skid->transform()->position(), Vector3(3, 0, 4));
  // The same 0.05 that could not start a skid does not end one either.
  skids->ApplySlip(0.05f, plainCollider);
  EXPECT_TRUE(skids->skiding) << "hysteresis";
  skids->ApplySlip(0.01f, plainCollider);
  EXPECT_FALSE(skids->skiding);
  EXPECT_FALSE(sound->isPlaying());

  // The earlier trail stays in the world when a new skid begins, which makes two. Ground tagged
  // Road also gets a copy of the dust effect.
  skids->ApplySlip(0.5f, roadCollider);
  EXPECT_EQ(skidCount(), 2) << "each skid leaves its own trail";
  ASSERT_TRUE(skids->road);
  EXPECT_EQ(skids->road->transform()->parent(), wheel->transform());
}

TEST_F(VehicleRules, SkidReadsNoSlipForAWheelInTheAir) {
  TestCar t;
  auto* skids = t.wheels[0]->gameObject()->AddComponent<SkidMarks>();
  skids->CorrespondingCollider = t.wheels[0];
  // Forced on, so that it turns false only if the frame really takes the slip as zero.
  skids->skiding = true;
  skids->debug = true;
  qm::LogCapture log;
  Frames(2);
  EXPECT_FALSE(skids->skiding);
  EXPECT_TRUE(log.Contains(qm::LogLevel::Info, "0"));
}

TEST_F(VehicleRules, IndicatorBlinksOnTheSideOfTheTarget) {
  GameObject* car = GameObject::Create("Car");
  auto* flash = car->AddComponent<FlashLight>();
  qm::Light* left = GameObject::Create("L", car->transform())->AddComponent<qm::Light>();
  qm::Light* right = GameObject::Create("R", car->transform())->AddComponent<qm::Light>();
  left->transform()->SetLocalPosition({-1, 0, 0});
  right->transform()->SetLocalPosition({1, 0, 0});
  flash->flashLights = {left, right};
  // Half a blink is 0.1 s, which is 5 frames. The waits of 6 and then 5 frames below each land in
  // the next half.
  flash->flashTime = 0.1f;
  flash->isActive = true;
  GameObject* target = GameObject::Create("Target");
  target->transform()->SetPosition({10, 0, 5});
  flash->SetTarget(target->transform());
  Frames(1);  // lamps are found at the end of the first frame
  EXPECT_EQ(flash->tRight.get(), right->transform());
  // Lit by hand to show that starting to blink first turns both lamps off, including the one on
  // the other side.
  left->intensity = 1;
  Frames(1);
  EXPECT_TRUE(flash->fRight);
  EXPECT_FLOAT_EQ(left->intensity, 0);
  EXPECT_FLOAT_EQ(right->intensity, 0);
  Frames(6);  // past one half period
  EXPECT_FLOAT_EQ(right->intensity, 1);
  Frames(5);
  EXPECT_FLOAT_EQ(right->intensity, 0);

  // Moving the target across must stop the right-hand routine, or both sides would blink together.
  target->transform()->SetPosition({-10, 0, 5});
  Frames(1);
  EXPECT_TRUE(flash->fLeft);
  EXPECT_FALSE(flash->fRight);
  EXPECT_FALSE(flash->IsRoutineRunning("RightFlashing"));

  qm::LogCapture log;
  // Straight ahead is neither left nor right, so the blinking is cancelled.
  target->transform()->SetPosition({0, 0, 5});
  Frames(1);
  EXPECT_TRUE(log.Contains("Cancel"));
  EXPECT_FALSE(flash->IsRoutineRunning("LeftFlashing"));
}

TEST_F(VehicleRules, HornPlaysOnceWhileHeld) {
  GameObject* car = GameObject::Create("Car");
  auto* horn = car->AddComponent<VehicleHorn>();
  auto* source = GameObject::Create("HornSource")->AddComponent<qm::AudioSource>();
  source->clip = qm::Assets::Load<qm::AudioClip>("generated/horn");
  source->playOnAwake = false;
  // Looping keeps the end of the clip from stopping the sound, so that only HornOff can.
  source->loop = true;
  Frames(1);
  // No source was assigned to the horn; it finds this one by itself during the first frame.
  ASSERT_EQ(horn->hornSource.get(), source);
  horn->HornOn();
  Frames(3);
  const float t = source->time();
  horn->HornOn();
  EXPECT_FLOAT_EQ(source->time(), t) << "pressing again does not restart it";
  horn->HornOff();
  EXPECT_FALSE(source->isPlaying());
  horn->HornOff();  // released twice: nothing happens
}

// ---- driving input ------------------------------------------------------------------------------

TEST_F(VehicleRules, KeyboardModeDrivesTheCarFromAxesAndKeys) {
  TestCar t;
  GameObject* ui = GameObject::Create("InputSystem");
  auto* cams = MakeCameraCycler(ui);
  auto* input = ui->AddComponent<InputSystem>();
  qm::ScriptedInput keys;
  Frames(1);
  ASSERT_EQ(input->controller.get(), t.car);
  EXPECT_EQ(input->_controllerRB.get(), t.body);

  // Only the sign of the vertical axis counts, so -0.3 becomes -1, while the horizontal axis is
  // passed on as it is.
  qm::Input::SetAxisOverride("Vertical", -0.3f);
  qm::Input::SetAxisOverride("Horizontal", 0.4f);
  keys.KeyDown(qm::KeyCode::Space);
  keys.KeyDown(qm::KeyCode::C);
  Frames(1);
  EXPECT_FLOAT_EQ(t.car->throttleInput, -1) << "analogue travel is full throttle";
  EXPECT_TRUE(input->reversing);
  EXPECT_FLOAT_EQ(t.car->steerInput, 0.4f);
  EXPECT_TRUE(t.car->handBrake);
  EXPECT_EQ(cams->CameraID, 1);
  // C is still held down in this frame, which must not count as a second press.
  Frames(1);
  EXPECT_EQ(cams->CameraID, 1) << "once per key press";

  qm::Input::SetAxisOverride("Vertical", 0);
  keys.KeyUp(qm::KeyCode::Space);
  Frames(1);
  EXPECT_FLOAT_EQ(t.car->throttleInput, 0);
  EXPECT_TRUE(input->reversing) << "kept from the last non-zero axis";
  EXPECT_FALSE(t.car->handBrake);

  // No frame is stepped after this, so the value could change only through SteerRelease itself.
  input->steerInput = 0.4f;
  input->SteerRelease();
  EXPECT_FLOAT_EQ(input->steerInput, 0.4f) << "SteerRelease is for the on-screen buttons only";
}

TEST_F(VehicleRules, MobileModeIgnoresTheKeyboardAndTakesButtons) {
  TestCar t;
  GameObject* ui = GameObject::Create("InputSystem");
  auto* cams = MakeCameraCycler(ui);
  auto* input = ui->AddComponent<InputSystem>();
  input->autoSwitch = true;
  qm::ScriptedInput keys;
  Frames(1);
  EXPECT_EQ(input->controllType, InputSystem::InputType::Mobile);

  // The axis and both keys would move the car, set the hand brake and change the camera in
  // keyboard mode; here none of them may get through.
  qm::Input::SetAxisOverride("Vertical", 1);
  keys.KeyDown(qm::KeyCode::C);
  keys.KeyDown(qm::KeyCode::Space);
  Frames(1);
  EXPECT_FLOAT_EQ(t.car->throttleInput, 0);
  EXPECT_FALSE(t.car->handBrake);
  EXPECT_EQ(cams->CameraID, 0);

  // The rows run in order on one car and build on each other: the gas from the first row stays at
  // 1 until the brake pedal row replaces it.
  struct Press {
    const char* name;
    std::function<void()> op;
    float motor, steer;
    bool hand;
  };
  const std::vector<Press> presses = {
      {"gas", [&] { input->ThrottleForward(); }, 1, 0, false},
      {"right", [&] { input->Steer(true); }, 1, 1, false},
      {"hand brake down", [&] { input->Brake(true); }, 1, 1, true},
      {"left", [&] { input->Steer(false); }, 1, -1, true},
      {"steer released", [&] { input->SteerRelease(); }, 1, 0, true},
      {"hand brake up", [&] { input->Brake(false); }, 1, 0, false},
      {"brake pedal", [&] { input->ThrottleBackwards(); }, -1, 0, false},
      {"pedal released", [&] { input->ThrottleRelease(); }, 0, 0, false},
  };
  for (const Press& p : presses) {
    SCOPED_TRACE(p.name);
    p.op();
    // A button only changes the input component; the next frame passes the values on to the car.
    Frames(1);
    EXPECT_FLOAT_EQ(t.car->throttleInput, p.motor);
    EXPECT_FLOAT_EQ(t.car->steerInput, p.steer);
    EXPECT_EQ(t.car->handBrake, p.hand);
  }
}

TEST_F(VehicleRules, HandBrakeButtonReversesOnlyFromRest) {
  TestCar t;
  auto* input = GameObject::Create("InputSystem")->AddComponent<InputSystem>();
  Frames(1);
  t.body->SetVelocity({0, 0, 5});
  input->motorInput = 1;
  // While the car moves, the button just takes the throttle away. No frame lies between setting
  // the velocity and the press, so the body's state is read at that moment.
  input->HandBrake();
  EXPECT_FLOAT_EQ(input->motorInput, 0);
  // Brings the body to rest, and the same button now asks for reverse.
  t.body->Sleep();
  input->HandBrake();
  EXPECT_FLOAT_EQ(input->motorInput, -1);
}

TEST_F(VehicleRules, ArrowButtonsShowOnlyForStoredArrowLayout) {
  struct Case {
    const char* name;
    int stored;  // -1: absent
    bool custom;
    int customType;
    bool shown;
  };
  const std::vector<Case> cases = {
      {"absent key", -1, false, 0, false},
      {"steering wheel layout", 0, false, 0, false},
      {"arrow layout", 1, false, 0, true},
      {"keyboard layout", 3, false, 0, false},
      {"the level's own layout is stored first", 0, true, 1, true},
      {"the level's keyboard layout hides them", 1, true, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The store is shared by all cases, so a value left by the case before would spoil the absent
    // key case.
    store.DeleteKey(kControlTypeKey);
    if (c.stored >= 0) store.SetInt(kControlTypeKey, c.stored);
    GameObject* arrows = GameObject::Create("Arrows");
    GameObject* ui = GameObject::Create("InputSystem");
    ui->SetActive(false);  // fields first, then Awake, as a scene load does
    InputSystem* input = nullptr;
    if (c.custom) {
      auto* custom = ui->AddComponent<Game::CustomInputSystem>();
      // Must be set before the object is activated, because activation is what writes the layout
      // to the store.
      custom->_controllType = static_cast<Game::CustomInputSystem::CustomControlType>(c.customType);
      input = custom;
    } else {
      input = ui->AddComponent<InputSystem>();
    }
    input->arrowKeys = arrows;
    ui->SetActive(true);
    if (c.custom) {
      // Checked before any frame is stepped: the stored value has to be in place by the time the
      // buttons are shown or hidden.
      EXPECT_EQ(store.GetInt(kControlTypeKey), c.customType) << "stored when created";
    }
    Frames(1);
    EXPECT_EQ(arrows->activeSelf(), c.shown);
  }
}

TEST_F(VehicleRules, ControlSelectionStoresLayoutAndHides) {
  auto* sel = GameObject::Create("Menu")->AddComponent<ControllSelection>();
  sel->SelectControl(1);
  EXPECT_EQ(store.GetInt(kControlTypeKey), 1);
  GameObject* panel = GameObject::Create("Panel");
  // Called through the method table with an object handle as argument, the way a bound button
  // reaches it, and not as a direct C++ call.
  const qm::MethodInfo* hide = ControllSelection::StaticType().FindMethod("SetFalse");
  ASSERT_NE(hide, nullptr);
  qm::MethodArg arg;
  arg.kind = qm::ArgKind::Object;
  arg.obj.handle = panel->handle();
  hide->invoke(sel, arg);
  EXPECT_FALSE(panel->activeSelf());
}

TEST_F(VehicleRules, SkidEnableReachesSubscribers) {
  auto* input = GameObject::Create("InputSystem")->AddComponent<InputSystem>();
  input->SendSkidEnable();  // nobody listening: nothing happens
  // The listener joins after the first send, so a count of 1 also shows that the earlier signal
  // was not kept for later subscribers.
  int calls = 0;
  input->OnSkidEnable.Add(&calls, &calls, [&calls] { ++calls; });
  input->SendSkidEnable();
  EXPECT_EQ(calls, 1);
}

TEST_F(VehicleRules, ButtonOperationsAreBindable) {
  // Buttons find these operations by their text names, so renaming one breaks its bindings without
  // any compile error. The derived input system has to offer the same set.
  for (const char* op : {"ThrottleForward", "ThrottleBackwards", "ThrottleRelease", "HandBrake", "Steer",
                         "SteerRelease", "Brake", "SendSkidEnable"}) {
    EXPECT_NE(InputSystem::StaticType().FindMethod(op), nullptr) << op;
    EXPECT_NE(Game::CustomInputSystem::StaticType().FindMethod(op), nullptr) << op;
  }
  EXPECT_NE(VehicleHorn::StaticType().FindMethod("HornOn"), nullptr);
  EXPECT_NE(VehicleHorn::StaticType().FindMethod("HornOff"), nullptr);
  EXPECT_NE(FlashLight::StaticType().FindMethod("SetTarget"), nullptr);
}

}  // namespace
}  // namespace Quillmoor
