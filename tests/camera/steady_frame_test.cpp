// The cameras' per-frame work allocates nothing on the heap: a chase camera behind a moving
// car, the simple follow camera and the orbit camera under a dragging finger. Counts every
// operator new of this binary while the counter is on.

#include "alloc_counter.h"
#include "camera/orbit_camera.h"
#include "camera/smooth_follow.h"
#include "camera/smooth_follow2.h"
#include "camera_fixture.h"
#include "platform/render/camera.h"

namespace Quillmoor::testing {
namespace {

TEST_F(CameraWorld, CameraFramesAllocateNothing) {
  if (!qm::test::CountingAllocations()) GTEST_SKIP() << "allocations are not counted under the address sanitizer";
  VehicleController2017* car = MakeCar();
  qm::GameObject* mainGo = qm::GameObject::Create("Main Camera");
  mainGo->AddComponent<qm::Camera>();
  auto* chase = mainGo->AddComponent<SmoothFollow>();
  auto* chase2 = qm::GameObject::Create("Chase 2")->AddComponent<Kit::SmoothFollow2>();
  qm::GameObject* orbitGo = qm::GameObject::Create("Orbit");
  orbitGo->AddComponent<qm::Camera>();
  auto* orbit = orbitGo->AddComponent<Kit::CameraMove>();
  orbit->canDrag = true;
  Frames(20);  // started, placed, targets found
  ASSERT_TRUE(chase->initialRotationSet());
  ASSERT_NE(orbit->target.get(), nullptr);
  car->GetComponent<qm::Rigidbody>()->SetVelocity({3, 0, 12});
  input.TouchBegin(1, {100, 100});
  Frames(2);

  long allocations = 0;
  for (int i = 0; i < 50; ++i) {
    input.TouchMove(1, {100.0f + static_cast<float>(i), 100});
    Frames(1);  // the world's own frame (physics, input) is not what is measured here
    qm::test::StartCountingAllocations();
    chase->LateUpdate();
    chase2->LateUpdate();
    orbit->LateUpdate();
    allocations += qm::test::StopCountingAllocations();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_GT(chase->speed(), 20.0f);  // the frames did real work
}

}  // namespace
}  // namespace Quillmoor::testing
