// Frame cost of the object model.

#include <benchmark/benchmark.h>

#include "platform/core/registration.h"
#include "platform/core/world.h"

namespace qm::bench {

class Spinner : public Behaviour {
  QM_COMPONENT(Spinner)
 public:
  float angle = 0;
  template <class V>
  void Reflect(V& v) {
    v.Field("angle", angle);
  }
  void Update() override { angle += 90.0f * Time::deltaTime(); }
};
QM_REGISTER_TEST_COMPONENT(Spinner);

// One frame of a world with 10,000 objects, each with one Update behaviour.
void BM_Frame_10kBehaviours(benchmark::State& state) {
  World world;
  for (int i = 0; i < 10000; ++i) GameObject::Create("o")->AddComponent<Spinner>();
  world.Step(0.02);  // first frame runs Start
  for (auto _ : state) world.Step(0.02);
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Frame_10kBehaviours)->Unit(benchmark::kMicrosecond);

}  // namespace qm::bench
