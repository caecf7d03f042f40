// Store costs: reads served from the memory copy, and one frame's writes committed to SQLite.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/store/store.h"

namespace {

// Owns a fresh temporary folder and deletes it with its contents on destruction. Declare it before
// the store that lives in it: locals are destroyed in reverse order, so the store goes first and
// the folder after it.
class BenchDir {
 public:
  BenchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-store-bench-XXXXXX").string();
    // The path is kept only when the folder was really created, so the destructor never removes a
    // folder this object did not make.
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~BenchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Keys shaped like the game's per-level keys.
std::vector<std::string> LevelKeys(const char* prefix, int count) {
  std::vector<std::string> keys;
  for (int i = 0; i < count; ++i) keys.push_back(prefix + std::to_string(i));
  return keys;
}

// One iteration = 1,000,000 reads (half GetInt, half GetFloat) of existing keys.
void BM_Store_CachedReads(benchmark::State& state) {
  BenchDir dir;
  auto store = qm::OpenStore(dir.path());
  // Without this check the figure could describe a store that does not write to SQLite.
  if (!store->IsPersistent()) {
    state.SkipWithError("no SQLite store");
    return;
  }
  const auto stars = LevelKeys("Star", 64);
  const auto minutes = LevelKeys("Minutes", 64);
  for (int i = 0; i < 64; ++i) {
    store->SetInt(stars[i], i % 4);
    store->SetFloat(minutes[i], static_cast<float>(i) * 0.25f);
  }
  // Commits the set-up writes now, so none of them are pending when the timed reads start.
  store->Flush();
  constexpr int kReads = 1'000'000;
  for (auto _ : state) {
    long long sum = 0;
    float fsum = 0;
    for (int i = 0; i < kReads / 2; ++i) {
      // The mask wraps the index over the 64 keys (i = 64 reads the first again) and works only
      // while that count is a power of two. Each pass makes two reads, hence the loop to kReads /
      // 2.
      sum += store->GetInt(stars[i & 63]);
      fsum += store->GetFloat(minutes[i & 63]);
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(fsum);
  }
  state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_Store_CachedReads)->Unit(benchmark::kMillisecond);

// One iteration = one frame: 100 sets of changed values, then the flush that commits them.
void BM_Store_FlushFrame(benchmark::State& state) {
  BenchDir dir;
  auto store = qm::OpenStore(dir.path());
  if (!store->IsPersistent()) {
    state.SkipWithError("no SQLite store");
    return;
  }
  const auto keys = LevelKeys("Key", 100);
  int frame = 0;
  for (auto _ : state) {
    // Moving the frame number on changes every value from the last flush: key 0 gets 1 and then 2,
    // key 1 gets 1.5 and then 2.5.
    ++frame;
    for (int i = 0; i < 100; ++i) {
      if (i % 2 == 0) {
        store->SetInt(keys[i], frame + i);
      } else {
        store->SetFloat(keys[i], static_cast<float>(frame) + 0.5f);
      }
    }
    if (!store->Flush()) state.SkipWithError("flush failed");
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_Store_FlushFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
