// The OpenAL Soft backend rendered through the loopback device (no sound card needed): what
// is heard, on which side, and silence after a stop.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/openal_backend.h"
#include "platform/core/gameobject.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"

namespace qm {
namespace {

// A steady 500 Hz sine: every 20 ms frame holds whole cycles, so levels compare exactly.
std::shared_ptr<AudioClip> Tone() {
  std::vector<float> v(48000);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 500 * i / 48000.0));
  return std::make_shared<AudioClip>("tone", 1, 48000, std::move(v));
}

struct Levels {
  double left = 0, right = 0;
};

class OpenALTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto b = OpenALBackend::OpenLoopback(48000, &error);
    if (!b) GTEST_SKIP() << "OpenAL loopback not available: " << error;
    al = b.get();
    world = std::make_unique<World>();
    world->AddSubsystem(std::make_unique<AudioSubsystem>(std::move(b)));
    listener = GameObject::Create("camera");
    listener->AddComponent<AudioListener>();
  }
  // One frame of 20 ms, and the RMS of each channel over what it rendered.
  Levels Frame() {
    world->Step(0.02);
    std::vector<float> buf(960 * 2);
    al->Render(buf.data(), 960);
    Levels l;
    for (std::size_t i = 0; i < buf.size(); i += 2) {
      l.left += buf[i] * buf[i];
      l.right += buf[i + 1] * buf[i + 1];
    }
    l.left = std::sqrt(l.left / 960);
    l.right = std::sqrt(l.right / 960);
    return l;
  }
  AudioSource* Source(Vector3 at, float blend) {
    GameObject* go = GameObject::Create("speaker");
    go->transform()->SetPosition(at);
    auto* s = go->AddComponent<AudioSource>();
    s->clip = Asset<AudioClip>(Tone());
    s->loop = true;
    s->spatialBlend = blend;
    s->Play();
    return s;
  }

  std::unique_ptr<World> world;
  OpenALBackend* al = nullptr;
  GameObject* listener = nullptr;
};

TEST_F(OpenALTest, TwoDimensionalSourceIsCentredAndStopsSilently) {
  EXPECT_STREQ(al->name(), "openal-loopback");
  Levels quiet = Frame();
  EXPECT_EQ(quiet.left + quiet.right, 0.0);
  AudioSource* s = Source({50, 0, 0}, 0.0f);  // 2D: position ignored
  Frame();
  Levels l = Frame();
  EXPECT_GT(l.left, 0.01);
  EXPECT_NEAR(l.left, l.right, 0.05 * l.left);
  EXPECT_EQ(al->activeVoices(), 1);
  s->Stop();
  Frame();
  Frame();
  Levels after = Frame();
  EXPECT_LT(after.left + after.right, 1e-4);
  EXPECT_EQ(al->activeVoices(), 0);
}

// Catches a missing or doubled z flip: with the listener turned right (yaw 90, facing +x),
// a source straight ahead of the world (+z) is on its left.
TEST_F(OpenALTest, ThreeDimensionalSourcesPanByTheListenerPose) {
  struct Case {
    const char* name;
    float yaw;
    Vector3 source;
    bool louderRight;
  };
  for (Case c : {Case{"facing +z, source at +x", 0, {3, 0, 0}, true},
                 Case{"facing +z, source at -x", 0, {-3, 0, 0}, false},
                 Case{"facing +x, source at +z", 90, {0, 0, 3}, false},
                 Case{"facing +x, source at -z", 90, {0, 0, -3}, true}}) {
    SCOPED_TRACE(c.name);
    listener->transform()->SetRotation(Quaternion::Euler(0, c.yaw, 0));
    AudioSource* s = Source(c.source, 1.0f);
    Frame();
    Levels l = Frame();
    EXPECT_GT(l.left + l.right, 0.01);
    if (c.louderRight) EXPECT_GT(l.right, 1.5 * l.left);
    else EXPECT_GT(l.left, 1.5 * l.right);
    Destroy(s->gameObject());
    Frame();
  }
}

TEST_F(OpenALTest, DistanceAndListenerVolumeLowerTheLevel) {
  AudioSource* s = Source({0, 0, 2}, 1.0f);
  s->minDistance = 1;
  Frame();
  double near2 = Frame().left;
  s->transform()->SetPosition({0, 0, 8});
  Frame();
  double far8 = Frame().left;
  EXPECT_NEAR(far8 / near2, 0.25, 0.01);  // 1/distance rolloff
  AudioListener::volume = 0.5f;
  Frame();
  EXPECT_NEAR(Frame().left / far8, 0.5, 0.01);
}

// The device path on OpenAL Soft's null output, chosen before OpenAL first reads its settings
// (a driver given from outside wins).
[[maybe_unused]] const bool kNullOutput = (setenv("ALSOFT_DRIVERS", "null", 0), true);

TEST(OpenALDevice, NullOutputPlaysThroughTheSubsystem) {
  std::string error;
  auto dev = OpenALBackend::OpenDevice(&error);
  if (!dev) GTEST_SKIP() << "no OpenAL output device: " << error;
  EXPECT_STREQ(dev->name(), "openal");
  OpenALBackend* al = dev.get();
  World world;
  world.AddSubsystem(std::make_unique<AudioSubsystem>(std::move(dev)));
  GameObject* go = GameObject::Create("speaker");
  auto* s = go->AddComponent<AudioSource>();
  s->clip = Asset<AudioClip>(Tone());
  s->spatialBlend = 1.0f;
  s->Play();
  s->PlayOneShot(s->clip, 0.5f);
  world.Step(0.02);
  EXPECT_EQ(al->activeVoices(), 2);
  s->Stop();
  world.Step(0.02);
  EXPECT_EQ(al->activeVoices(), 0);
}

}  // namespace
}  // namespace qm
