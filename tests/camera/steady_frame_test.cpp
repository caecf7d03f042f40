// The cameras' per-frame work allocates nothing on the heap: a chase camera behind a moving
// car, the simple follow camera and the orbit camera under a dragging finger. Counts every
// operator new of this binary while the counter is on.

#include <atomic>
#include <cstdlib>
#include <new>

#include "camera/orbit_camera.h"
#include "camera/smooth_follow.h"
#include "camera/smooth_follow2.h"
#include "camera_fixture.h"
#include "platform/render/camera.h"

// The replacement pair below is malloc/free underneath; GCC cannot see that they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

#ifdef __SANITIZE_ADDRESS__
// The address sanitizer owns the allocation functions; its builds count nothing.
constexpr bool kCounting = false;
#else
constexpr bool kCounting = true;
void* operator new(std::size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
#endif

namespace Quillmoor::testing {
namespace {

TEST_F(CameraWorld, CameraFramesAllocateNothing) {
  if (!kCounting) GTEST_SKIP() << "allocations are not counted under the address sanitizer";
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
    g_allocations = 0;
    g_counting = true;
    chase->LateUpdate();
    chase2->LateUpdate();
    orbit->LateUpdate();
    g_counting = false;
    allocations += g_allocations.load();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_GT(chase->speed(), 20.0f);  // the frames did real work
}

}  // namespace
}  // namespace Quillmoor::testing
