// Frame cost of skid marks after an hour of hand-brake bursts: four wheels, each with the
// shipped trail template, have made 720 bursts (one every five seconds) before the timing
// starts; a timed frame is a frame of a burst in progress. With the fixed budget of trails per
// wheel the cost and the object count stay those of the first minute.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/gameobject.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/scene/resources.h"
#include "vehicle/skid_marks.h"

namespace {

using qm::GameObject;
using Quillmoor::SkidMarks;

constexpr double kFrame = 1.0 / 60.0;

struct Wheels {
  std::vector<SkidMarks*> skids;
  float x = 0;
  void Frame(qm::World& world, float slip) {
    x += 0.2f;
    for (std::size_t i = 0; i < skids.size(); ++i) {
      skids[i]->transform()->SetPosition({x, 0, static_cast<float>(i) * 1.5f});
      skids[i]->ApplySlip(slip, nullptr);
    }
    world.Step(kFrame);
  }
  void Burst(qm::World& world, int frames) {
    for (int f = 0; f < frames; ++f) Frame(world, 0.5f);
    Frame(world, 0.0f);
  }
};

void BM_SkidMarks_FrameAfterAnHourOfBursts(benchmark::State& state) {
  qm::World world;
  qm::Assets::SetContentRoot(QM_CONTENT_DIR);
  GameObject* tmpl = qm::Resources::Load("Prefabs/Cars/Effects/SkidMark");
  if (!tmpl) {
    state.SkipWithError("no skid mark template");
    return;
  }
  Wheels w;
  for (int i = 0; i < 4; ++i) {
    auto* s = GameObject::Create("Wheel")->AddComponent<SkidMarks>();
    s->SetEnabled(false);  // the benchmark gives the slip itself
    s->skidMarkTemplate = tmpl;
    w.skids.push_back(s);
  }
  for (int burst = 0; burst < 720; ++burst) w.Burst(world, 60);
  for (auto _ : state) w.Frame(world, 0.5f);
  state.counters["objects"] = static_cast<double>(world.AllObjects().size());
}
BENCHMARK(BM_SkidMarks_FrameAfterAnHourOfBursts)->Unit(benchmark::kMicrosecond);

}  // namespace
