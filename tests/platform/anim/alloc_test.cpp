// A steady frame of playing animations and tweens allocates nothing on the heap.

#include "alloc_counter.h"
#include "anim_fixture.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/anim/tween.h"
#include "platform/core/gameobject.h"

namespace qm::test {
namespace {

TEST_F(AnimTest, SteadyFramesOfAnimatorsAnimationsAndTweensAllocateNothing) {
  if (!CountingAllocations()) GTEST_SKIP() << "allocations are not counted under the address sanitizer";
  TweenSubsystem::Install(world);
  const char* loop = R"({"length": 0.5, "loop": true, "curves": [
      {"component": "Transform", "property": "localEulerAngles.y", "keys": [[0, 0], [0.5, 360]]},
      {"component": "AnimProbe", "property": "value", "keys": [[0, 0], [0.5, 1]]}],
      "events": [{"time": 0.25, "function": "Amount", "arg": 1}]})";
  std::vector<AnimProbe*> probes;
  for (int i = 0; i < 20; ++i) {
    GameObject* go = GameObject::Create("A");
    probes.push_back(go->AddComponent<AnimProbe>());
    go->AddComponent<Animator>()->SetController(Controller(R"({"states": [{"name": "S", "clip": "a"}]})", {{"a", loop}}));
    go = GameObject::Create("B");
    go->SetActive(false);
    probes.push_back(go->AddComponent<AnimProbe>());
    go->AddComponent<Animation>()->clip = ClipAsset(loop);
    go->SetActive(true);
  }
  float v = 0;
  Tween::Sequence().AppendInterval(1.0f).Append(Tween::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 100.0f));
  // Warm-up: bindings, scratch lists, and the probes' call logs grow to their size.
  for (AnimProbe* p : probes) p->calls.reserve(1000);
  Steps(10, 0.125);
  StartCountingAllocations();
  Steps(40, 0.125);  // events fire on every fourth frame
  EXPECT_EQ(StopCountingAllocations(), 0);
  EXPECT_GT(probes[0]->Count("amount"), 10);
  EXPECT_GT(v, 0.0f);
}

}  // namespace
}  // namespace qm::test
