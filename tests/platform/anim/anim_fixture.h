#pragma once
// Shared by the animation tests: a registered component with animatable fields and bindable
// operations that record their calls, and builders for clips and controllers from text.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/anim/animation_clip.h"
#include "platform/anim/animator_controller.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace qm::test {

class AnimProbe final : public Component {
  QM_COMPONENT(AnimProbe)

 public:
  float value = 0;
  int count = 0;
  bool flag = false;
  Vector3 offset;
  Color tint;
  std::string note;  // not animatable
  std::vector<std::string> calls;
  // Run inside OnAnimationOver (to deactivate the object, jump to another state...).
  std::function<void()> onOver;

  template <class V>
  void Reflect(V& v) {
    v.Field("value", value);
    v.Field("count", count);
    v.Field("flag", flag);
    v.Field("offset", offset);
    v.Field("tint", tint);
    v.Field("note", note);
    v.Method("OnAnimationOver", &AnimProbe::OnAnimationOver);
    v.Method("Mark", &AnimProbe::Mark);
    v.Method("Amount", &AnimProbe::Amount);
  }
  void OnAnimationOver() {
    calls.push_back("over@" + Stamp());
    if (onOver) onOver();
  }
  void Mark(const std::string& s) { calls.push_back("mark " + s + "@" + Stamp()); }
  void Amount(float f) { calls.push_back("amount " + std::to_string(static_cast<int>(f * 100))); }
  int Count(const std::string& prefix) const;

 private:
  static std::string Stamp();
};

// Parses clip text (fails the test on a parse error).
std::shared_ptr<AnimationClip> Clip(const std::string& json);
Asset<AnimationClip> ClipAsset(const std::string& json);

// A controller from text whose states name clips by keys of `clips` ("clip": "a").
Asset<AnimatorController> Controller(const std::string& json,
                                     const std::vector<std::pair<std::string, std::string>>& clips);

// A fresh world (manual clock) with the log echo off; steps of `dt` seconds.
class AnimTest : public ::testing::Test {
 protected:
  AnimTest();
  ~AnimTest() override;
  void Steps(int n, double dt) {
    for (int i = 0; i < n; ++i) world.Step(dt);
  }
  World world;
  LogCapture log;
};

}  // namespace qm::test
