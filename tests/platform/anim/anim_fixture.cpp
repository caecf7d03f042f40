/*
 * Turns JSON text into clips and controllers for the animation tests. A clip is parsed straight
 * from its text, but a controller names its clips by key, so their texts are first written as
 * files under a temporary content root.
 */
#include "anim_fixture.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/core/registration.h"
#include "test_folder.h"

namespace qm::test {

QM_REGISTER_TEST_COMPONENT(AnimProbe);

std::string AnimProbe::Stamp() {
  // Frame numbers are exact where scaled time in floating point is not.
  return std::to_string(Time::frameCount());
}

int AnimProbe::Count(const std::string& prefix) const {
  int n = 0;
  for (const std::string& c : calls) n += c.compare(0, prefix.size(), prefix) == 0;
  return n;
}

std::shared_ptr<AnimationClip> Clip(const std::string& json) {
  std::string error;
  auto c = AnimationClip::Parse(json, "test.clip.json", error);
  EXPECT_TRUE(c) << error;
  return c;
}

Asset<AnimationClip> ClipAsset(const std::string& json) { return Asset<AnimationClip>(Clip(json), "test"); }

Asset<AnimatorController> Controller(const std::string& json,
                                     const std::vector<std::pair<std::string, std::string>>& clips) {
  // Clips go through the asset cache under their keys, as a file path would.
  Assets::ClearCache();
  // Tests reuse keys such as "a" with different text, so the cache is emptied first; otherwise an
  // earlier clip could be found under the key.
  const test::OwnFolder folder("qm-anim");
  const auto& dir = folder.path();
  for (const auto& [key, text] : clips) std::ofstream(dir / (key + ".clip.json")) << text;
  std::string oldRoot = Assets::ContentRoot();
  Assets::SetContentRoot(dir.string());
  std::string error;
  auto c = AnimatorController::Parse(json, "test.controller.json", error);
  // Restored before the check, so later loads see the usual root even when parsing failed.
  Assets::SetContentRoot(oldRoot);
  EXPECT_TRUE(c) << error;
  return Asset<AnimatorController>(c, "test");
}

AnimTest::AnimTest() { Log::SetEcho(false); }
AnimTest::~AnimTest() {
  Time::SetTimeScale(1.0f);
  Log::SetEcho(true);
}

}  // namespace qm::test
