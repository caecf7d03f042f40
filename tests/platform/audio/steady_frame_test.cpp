// A steady frame of sound (looping sources, a moving listener) allocates nothing on the heap.
// Counts every operator new in this test binary.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/audio/audio.h"
#include "platform/audio/audio_backend.h"
#include "platform/core/gameobject.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"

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

TEST(AudioSteadyFrame, AllocatesNothing) {
  World world;
  auto* audio = world.AddSubsystem(std::make_unique<AudioSubsystem>());
  GameObject* cam = GameObject::Create("camera");
  cam->AddComponent<AudioListener>();
  auto clip = Asset<AudioClip>(AudioClip::Generate("engine"));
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

  long before = g_allocations.load();
  for (int i = 0; i < 50; ++i) {
    cam->transform()->SetPosition({0, 0, static_cast<float>(i) * 0.1f});
    audio->BeginFrame();
    audio->LateFrame();
  }
  EXPECT_EQ(g_allocations.load() - before, 0);
}

}  // namespace
}  // namespace qm
