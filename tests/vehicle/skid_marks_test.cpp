// Skid marks keep a fixed budget of trails per wheel, reusing the oldest, and a steady frame of
// skidding allocates nothing.

#include <gtest/gtest.h>

#include "alloc_counter.h"
#include "platform/core/gameobject.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"
#include "platform/scene/resources.h"
#include "vehicle/skid_marks.h"

namespace Quillmoor {
namespace {

using qm::GameObject;
using qm::Vector3;

class SkidMarksBudget : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(tmpl, nullptr); }
  SkidMarksBudget() {
    qm::Assets::SetContentRoot(QM_CONTENT_DIR);
    tmpl = qm::Resources::Load("Prefabs/Cars/Effects/SkidMark");  // the shipped trail
    wheel = GameObject::Create("Wheel");
    skids = wheel->AddComponent<SkidMarks>();
    skids->SetEnabled(false);  // the test gives the slip itself, frame by frame
    skids->skidMarkTemplate = tmpl;
    skids->maxMarks = 3;
  }

  // One hand-brake burst: `frames` of sliding while the wheel moves along x, then grip.
  void Burst(int frames) {
    for (int i = 0; i < frames; ++i) {
      x += 0.2f;
      wheel->transform()->SetPosition({x, 0, 0});
      skids->ApplySlip(0.5f, nullptr);
      world.Step(1.0 / 60.0);
    }
    skids->ApplySlip(0.0f, nullptr);
    world.Step(1.0 / 60.0);
  }

  int Trails() const {
    int n = 0;
    for (GameObject* go : world.AllObjects())
      if (go->name() == "skid") ++n;
    return n;
  }

  qm::World world;
  GameObject* tmpl = nullptr;
  GameObject* wheel = nullptr;
  SkidMarks* skids = nullptr;
  float x = 0;
};

TEST_F(SkidMarksBudget, BurstsBeyondTheBudgetReuseTheOldestTrailCleared) {
  std::vector<GameObject*> made;
  for (int burst = 0; burst < 3; ++burst) {
    Burst(10);
    made.push_back(skids->skid.get());
  }
  EXPECT_EQ(Trails(), 3);

  Burst(1);  // the fourth burst takes the first trail again
  EXPECT_EQ(Trails(), 3);
  EXPECT_EQ(skids->skid.get(), made[0]);
  auto* trail = made[0]->GetComponentInChildren<qm::TrailRenderer>();
  ASSERT_NE(trail, nullptr);
  EXPECT_LE(trail->positionCount(), 2) << "the reused trail starts a new track, not the old one";
  for (int burst = 0; burst < 20; ++burst) Burst(5);
  EXPECT_EQ(Trails(), 3);
  EXPECT_EQ(skids->markCount(), 3u);
}

TEST_F(SkidMarksBudget, SteadySkiddingAllocatesNothing) {
  if (!qm::test::CountingAllocations()) GTEST_SKIP() << "allocations are not counted in this build";
  // Fill the budget and let each trail reach its point limit once.
  skids->maxMarks = 2;
  for (int burst = 0; burst < 4; ++burst) Burst(600);
  qm::test::StartCountingAllocations();
  for (int burst = 0; burst < 6; ++burst) Burst(100);
  EXPECT_EQ(qm::test::StopCountingAllocations(), 0);
  EXPECT_EQ(Trails(), 2);
}

}  // namespace
}  // namespace Quillmoor
