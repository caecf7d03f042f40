// A steady frame of sound (looping sources, a moving listener) allocates nothing on the heap.
// Counted by the test binary's allocation counter.

#include <gtest/gtest.h>

#include "alloc_counter.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_backend.h"
#include "platform/core/gameobject.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"

namespace qm {
namespace {

TEST(AudioSteadyFrame, AllocatesNothing) {
  if (!test::CountingAllocations()) GTEST_SKIP() << "allocations are not counted under the address sanitizer";
  World world;
  auto* audio = world.AddSubsystem(std::make_unique<AudioSubsystem>());
  GameObject* cam = GameObject::Create("camera");
  cam->AddComponent<AudioListener>();
  auto clip = Asset<AudioClip>(AudioClip::Generate("alarm"));
  for (int i = 0; i < 4; ++i) {
    GameObject* go = GameObject::Create("car");
    go->transform()->SetPosition({static_cast<float>(i) * 3, 0, 5});
    auto* s = go->AddComponent<AudioSource>();
    s->clip = clip;
    s->loop = true;
    s->spatialBlend = i % 2 ? 1.0f : 0.0f;
    s->Play();
  }
  for (int i = 0; i < 5; ++i) world.Step(0.02);  // voices started, buffers grown

  test::StartCountingAllocations();
  for (int i = 0; i < 50; ++i) {
    cam->transform()->SetPosition({0, 0, static_cast<float>(i) * 0.1f});
    audio->BeginFrame();
    audio->LateFrame();
  }
  EXPECT_EQ(test::StopCountingAllocations(), 0);
}

}  // namespace
}  // namespace qm
