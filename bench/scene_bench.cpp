// Scene loading cost: parse, validate and build a large generated scene file.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/gameobject.h"
#include "platform/core/registration.h"
#include "platform/core/world.h"
#include "platform/scene/scene_loader.h"

namespace qm::scenebench {

// Two component types shaped like typical scene components: numbers, a vector, a reference.
class SceneBenchMover final : public Component {
  QM_COMPONENT(SceneBenchMover)
 public:
  float speed = 0;
  Vector3 axis;
  Ref<GameObject> target;
  template <class V>
  void Reflect(V& v) {
    // These three names are also the keys GenerateScene writes under "fields", so a renamed field
    // has to change in both places.
    v.Field("speed", speed);
    v.Field("axis", axis);
    v.Field("target", target);
  }
};
QM_REGISTER_TEST_COMPONENT(SceneBenchMover);

class SceneBenchLabel final : public Component {
  QM_COMPONENT(SceneBenchLabel)
 public:
  std::string text;
  int count = 0;
  bool visible = true;
  template <class V>
  void Reflect(V& v) {
    v.Field("text", text);
    v.Field("count", count);
    v.Field("visible", visible);
  }
};
QM_REGISTER_TEST_COMPONENT(SceneBenchLabel);

namespace {

// 5,000 objects: 500 roots with 9 children each; every object has a transform and both
// components, and each mover refers to the object before it.
std::string GenerateScene(int objects) {
  std::string s = R"({"scene": "Bench", "objects": [)";
  // `children` is pasted in verbatim after the components array, so it must be empty or a whole
  // fragment that starts with its own comma.
  auto object = [](int i, const std::string& children) {
    std::string id = "o" + std::to_string(i);
    // Object 0 has nothing before it and refers to itself. Object 11, a first child, refers to its
    // parent o10, while root o10 refers to o9, the last child of the root before.
    std::string prev = "o" + std::to_string(i > 0 ? i - 1 : 0);
    return R"({"id": ")" + id + R"(", "transform": {"position": [)" + std::to_string(i % 97) + ", 0, " +
           std::to_string(i % 89) + R"(], "rotation": [0, )" + std::to_string(i % 360) +
           R"(, 0]}, "components": [ {"type": "SceneBenchMover", "fields": {"speed": 2.5, "axis": [0, 1, 0], "target": {"ref": ")" +
           prev + R"("}}}, {"type": "SceneBenchLabel", "fields": {"text": "label )" + id +
           R"(", "count": )" + std::to_string(i) + R"(, "visible": true}} ])" + children + "}";
  };
  int i = 0;
  bool firstRoot = true;
  while (i < objects) {
    // The root takes its number before its children take theirs, although their text is built
    // first: root 0 has children 1 to 9, and the next root is 10.
    int root = i++;
    std::string children;
    // The second condition stops a count that is not a multiple of ten from overshooting: 12
    // objects end with root 10 holding only child 11.
    for (int c = 0; c < 9 && i < objects; ++c) children += std::string(c ? ", " : "") + object(i++, "");
    s += (firstRoot ? "" : ",\n") + object(root, children.empty() ? "" : R"(, "children": [)" + children + "]");
    firstRoot = false;
  }
  return s + "]}";
}

void BM_SceneLoad_5kObjects(benchmark::State& state) {
  std::string dir = (std::filesystem::temp_directory_path() / "qm-scene-bench-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `dir` holds the real folder name only after this call.
  if (!mkdtemp(dir.data())) {
    state.SkipWithError("no temp folder");
    return;
  }
  const std::string file = dir + "/Bench.json";
  // The temporary stream closes at the end of the statement, so the whole file is written before
  // Prepare reads it.
  std::ofstream(file) << GenerateScene(5000);
  {
    World world;
    for (auto _ : state) {
      Scene* scene = world.CreateScene("Bench");
      PreparedScene prep = SceneLoader::Prepare(file);
      LoadResult r = prep.Build(scene);
      if (!r) {
        state.SkipWithError(r.ErrorText().c_str());
        break;
      }
      benchmark::DoNotOptimize(r.roots.data());
      state.PauseTiming();
      // Unloading untimed keeps scenes from piling up in the world between iterations.
      world.UnloadScene(scene);
      state.ResumeTiming();
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_SceneLoad_5kObjects)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm::scenebench
