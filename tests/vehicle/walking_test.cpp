// Getting out of the car: the figure's standing spot beside the car is on the ground and clear
// of walls and of the car; walking swings the figure's limbs and standing still settles them.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "game/keys.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/scripted_input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/scene/content_path.h"
#include "platform/store/store.h"
#include "vehicle/character_controls.h"
#include "vehicle/driving_input.h"
#include "vehicle/replay_session.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/walking.h"

namespace Quillmoor::testing {
namespace {

class StandingSpotTest : public ::testing::Test {
 protected:
  StandingSpotTest() {
    world.AddSubsystem(std::make_unique<qm::PhysicsSubsystem>());
    qm::GameObject* ground = qm::GameObject::Create("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<qm::BoxCollider>()->SetSize({100, 1, 100});
    car = qm::GameObject::Create("Car");
    car->transform()->SetPosition({0, 0.3f, 0});
    qm::GameObject* body = qm::GameObject::Create("Body", car->transform());
    auto* box = body->AddComponent<qm::BoxCollider>();
    box->SetCenter({0, 0.5f, 0});
    box->SetSize({1.8f, 1.2f, 4.4f});
  }
  // A tall wall box centred at (x, z), `w` across x and `d` along z.
  qm::GameObject* Wall(float x, float z, float w, float d) {
    qm::GameObject* wall = qm::GameObject::Create("Wall");
    wall->transform()->SetPosition({x, 2, z});
    wall->AddComponent<qm::BoxCollider>()->SetSize({w, 4, d});
    return wall;
  }
  bool Spot(qm::Vector3& at) {
    world.Step(0.02);  // the bodies enter the physics world
    return FindStandingSpot(*car->transform(), {0.9f, 2.2f}, 0.35f, 1.8f, car, at);
  }

  qm::World world;
  qm::GameObject* car = nullptr;
};

TEST_F(StandingSpotTest, TakesTheFirstFreeSideOnTheGround) {
  struct Case {
    const char* what;
    float yaw;
    std::vector<qm::Vector4> walls;  // x, z, width, depth
    qm::Vector3 expected;            // x and z of the spot
  };
  const float side = 0.9f + 0.45f + 0.35f;  // half width, gap, figure radius
  const float end = 2.2f + 0.45f + 0.35f;
  const std::vector<Case> cases = {
      {"open street: the left door", 0, {}, {-side, 0, 0.3f}},
      {"a wall on the left: the right door", 0, {{-2.2f, 0, 1, 20}}, {side, 0, 0.3f}},
      {"walls both sides: behind", 0, {{-2.2f, 0, 1, 20}, {2.2f, 0, 1, 20}}, {0, 0, -end}},
      {"turned a quarter right, the left door faces -z", 90, {}, {0.3f, 0, side}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    car->transform()->SetEulerAngles({0, c.yaw, 0});
    std::vector<qm::GameObject*> made;
    for (const qm::Vector4& w : c.walls) made.push_back(Wall(w.x, w.y, w.z, w.w));
    qm::Vector3 at;
    ASSERT_TRUE(Spot(at));
    EXPECT_NEAR(at.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(at.z, c.expected.z, 1e-3f);
    EXPECT_NEAR(at.y, 0.0f, 1e-3f) << "on the ground, not on the car's height";
    for (qm::GameObject* w : made) qm::Destroy(w);
    world.Step(0.02);
  }
}

// The walls hem the car in closely: the spots a step further out lie beyond them.
TEST_F(StandingSpotTest, BoxedInOnEverySideThereIsNoSpot) {
  Wall(-2.2f, 0, 1, 20);
  Wall(2.2f, 0, 1, 20);
  Wall(0, -3.0f, 6, 1);
  Wall(0, 3.0f, 6, 1);
  qm::Vector3 at;
  EXPECT_FALSE(Spot(at));
}

TEST(WalkCycleTest, WalkingSwingsLegsAgainstArmsAndStandingSettlesThem) {
  qm::World world;
  qm::GameObject* walker = qm::GameObject::Create("Walker");
  qm::GameObject* figure = qm::GameObject::Create("Figure", walker->transform());
  qm::Transform* legL = qm::GameObject::Create("LegL", figure->transform())->transform();
  qm::Transform* armL = qm::GameObject::Create("ArmL", figure->transform())->transform();
  qm::Transform* armR = qm::GameObject::Create("ArmR", figure->transform())->transform();
  armR->SetLocalEulerAngles({0, 0, 6});  // the arm's own rest pose is kept
  walker->AddComponent<WalkCycle>();
  auto pitch = [](const qm::Transform* t) {
    const float x = t->localEulerAngles().x;
    return x > 180 ? x - 360 : x;
  };
  float most = 0, bob = 0;
  for (int i = 0; i < 50; ++i) {  // one second at 4 m/s: more than a full stride
    walker->transform()->SetPosition({0, 0, 0.08f * static_cast<float>(i)});
    world.Step(0.02);
    if (std::fabs(pitch(legL)) > std::fabs(most)) most = pitch(legL);
    bob = std::max(bob, figure->transform()->localPosition().y);
    if (std::fabs(pitch(legL)) > 1.0f) {
      EXPECT_LT(pitch(legL) * pitch(armL), 0.0f) << "the left arm swings against the left leg";
      EXPECT_GT(pitch(legL) * pitch(armR), 0.0f) << "and the right arm with it";
    }
  }
  EXPECT_GT(std::fabs(most), 20.0f);
  EXPECT_GT(bob, 0.02f) << "the body rises at each step";
  for (int i = 0; i < 50; ++i) world.Step(0.02);  // standing
  EXPECT_NEAR(pitch(legL), 0.0f, 0.5f);
  EXPECT_NEAR(armR->localEulerAngles().z, 6.0f, 0.1f);
  EXPECT_NEAR(figure->transform()->localPosition().y, 0.0f, 0.01f);
}

TEST_F(StandingSpotTest, TheCameraBoomComesInFrontOfAWallAndThenHidesTheFigure) {
  car->SetActive(false);
  qm::GameObject* figure = qm::GameObject::Create("Walker");
  figure->AddComponent<qm::CapsuleCollider>();
  auto* body = qm::GameObject::Create("Body", figure->transform())->AddComponent<qm::MeshRenderer>();
  qm::GameObject* pivot = qm::GameObject::Create("Camera", figure->transform());
  pivot->transform()->SetLocalPosition({0, 1.5f, 0});
  qm::GameObject* cam = qm::GameObject::Create("WalkCamera", pivot->transform());
  cam->transform()->SetLocalPosition({0, 0.5f, -3.5f});
  cam->SetActive(false);
  auto* boom = cam->AddComponent<WalkingCamera>();
  boom->_figure = figure;
  cam->SetActive(true);
  // A wall behind the figure, its face at wallZ: the boom ends 0.3 m short of it, never nearer
  // the pivot than 0.4 m, and the figure is not drawn from nearer than 0.9 m.
  struct Case { float wallZ; float distance; bool drawn; };
  for (const Case& c : {Case{-10, 3.5355f, true}, Case{-2.0f, 2.0f * 3.5355f / 3.5f - 0.3f, true},
                        Case{-0.8f, 0.8f * 3.5355f / 3.5f - 0.3f, false}, Case{-0.4f, 0.4f, false},
                        Case{-20, 3.5355f, true}}) {
    qm::GameObject* wall = Wall(0, c.wallZ - 0.5f, 10, 1);
    world.Step(0.02);
    const float d = qm::Vector3::Distance(cam->transform()->position(), pivot->transform()->position());
    EXPECT_NEAR(d, c.distance, 0.02f) << "wall at " << c.wallZ;
    EXPECT_EQ(body->enabled(), c.drawn) << "wall at " << c.wallZ;
    qm::Destroy(wall);
    world.Step(0.02);
  }
}

// The switch between driving and walking on a small street: a car at rest, its input and its
// camera, the figure with its own camera, and the two buttons.
class WalkingSwitchTest : public ::testing::Test {
 protected:
  WalkingSwitchTest() {
    qm::Input::Reset();
    qm::Prefs::Install(&store);
    qm::Assets::SetContentRoot(QM_CONTENT_DIR);  // the driver figures are content
    world.AddSubsystem(std::make_unique<qm::InputSubsystem>());
    world.AddSubsystem(std::make_unique<qm::PhysicsSubsystem>());
    qm::GameObject* ground = qm::GameObject::Create("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<qm::BoxCollider>()->SetSize({100, 1, 100});

    qm::GameObject* root = qm::GameObject::Create("Car");
    root->SetTag("Player");
    auto* body = root->AddComponent<qm::Rigidbody>();
    body->isKinematic = true;
    auto* box = root->AddComponent<qm::BoxCollider>();
    box->SetCenter({0, 0.7f, 0});
    box->SetSize({1.8f, 1.2f, 4.4f});
    car = root->AddComponent<VehicleController2017>();
    car->rigid = body;
    input = qm::GameObject::Create("Controller")->AddComponent<InputSystem>();
    carCamera = qm::GameObject::Create("Main Camera")->AddComponent<qm::Camera>();

    qm::GameObject* hub = qm::GameObject::Create("Walking");
    walker = qm::GameObject::Create("Walker", hub->transform());
    auto* cc = walker->AddComponent<qm::CharacterController>();
    cc->SetRadius(0.35f);
    cc->SetHeight(1.8f);
    cc->SetCenter({0, 0.9f, 0});
    walker->AddComponent<CharacterControl>();
    qm::GameObject* pivot = qm::GameObject::Create("Camera", walker->transform());
    walkCamera = qm::GameObject::Create("WalkCamera", pivot->transform())->AddComponent<qm::Camera>();
    walker->SetActive(false);
    exitButton = qm::GameObject::Create("ExitCarButton", hub->transform());
    enterButton = qm::GameObject::Create("EnterCarButton", hub->transform());
    hub->SetActive(false);
    walking = hub->AddComponent<WalkingSwitch>();
    walking->_walker = walker;
    walking->_exitButton = exitButton;
    walking->_enterButton = enterButton;
    hub->SetActive(true);
  }
  ~WalkingSwitchTest() override {
    qm::Prefs::Install(nullptr);
    qm::Input::Reset();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(0.02);
  }
  void PressF() {
    keys.KeyDown(qm::KeyCode::F);
    Frames(1);
    keys.KeyUp(qm::KeyCode::F);
    Frames(2);
  }

  qm::LogCapture log;  // the wheel-less car's set-up warnings
  qm::World world;
  qm::MemoryStore store;
  qm::ScriptedInput keys;
  VehicleController2017* car = nullptr;
  InputSystem* input = nullptr;
  qm::Camera* carCamera = nullptr;
  qm::Camera* walkCamera = nullptr;
  qm::GameObject* walker = nullptr;
  qm::GameObject* exitButton = nullptr;
  qm::GameObject* enterButton = nullptr;
  WalkingSwitch* walking = nullptr;
};

TEST_F(WalkingSwitchTest, OutWithTheCarHeldAndBackInOnlyNearIt) {
  Keys::Set(Keys::kCharacterIndex, 1);  // the garage's second driver
  Frames(3);
  EXPECT_TRUE(exitButton->activeSelf());
  EXPECT_FALSE(enterButton->activeSelf());
  EXPECT_FALSE(walker->activeSelf());

  PressF();
  ASSERT_TRUE(walking->onFoot());
  EXPECT_TRUE(walker->activeSelf());
  EXPECT_TRUE(walker->transform()->Find("Mechanic")) << "dressed as the chosen driver";
  EXPECT_LT(walker->transform()->position().x, -1.5f) << "beside the driver's door";
  EXPECT_TRUE(car->handBrake);
  EXPECT_EQ(car->throttleInput, 0.0f);
  EXPECT_TRUE(input->held) << "nothing else drives the car";
  EXPECT_FALSE(carCamera->enabled());
  EXPECT_TRUE(walkCamera->isActiveAndEnabled());
  EXPECT_TRUE(qm::Input::cursorLocked());
  EXPECT_FALSE(exitButton->activeSelf());
  EXPECT_TRUE(enterButton->activeSelf());

  carCamera->SetEnabled(true);  // the car's camera button, pressed on foot
  Frames(1);
  EXPECT_FALSE(carCamera->enabled()) << "only the figure's camera draws on foot";

  walker->transform()->SetPosition({-1.7f, -40, 0.3f});  // fallen out of the world
  Frames(1);
  EXPECT_NEAR(walker->transform()->position().y, 0.0f, 0.05f) << "back on the street beside the car";
  EXPECT_TRUE(walking->onFoot());

  walker->transform()->SetPosition({-8, 0, 0});
  Frames(1);
  EXPECT_FALSE(enterButton->activeSelf());
  walking->GetIn();
  PressF();
  EXPECT_TRUE(walking->onFoot()) << "too far from the car";

  walker->transform()->SetPosition({0, 0, -3.5f});  // behind the boot
  Frames(1);
  EXPECT_TRUE(enterButton->activeSelf());
  PressF();
  EXPECT_FALSE(walking->onFoot());
  EXPECT_FALSE(walker->activeSelf());
  EXPECT_TRUE(carCamera->enabled());
  EXPECT_FALSE(input->held);
  EXPECT_FALSE(car->handBrake);
  EXPECT_FALSE(qm::Input::cursorLocked());
  EXPECT_TRUE(exitButton->activeSelf());
  EXPECT_FALSE(enterButton->activeSelf());
}

TEST_F(WalkingSwitchTest, GetOutPressesAreRecordedAndPlayedBackAndTheViewersAreNot) {
  Replay::Session& s = world.Local<Replay::Session>();
  s.recordAttempts = true;
  std::optional<Replay::Tape> tape;
  s.onRecorded = [&](const Replay::Tape& t) { tape = t; };
  Keys::Set(Keys::kCurrentScene, "Levels");
  // Out by the button, a while on foot, back in by the key.
  std::vector<bool> out;
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) world.Step(0.02), out.push_back(walking->onFoot());
  };
  frames(3);
  walking->GetOut();
  frames(20);
  ASSERT_TRUE(walking->onFoot());
  keys.KeyDown(qm::KeyCode::F);
  frames(1);
  keys.KeyUp(qm::KeyCode::F);
  frames(10);
  ASSERT_FALSE(walking->onFoot());
  Replay::EndAttempt(false, 0, -1, 0);
  ASSERT_TRUE(tape);
  ASSERT_EQ(tape->frames.size(), out.size()) << "every frame is on the tape, those on foot too";
  EXPECT_EQ(std::count_if(tape->frames.begin(), tape->frames.end(), [](const Replay::FrameInput& f) { return f.getOutPress; }), 2);

  // Played back with nobody at the controls, then with the viewer pressing F and the button at
  // other times: the driver gets out and in on the same frames.
  for (bool viewerPresses : {false, true}) {
    s.recordAttempts = false;
    s.playback = std::make_shared<const Replay::Tape>(*tape);
    Replay::BeginAttempt();
    std::vector<bool> again;
    for (std::size_t i = 0; i < tape->frames.size(); ++i) {
      if (viewerPresses && i == 10) keys.KeyDown(qm::KeyCode::F);
      if (viewerPresses && i == 11) keys.KeyUp(qm::KeyCode::F), walking->GetIn();
      world.Step(0.02);
      again.push_back(walking->onFoot());
    }
    EXPECT_EQ(again, out) << (viewerPresses ? "with the viewer pressing" : "alone");
  }
  s = {};
}

// Out of the car, a walk by keys, mouse and touch sticks (running for a stretch), and back in:
// the re-run walks the same path bit for bit whatever the viewer presses, and a walking input
// changed on the tape sends the figure elsewhere from that frame on.
TEST_F(WalkingSwitchTest, AWalkOnFootIsRecordedAndWalkedAgainExactly) {
  auto* sticks = qm::GameObject::Create("WalkingSticks")->AddComponent<MobileControl>();
  sticks->player = walker;
  Replay::Session& s = world.Local<Replay::Session>();
  s.recordAttempts = true;
  std::optional<Replay::Tape> tape;
  s.onRecorded = [&](const Replay::Tape& t) { tape = t; };
  Keys::Set(Keys::kCurrentScene, "Levels");

  struct Pose {
    std::uint32_t x, z, yaw;
    bool onFoot;
    bool operator==(const Pose&) const = default;
  };
  auto pose = [&] {
    const qm::Vector3 p = walker->transform()->position();
    return Pose{std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(p.z),
                std::bit_cast<std::uint32_t>(walker->transform()->eulerAngles().y), walking->onFoot()};
  };
  std::vector<Pose> path;
  auto frame = [&] { world.Step(0.02), path.push_back(pose()); };
  frame();
  walking->GetOut();
  for (int i = 0; i < 5; ++i) frame();
  ASSERT_TRUE(walking->onFoot());
  const Pose start = path.back();
  keys.KeyDown(qm::KeyCode::W);
  for (int i = 0; i < 50; ++i) {
    if (i == 10) keys.KeyDown(qm::KeyCode::LeftShift);
    if (i == 20) keys.KeyUp(qm::KeyCode::LeftShift);
    if (i % 5 == 0) keys.MoveMouse({7.0f, 3.0f});
    frame();
  }
  keys.KeyUp(qm::KeyCode::W);
  // The touch sticks: the look stick held a quarter round, the walking stick pushed ahead.
  sticks->_lookActive = true;
  sticks->_lookVector = {0.5f, 0, 0.1f};
  sticks->_moveVector = {0.2f, 0, 0.9f};
  for (int i = 0; i < 40; ++i) frame();
  sticks->_lookActive = false;
  sticks->_moveVector = {};
  frame();
  ASSERT_NE(path.back(), start) << "the figure walked";
  // Back to the car and in.
  const qm::Vector3 p = walker->transform()->position();
  walker->transform()->SetPosition({-1.8f, p.y, 0.3f});
  frame();
  walking->GetIn();
  for (int i = 0; i < 3; ++i) frame();
  ASSERT_FALSE(walking->onFoot());
  Replay::EndAttempt(false, 0, -1, 0);
  ASSERT_TRUE(tape);
  ASSERT_EQ(tape->frames.size(), path.size());
  // The figure's move back to the car is no input: the tape is played from a pose that has it.
  const std::size_t moved = path.size() - 4;

  auto replay = [&](const Replay::Tape& t, bool viewerPresses) {
    s.recordAttempts = false;
    s.playback = std::make_shared<const Replay::Tape>(t);
    walker->transform()->SetPosition({0, 0, 0});
    walker->transform()->SetRotation(qm::Quaternion::identity());
    sticks->_lookStart = {};
    Replay::BeginAttempt();
    std::vector<Pose> again;
    for (std::size_t i = 0; i < t.frames.size(); ++i) {
      if (viewerPresses && i == 12) keys.KeyDown(qm::KeyCode::S), keys.MoveMouse({-40.0f, 9.0f});
      if (viewerPresses && i == 30) keys.KeyUp(qm::KeyCode::S);
      if (i == moved) {
        const qm::Vector3 at = walker->transform()->position();
        walker->transform()->SetPosition({-1.8f, at.y, 0.3f});
      }
      world.Step(0.02);
      again.push_back(pose());
    }
    return again;
  };
  // As written to a file and read back.
  const Replay::DecodeResult filed = Replay::Decode(Replay::Encode(*tape), tape->physicsVersion);
  ASSERT_EQ(filed.status, Replay::DecodeStatus::Ok) << filed.message;
  for (bool viewerPresses : {false, true}) {
    SCOPED_TRACE(viewerPresses ? "with the viewer pressing keys" : "alone");
    const std::vector<Pose> again = replay(filed.tape, viewerPresses);
    for (std::size_t i = 0; i < path.size(); ++i) ASSERT_EQ(again[i], path[i]) << "frame " << i;
  }
  // One walking input changed: the path parts from the recorded one at the next frame.
  const auto walkingFrame = static_cast<std::size_t>(
      std::find_if(tape->frames.begin(), tape->frames.end(), [](const Replay::FrameInput& f) { return f.foot.moveZ != 0; }) -
      tape->frames.begin());
  ASSERT_LT(walkingFrame, moved);
  Replay::Tape changed = *tape;
  changed.frames[walkingFrame + 3].foot.moveZ = 0.5f;
  const std::vector<Pose> astray = replay(changed, false);
  EXPECT_TRUE(std::equal(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(walkingFrame + 3), astray.begin()));
  EXPECT_NE(astray[walkingFrame + 3], path[walkingFrame + 3]);
  s = {};
}

// A figure's controller that walks by a pattern of its own and keeps what it was given: one
// stands for each on-foot controller, one updating before the input component, one after.
class PatternWalker final : public qm::Behaviour {
  QM_COMPONENT(PatternWalker)

 public:
  Replay::FootPart part = Replay::FootPart::Keys;
  int step = 0;
  std::vector<float> given;
  std::vector<bool> afterInput;  // the input component had taken this frame's tape frame
  void Update() override {
    Replay::FootInput in;
    const float v = static_cast<float>(step % 7) / 7.0f, turn = static_cast<float>(step++) * 0.5f;
    (part == Replay::FootPart::Keys ? in.moveZ : in.stickZ) = v;
    in.turn = in.lookYaw = turn;
    afterInput.push_back(Replay::Current().tapeFrameAt == qm::Time::frameCount());
    Replay::Walk(part, in);
    given.push_back(part == Replay::FootPart::Keys ? in.moveZ * 1000 + in.turn : in.stickZ * 1000 + in.lookYaw);
  }
  template <class V>
  void Reflect(V&) {}
};
QM_REGISTER_TEST_COMPONENT(PatternWalker);

// Whichever runs first in a frame, the input component or the figure's controller, the figure's
// input goes on that frame of the tape and comes back on it; a frame in which no game time
// passes gives the figure nothing, recorded or played.
TEST(FootRecording, EachFrameKeepsItsOwnWalkWhicheverRunsFirst) {
  qm::Input::Reset();
  qm::MemoryStore store;
  qm::Prefs::Install(&store);
  Keys::Set(Keys::kCurrentScene, "Levels");
  qm::World world;
  world.AddSubsystem(std::make_unique<qm::InputSubsystem>());
  auto* early = qm::GameObject::Create("TouchSticks")->AddComponent<PatternWalker>();
  early->part = Replay::FootPart::Touch;
  qm::GameObject::Create("Controller")->AddComponent<InputSystem>();
  auto* late = qm::GameObject::Create("Walker")->AddComponent<PatternWalker>();
  Replay::Session& s = world.Local<Replay::Session>();
  s.recordAttempts = true;
  std::optional<Replay::Tape> tape;
  s.onRecorded = [&](const Replay::Tape& t) { tape = t; };
  auto run = [&] {
    for (int i = 0; i < 30; ++i) world.Step(i == 12 ? 0.0 : 0.02);
  };
  run();
  Replay::EndAttempt(false, 0, -1, 0);
  ASSERT_TRUE(tape);
  ASSERT_EQ(tape->frames.size(), 29u) << "the frame without game time is no frame of the attempt";
  // The fixture has both orders (the first frame starts the input component late).
  ASSERT_EQ(std::count(early->afterInput.begin() + 1, early->afterInput.end(), true), 0);
  ASSERT_EQ(std::count(late->afterInput.begin() + 2, late->afterInput.end(), false), 1) << "only the frame without time";
  const std::vector<float> earlyGiven = early->given, lateGiven = late->given;
  EXPECT_EQ(earlyGiven[12], 0.0f);
  EXPECT_EQ(lateGiven[12], 0.0f);

  // Played back with the controllers' own patterns elsewhere: the tape's come back.
  s.recordAttempts = false;
  s.playback = std::make_shared<const Replay::Tape>(*tape);
  Replay::BeginAttempt();
  early->given.clear(), late->given.clear();
  early->step = late->step = 1000;
  run();
  // The first frame ran before the input component had started (nothing recorded, nothing fed).
  for (std::size_t i = 1; i < earlyGiven.size(); ++i) {
    EXPECT_EQ(early->given[i], earlyGiven[i]) << "sticks, frame " << i;
    EXPECT_EQ(late->given[i], lateGiven[i]) << "keys, frame " << i;
  }
  s = {};
  qm::Prefs::Install(nullptr);
  qm::Input::Reset();
}

TEST_F(WalkingSwitchTest, TheCarCanBeEnteredFromTwoMetresOfItsBodyAndNoFurther) {
  PressF();
  ASSERT_TRUE(walking->onFoot());
  // The body is 1.8 m wide and 4.4 m long about the car's origin.
  const struct {
    qm::Vector3 at;
    bool near;
  } cases[] = {
      {{-0.9f - 1.9f, 0, 0}, true},   {{-0.9f - 2.1f, 0, 0}, false}, {{0.9f + 4.0f, 0, 0}, false},
      {{0, 0, -2.2f - 1.9f}, true},   {{0, 0, 2.2f + 2.1f}, false},
      {{-0.9f - 1.3f, 0, 2.2f + 1.3f}, true},  // 1.84 m off a corner
      {{-0.9f - 1.5f, 0, 2.2f + 1.5f}, false},  // 2.12 m off it
  };
  const qm::Vector3 car0 = car->transform()->position();
  for (const auto& c : cases) {
    walker->transform()->SetPosition(car0 + c.at);
    Frames(1);
    EXPECT_EQ(walking->nearCar(), c.near) << c.at.x << ", " << c.at.z;
    EXPECT_EQ(enterButton->activeSelf(), c.near) << c.at.x << ", " << c.at.z;
  }
}

TEST_F(WalkingSwitchTest, LeftShiftRunsAtOnePointFourTimesTheWalkingSpeed) {
  PressF();
  ASSERT_TRUE(walking->onFoot());
  const float speed = walker->GetComponent<CharacterControl>()->speed;
  // Metres covered in one second of steady walking (after the axis has reached full speed).
  auto covered = [&](bool run) {
    if (run) keys.KeyDown(qm::KeyCode::LeftShift);
    keys.KeyDown(qm::KeyCode::W);
    Frames(25);
    const qm::Vector3 from = walker->transform()->position();
    Frames(50);
    const qm::Vector3 to = walker->transform()->position();
    keys.KeyUp(qm::KeyCode::W);
    if (run) keys.KeyUp(qm::KeyCode::LeftShift);
    Frames(25);
    return std::hypot(to.x - from.x, to.z - from.z);
  };
  const float walk = covered(false);
  const float run = covered(true);
  EXPECT_NEAR(walk, speed, 0.1f * speed);
  EXPECT_NEAR(run / walk, 1.4f, 0.05f);
}

}  // namespace
}  // namespace Quillmoor::testing
