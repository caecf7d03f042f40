// The camera switchers: CameraManager (camera components by name, with the lock),
// CameraSwitch (camera objects, slot 0 the main camera), the arrow selector, and the scene
// file names they are registered under.

#include <string>
#include <vector>

#include "camera/camera_arrows.h"
#include "camera/camera_manager.h"
#include "camera/camera_switch.h"
#include "camera/orbit_camera.h"
#include "camera/smooth_follow.h"
#include "camera_fixture.h"
#include "platform/core/reflect.h"
#include "platform/render/camera.h"
#include "platform/scene/scene_loader.h"
#include "platform/ui/widgets.h"

namespace Quillmoor::testing {
namespace {

// Which of the cameras are enabled, as a string of 0/1 ("010").
std::string EnabledPattern(const std::vector<qm::Camera*>& cams) {
  std::string s;
  for (qm::Camera* c : cams) s += c->enabled() ? '1' : '0';
  return s;
}
// Reads each object's own active flag, where EnabledPattern reads the camera component's; the
// character at position i belongs to slot i.
std::string ActivePattern(const std::vector<qm::GameObject*>& objs) {
  std::string s;
  for (qm::GameObject* o : objs) s += o->activeSelf() ? '1' : '0';
  return s;
}

class CameraManagerTest : public CameraWorld {
 protected:
  // The names and the starting index are set before the first frame, because the manager looks at
  // them when it starts in that frame. The camera objects exist by then too, so their names can be
  // found.
  void Build(int cameraId = 0) {
    for (const char* n : {"Cam A", "Cam B", "Cam C"}) cams.push_back(qm::GameObject::Create(n)->AddComponent<qm::Camera>());
    manager = qm::GameObject::Create("Cameras")->AddComponent<Kit::CameraManager>();
    manager->camerasName = {"Cam A", "Cam B", "Cam C"};
    manager->CameraID = cameraId;
    Frames(1);
  }
  std::vector<qm::Camera*> cams;
  Kit::CameraManager* manager = nullptr;
};

TEST_F(CameraManagerTest, StartEnablesOnlyTheChosenCameraAndNextCamCycles) {
  Build(1);
  EXPECT_TRUE(manager->canChangeCamera);
  EXPECT_EQ(EnabledPattern(cams), "010");
  std::vector<std::string> seen;
  // Four steps from index 1 make a full cycle and one more: 2, then past the end to 0, then 1 and
  // 2 again. Each entry pairs the index with the pattern, so an index that moves without its
  // camera would show.
  for (int i = 0; i < 4; ++i) {
    manager->NextCam();
    seen.push_back(std::to_string(manager->CameraID) + ":" + EnabledPattern(cams));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"2:001", "0:100", "1:010", "2:001"}));
}

TEST_F(CameraManagerTest, LockedCyclingAndActivateCam) {
  Build(0);
  // The keyboard's camera key reaches NextCam through the registered operation.
  const qm::MethodInfo* next = manager->GetType().FindMethod("NextCam");
  ASSERT_NE(next, nullptr);
  next->invoke(manager, {});
  EXPECT_EQ(manager->CameraID, 1);

  // The lock has to stop both ways in, the registered operation and the direct call; either one
  // getting through would move CameraID from 1 to 2.
  manager->canChangeCamera = false;
  next->invoke(manager, {});
  manager->NextCam();
  EXPECT_EQ(manager->CameraID, 1);
  EXPECT_EQ(EnabledPattern(cams), "010");

  // ActivateCam shows a camera without moving CameraID, lock or not.
  manager->ActivateCam(2);
  EXPECT_EQ(EnabledPattern(cams), "001");
  EXPECT_EQ(manager->CameraID, 1);
  manager->ActivateCam(3);  // outside the list: nothing changes
  EXPECT_EQ(EnabledPattern(cams), "001");
  EXPECT_TRUE(log.Contains(qm::LogLevel::Warning, "ActivateCam(3)"));

  // Cycling goes on from CameraID, not from the camera ActivateCam showed: 1 + 1 gives 2. Counting
  // from the shown camera 2 would have wrapped to 0 and given "100".
  manager->canChangeCamera = true;
  manager->NextCam();
  EXPECT_EQ(manager->CameraID, 2);
  EXPECT_EQ(EnabledPattern(cams), "001");
}

TEST_F(CameraManagerTest, OutOfRangeCameraIdFromSceneDataIsSurvivable) {
  // With three cameras the valid indices are 0 to 2, so 7 draws a warning at start, and the next
  // step lands on 0 instead of 8.
  Build(7);
  EXPECT_TRUE(log.Contains(qm::LogLevel::Warning, "CameraID 7"));
  manager->NextCam();  // back to the first camera
  EXPECT_EQ(manager->CameraID, 0);
  EXPECT_EQ(EnabledPattern(cams), "100");
}

TEST_F(CameraWorld, CameraSwitchPutsTheMainCameraInSlotZeroAndCycles) {
  qm::GameObject* main = qm::GameObject::Create("Main Camera");
  qm::GameObject* a = qm::GameObject::Create("Top");
  qm::GameObject* b = qm::GameObject::Create("Side");
  auto* sw = qm::GameObject::Create("Switch")->AddComponent<Kit::CameraSwitch>();
  // Slot 0 is left null on purpose: the switch fills it at start with the object named "Main
  // Camera", which carries no tag or camera component here.
  sw->cameras = {nullptr, a, b};
  Frames(1);
  EXPECT_EQ(sw->mainCamera.get(), main);
  EXPECT_EQ(sw->cameras[0].get(), main);
  const std::vector<qm::GameObject*> objs{main, a, b};

  // The position starts at the main camera's slot 0, so the first step shows slot 1 and the third
  // wraps from 2 back to 0.
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    sw->NextCamera();
    seen.push_back(std::to_string(sw->currentCamera) + ":" + ActivePattern(objs));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1:010", "2:001", "0:100", "1:010"}));

  sw->SelectCamera(2);  // shows it, but the cycle position stays
  EXPECT_EQ(ActivePattern(objs), "001");
  EXPECT_EQ(sw->currentCamera, 1);
  // An index below zero is ignored, so the object picked just before stays the one shown.
  sw->SelectCamera(-1);
  EXPECT_EQ(ActivePattern(objs), "001");
}

TEST_F(CameraWorld, SendHideMainCameraRaisesItsEvent) {
  int raised = 0;
  int key = 0;
  // The event is static and outlives this test, while the callback captures a local by reference.
  // It must therefore be removed before the test returns, with the same owner and key it was added
  // under.
  Kit::CameraSwitch::OnHideMainCamera.Add(this, &key, [&] { ++raised; });
  Kit::CameraSwitch::SendHideMainCamera();
  Kit::CameraSwitch::OnHideMainCamera.Remove(this, &key);
  Kit::CameraSwitch::SendHideMainCamera();  // no subscriber: nothing
  EXPECT_EQ(raised, 1);
}

// Drives the selector through real button presses, so a test covers both the clickable state of an
// arrow and the operation its click calls.
class ArrowSelector : public CameraWorld {
 protected:
  // Arrows and cameras are handed over before the one frame that starts the selector, since the
  // arrows' first clickable state depends on how many cameras there are.
  void Build(int count) {
    for (int i = 0; i < count; ++i) cameras.push_back(qm::GameObject::Create("View " + std::to_string(i)));
    selector = qm::GameObject::Create("Selector")->AddComponent<CameraMove>();
    left = qm::GameObject::Create("Left")->AddComponent<qm::Button>();
    right = qm::GameObject::Create("Right")->AddComponent<qm::Button>();
    // Bound the way a scene binds them: the click calls the registered operation.
    Bind(left, "MoveLeft");
    Bind(right, "MoveRight");
    selector->LeftArrow = left;
    selector->RightArrow = right;
    for (qm::GameObject* c : cameras) selector->Cameras.push_back(c);
    Frames(1);
  }
  // The call keeps the selector's handle and the operation found by its registered name. A missing
  // name fails the test and returns before the call is added, but the assertion leaves only this
  // helper, not Build.
  void Bind(qm::Button* button, const char* method) {
    qm::BoundCall call;
    call.target.handle = selector->handle();
    call.method = selector->GetType().FindMethod(method);
    ASSERT_NE(call.method, nullptr) << method;
    button->onClick.calls.push_back(call);
  }
  // Index, then which arrows are clickable ("LR", "L-", "-R", "--").
  std::string State() const {
    // For example "2LR:0010" means index 2, both arrows clickable and only the third of four views
    // active.
    return std::to_string(selector->cameraIndex()) + (left->interactable() ? "L" : "-") +
           (right->interactable() ? "R" : "-") + ":" + ActivePattern(cameras);
  }

  std::vector<qm::GameObject*> cameras;
  CameraMove* selector = nullptr;
  qm::Button* left = nullptr;
  qm::Button* right = nullptr;
};

TEST_F(ArrowSelector, ArrowsAreClickableOnlyTowardsAnotherCamera) {
  Build(4);
  EXPECT_EQ(State(), "0-R:1111");  // nothing switched before the first press
  left->Press();                   // unclickable: no click
  EXPECT_EQ(State(), "0-R:1111");

  right->Press();
  EXPECT_EQ(State(), "1LR:0100");
  left->Press();  // at index 1: back to the first, the left arrow goes dead
  EXPECT_EQ(State(), "0-R:1000");

  right->Press();
  right->Press();
  EXPECT_EQ(State(), "2LR:0010");
  right->Press();  // at the second-to-last: the right arrow goes dead
  EXPECT_EQ(State(), "3L-:0001");
  // The arrow is already dead at index 3, so this press never reaches MoveRight; the direct call
  // further down tests the operation's own limit.
  right->Press();
  EXPECT_EQ(State(), "3L-:0001");

  // A call from elsewhere at either end changes nothing either.
  selector->MoveRight();
  EXPECT_EQ(State(), "3L-:0001");
  // Three presses walk from 3 through 2 and 1 to 0. The direct MoveLeft after them bypasses the
  // dead arrow, so the operation itself must refuse to go below 0.
  left->Press();
  left->Press();
  left->Press();
  selector->MoveLeft();
  EXPECT_EQ(State(), "0-R:1000");
}

// With two cameras each one is an end of the list, so a single move has to turn one arrow off and
// the other on at once.
TEST_F(ArrowSelector, TwoCamerasFlipBothArrows) {
  Build(2);
  right->Press();
  EXPECT_EQ(State(), "1L-:01");
  left->Press();
  EXPECT_EQ(State(), "0-R:10");
}

// Scene files tell the two CameraMove classes apart by their registered names, and every
// field and operation is reachable by the names the scene data uses.
TEST_F(CameraWorld, SceneFileWiresEveryCameraComponentByName) {
  // The scene uses "CameraMove" for the orbit camera and "CameraMoveArrows" for the selector. The
  // switch's first slot is null, as in the test built in code, and the button carries two calls to
  // different objects.
  const char* text = R"({
    "scene": "CameraWiring",
    "objects": [
      {"id": "car", "name": "Car", "tag": "Player",
       "components": [{"type": "BoxCollider"},
                      {"type": "Rigidbody", "fields": {"useGravity": false}},
                      {"type": "VehicleController2017"}]},
      {"id": "main", "name": "Main Camera", "tag": "MainCamera",
       "components": [{"type": "Camera"},
                      {"type": "SmoothFollow", "fields": {"_distance": 6, "_height": 2, "_maxFov": 70}},
                      {"type": "CameraManager", "fields": {"camerasName": ["Main Camera", "Camera-4-Orbit"]}}]},
      {"id": "orbit", "name": "Camera-4-Orbit",
       "components": [{"type": "Camera", "enabled": false},
                      {"type": "CameraMove", "fields": {"pinchSpeed": 2, "canDrag": true, "yOffset": 0.5}}]},
      {"id": "chase2", "components": [{"type": "SmoothFollow2", "fields": {"followBehind": false}}]},
      {"id": "switch", "components": [{"type": "CameraSwitch", "fields": {"cameras": [null, {"ref": "orbit"}]}},
                                      {"type": "DragCamera", "fields": {"cm": {"ref": "orbit"}}}]},
      {"id": "arrows", "components": [{"type": "CameraMoveArrows",
                                       "fields": {"Cameras": [{"ref": "main"}, {"ref": "orbit"}],
                                                  "RightArrow": {"ref": "right"}}}]},
      {"id": "right", "components": [{"type": "Button", "fields": {"onClick": [
        {"target": "arrows", "component": "CameraMoveArrows", "method": "MoveRight", "args": []},
        {"target": "switch", "component": "DragCamera", "method": "EnableDrag", "args": [false]}]}}]}
    ]
  })";
  qm::PreparedScene prepared = qm::SceneLoader::BeginText(text, "CameraWiring.json");
  // The body is empty because Step does the work and returns false once nothing is left; errors
  // are checked before Build puts any object in the active scene.
  while (prepared.Step()) {
  }
  ASSERT_TRUE(prepared.ok()) << (prepared.errors().empty() ? "" : prepared.errors().front());
  qm::LoadResult built = prepared.Build(world.activeScene());
  ASSERT_TRUE(built) << built.ErrorText();
  // Twenty frames of 0.02 s give 0.4 s, enough for every component to start and for the follow
  // camera to take its place.
  Frames(20);

  qm::GameObject* orbitGo = qm::GameObject::Find("Camera-4-Orbit");
  ASSERT_NE(orbitGo, nullptr);
  auto* orbit = orbitGo->GetComponent<Kit::CameraMove>();
  ASSERT_NE(orbit, nullptr);
  EXPECT_EQ(orbit->GetType().name, "CameraMove");
  EXPECT_FLOAT_EQ(orbit->pinchSpeed, 2.0f);
  auto* follow = qm::GameObject::Find("Main Camera")->GetComponent<SmoothFollow>();
  ASSERT_NE(follow, nullptr);
  EXPECT_TRUE(follow->initialRotationSet());
  // The car has no gravity and stays at height 0, so a _height of 2 from the scene data puts the
  // camera at y = 2.
  EXPECT_NEAR(qm::GameObject::Find("Main Camera")->transform()->position().y, 2.0f, 1e-3f);

  // The unqualified CameraMove is the arrow selector, while Kit::CameraMove above is the orbit
  // camera; the registered names checked here keep the two apart in scene data.
  auto* arrows = qm::FindObjectOfType<CameraMove>();
  ASSERT_NE(arrows, nullptr);
  EXPECT_EQ(arrows->GetType().name, "CameraMoveArrows");
  // One press runs both bound calls: MoveRight takes the selector from 0 to 1, and
  // EnableDrag(false) reaches the orbit camera through DragCamera's cm reference, clearing the
  // canDrag that the scene data had set to true.
  qm::GameObject::Find("right")->GetComponent<qm::Button>()->Press();
  EXPECT_EQ(arrows->cameraIndex(), 1);
  EXPECT_FALSE(orbit->canDrag);
  EXPECT_EQ(qm::GameObject::Find("Main Camera"), nullptr);  // deactivated by the selector
}

}  // namespace
}  // namespace Quillmoor::testing
