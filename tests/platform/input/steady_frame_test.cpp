// A steady frame of input (keys held, the pointer moving, a finger dragging) allocates
// nothing on the heap. Counts every operator new in this test binary.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/scripted_input.h"

// The replacement pair below is malloc/free underneath; GCC cannot see that they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace qm {
namespace {

TEST(InputSteadyFrame, AllocatesNothing) {
  World world;
  auto* input = world.AddSubsystem(std::make_unique<InputSubsystem>());
  ScriptedInput in;
  auto frameOfInput = [&](int i) {
    in.SetMousePosition({static_cast<float>(i), 10});
    in.TouchMove(1, {static_cast<float>(i), 20});
    in.Scroll(1);
    input->BeginFrame();
    (void)Input::GetAxis("Horizontal");
    (void)Input::GetAxis("Mouse X");
    (void)Input::GetTouch(0);
  };
  in.KeyDown(KeyCode::W);
  in.TouchBegin(1, {0, 20});
  for (int i = 0; i < 5; ++i) frameOfInput(i);  // queues grown

  long before = g_allocations.load();
  for (int i = 5; i < 55; ++i) frameOfInput(i);
  EXPECT_EQ(g_allocations.load() - before, 0);
  EXPECT_EQ(Input::touchCount(), 1);
}

}  // namespace
}  // namespace qm
