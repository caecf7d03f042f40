// A steady frame of input (keys held, the pointer moving, a finger dragging) allocates
// nothing on the heap. Counted by the test binary's allocation counter.

#include <gtest/gtest.h>

#include "alloc_counter.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/scripted_input.h"

namespace qm {
namespace {

TEST(InputSteadyFrame, AllocatesNothing) {
  if (!test::CountingAllocations()) GTEST_SKIP() << "allocations are not counted under the address sanitizer";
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

  test::StartCountingAllocations();
  for (int i = 5; i < 55; ++i) frameOfInput(i);
  EXPECT_EQ(test::StopCountingAllocations(), 0);
  EXPECT_EQ(Input::touchCount(), 1);
}

}  // namespace
}  // namespace qm
