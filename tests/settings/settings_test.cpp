// The settings panel, its scene-start loader and the frame-rate displays, in the real
// SettingsRoom scene (panel over two cars) and the Showroom (loader only), tapped through the
// interface like a player would.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/keys.h"
#include "game_world.h"
#include "platform/audio/audio.h"
#include "platform/core/gameobject.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/settings.h"
#include "platform/ui/widgets.h"
#include "game/caption_events.h"
#include "platform/ui/canvas.h"
#include "settings/accessibility.h"
#include "settings/fps.h"
#include "settings/settings.h"
#include "settings/settings_loader.h"

namespace Quillmoor {
namespace {

using Stored = std::vector<std::pair<Keys::IntKey, int>>;

// Runs the real scenes with the engine settings at their defaults. QualitySettings and Screen are
// static state that outlives a test, so they are reset both before and after: a test neither sees
// what an earlier one set nor leaves its own values behind.
class SettingsScene : public Testing::GameWorldTest {
 protected:
  SettingsScene() { ResetEngine(); }
  ~SettingsScene() override { ResetEngine(); }
  static void ResetEngine() {
    qm::QualitySettings::Reset();
    qm::Screen::Reset();
  }

  // The stored values must be in place before the scene starts, because the panel and the loader
  // take their first state from them. The short run afterwards gives both some frames to apply
  // what they read.
  void Open(const std::string& scene, const Stored& stored = {}) {
    for (const auto& [key, value] : stored) Keys::Set(key, value);
    Start();
    StartScene(scene);
    Run(0.1);
  }
  static qm::Camera* MainCamera() { return qm::GameObject::FindWithTag("MainCamera")->GetComponent<qm::Camera>(); }
  template <class T>
  static bool EffectOn() {
    return MainCamera()->GetComponent<T>()->enabled();
  }
  // A destroyed component can still be found on the camera for a while, so the ones already marked
  // for destruction are left out. Otherwise an overlay just switched off would still be counted.
  static int Overlays() {
    int n = 0;
    for (FPS* f : MainCamera()->GetComponents<FPS>()) n += f->destroyPending() ? 0 : 1;
    return n;
  }
  static qm::Toggle* SwitchNamed(const std::string& name) { return qm::GameObject::Find(name)->GetComponent<qm::Toggle>(); }
  static qm::Dropdown* ListNamed(const std::string& name) { return qm::GameObject::Find(name)->GetComponent<qm::Dropdown>(); }
  static bool AmbientPlaying() {
    return qm::FindObjectOfType<SettingsLoader>()->AmbiantSound->isPlaying();
  }
  static Settings* Panel() { return qm::FindObjectOfType<Settings>(); }
};

TEST_F(SettingsScene, FreshStoreStartsWithEverySwitchOffAndTheFirstOptions) {
  // Values other than 0 are set first, so that the zeros checked below prove that opening the
  // panel applied the empty store, rather than that nothing happened.
  qm::QualitySettings::SetAntiAliasing(4);
  qm::QualitySettings::SetMasterTextureLimit(2);
  Open("SettingsRoom");
  for (const char* name : {"AmbientToggle", "ShaftToggle", "GradingToggle", "BloomToggle", "FpsToggle", "VsyncToggle"})
    EXPECT_FALSE(SwitchNamed(name)->isOn()) << name;
  EXPECT_FALSE(EffectOn<qm::Bloom>());
  EXPECT_FALSE(EffectOn<qm::SunShafts>());
  EXPECT_FALSE(EffectOn<qm::ColorGrading>());
  EXPECT_EQ(Overlays(), 0);
  EXPECT_FALSE(AmbientPlaying());
  EXPECT_EQ(qm::QualitySettings::vSyncCount(), 0);
  EXPECT_EQ(qm::QualitySettings::antiAliasing(), 0);
  EXPECT_EQ(qm::QualitySettings::masterTextureLimit(), 0);
  // Quality is the exception: the panel shows the engine level in effect, not "Very Low".
  EXPECT_EQ(ListNamed("QualityDrop")->value(), 3);
  EXPECT_EQ(qm::QualitySettings::GetQualityLevel(), 3);
  EXPECT_EQ(ListNamed("ResolutionDrop")->value(), 0);
  EXPECT_EQ(qm::Screen::width(), 1280);
  EXPECT_EQ(qm::Screen::height(), 720);
  EXPECT_TRUE(qm::Screen::fullScreen());
  for (qm::Camera* c : qm::FindObjectsOfType<qm::Camera>(true)) EXPECT_FLOAT_EQ(c->aspect(), 16.0f / 9.0f);
}

TEST_F(SettingsScene, EachSwitchStoresThreeOrZeroAndTakesEffect) {
  Open("SettingsRoom");
  const struct {
    const char* toggle;
    Keys::IntKey key;
    std::function<bool()> inEffect;
  } cases[] = {
      {"BloomToggle", Keys::kBloom, [] { return EffectOn<qm::Bloom>(); }},
      {"ShaftToggle", Keys::kShaft, [] { return EffectOn<qm::SunShafts>(); }},
      {"GradingToggle", Keys::kColorGrading, [] { return EffectOn<qm::ColorGrading>(); }},
      {"FpsToggle", Keys::kShowFps, [] { return Overlays() == 1; }},
      {"VsyncToggle", Keys::kVSync, [] { return qm::QualitySettings::vSyncCount() == 1; }},
      {"AmbientToggle", Keys::kAmbientSound, [] { return AmbientPlaying(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toggle);
    ASSERT_TRUE(Click(c.toggle));
    Run(0.05);
    EXPECT_EQ(Keys::Get(c.key), 3);
    EXPECT_TRUE(c.inEffect());
    ASSERT_TRUE(Click(c.toggle));
    Run(0.05);
    EXPECT_EQ(Keys::Get(c.key), 0);
    EXPECT_FALSE(c.inEffect());
  }
}

TEST_F(SettingsScene, DropDownChoicesStoreTheirIndexAndApplyIt) {
  Open("SettingsRoom");
  // Nothing picked yet: the panel shows the level in effect and stores nothing.
  EXPECT_EQ(ListNamed("QualityDrop")->value(), qm::QualitySettings::GetQualityLevel());
  EXPECT_FALSE(Keys::Has(Keys::kQuality));
  // SetValue notifies the panel as a player's choice would; the panel stores the index and applies
  // what it stands for. The two need not be equal: anti-aliasing index 2 means 4 samples,
  // resolution index 1 means 1600 by 900.
  ListNamed("QualityDrop")->SetValue(1);
  EXPECT_EQ(Keys::Get(Keys::kQuality), 1);
  EXPECT_EQ(qm::QualitySettings::GetQualityLevel(), 1);
  ListNamed("AaDrop")->SetValue(2);
  EXPECT_EQ(Keys::Get(Keys::kAntiAliasing), 2);
  EXPECT_EQ(qm::QualitySettings::antiAliasing(), 4);
  ListNamed("TextureDrop")->SetValue(1);
  EXPECT_EQ(Keys::Get(Keys::kTextureSampler), 1);
  EXPECT_EQ(qm::QualitySettings::masterTextureLimit(), 1);
  MainCamera()->SetAspect(1.25f);
  ListNamed("ResolutionDrop")->SetValue(1);
  EXPECT_EQ(Keys::Get(Keys::kResolution), 1);
  EXPECT_EQ(qm::Screen::width(), 1600);
  EXPECT_EQ(qm::Screen::height(), 900);
  EXPECT_FLOAT_EQ(MainCamera()->aspect(), 16.0f / 9.0f) << "any resolution forces 16:9";
}

// Until the player picks a 3D resolution the engine's own choice stands (the command line's
// --render-scale, or automatic); a pick is stored and applied, and comes back next time.
TEST_F(SettingsScene, RenderScaleIsLeftAloneUntilPickedThenStoredAndApplied) {
  qm::QualitySettings::SetRenderScale(0.6f);
  Open("SettingsRoom");
  EXPECT_FLOAT_EQ(qm::QualitySettings::renderScale(), 0.6f);
  EXPECT_FALSE(Keys::Has(Keys::kRenderScale));
  // Pairs of list index and resulting scale. Index 0 gives 0.0 and is stored like the others, so
  // picking it is not the same as having picked nothing.
  const std::pair<int, float> picks[] = {{3, 0.7f}, {0, 0.0f}, {4, 0.5f}};
  for (auto [index, scale] : picks) {
    ListNamed("RenderScaleDrop")->SetValue(index);
    EXPECT_EQ(Keys::Get(Keys::kRenderScale), index);
    EXPECT_FLOAT_EQ(qm::QualitySettings::renderScale(), scale) << index;
  }
  // The last pick, index 4, had left 0.5 in effect. Starting again from 1.0, an update that took 9
  // for 0 or for 4 would show as a change.
  qm::QualitySettings::SetRenderScale(1.0f);
  Keys::Set(Keys::kRenderScale, 9);  // not an option: changes nothing
  Panel()->UpdateSettings("RenderScale");
  EXPECT_FLOAT_EQ(qm::QualitySettings::renderScale(), 1.0f);
}

TEST_F(SettingsScene, StoredValuesBeyondTheOptionsSettleOnTheLastOption) {
  // A stored switch of 1 is off; drop-downs keep their values within their options and the
  // panel stores what it shows.
  Open("SettingsRoom", {{Keys::kBloom, 1}, {Keys::kQuality, 99}, {Keys::kResolution, 7},
                        {Keys::kAntiAliasing, 4}, {Keys::kTextureSampler, -2}});
  EXPECT_FALSE(SwitchNamed("BloomToggle")->isOn());
  EXPECT_FALSE(EffectOn<qm::Bloom>());
  // Quality 99 becomes 5, resolution 7 becomes 2 (1920 wide), anti-aliasing 4 becomes 3 (8
  // samples) and texture -2 ends as limit 0. The corrected index is written back, so the keys are
  // checked as well as the engine.
  EXPECT_EQ(Keys::Get(Keys::kQuality), 5);
  EXPECT_EQ(qm::QualitySettings::GetQualityLevel(), 5);
  EXPECT_EQ(Keys::Get(Keys::kResolution), 2);
  EXPECT_EQ(qm::Screen::width(), 1920);
  EXPECT_EQ(Keys::Get(Keys::kAntiAliasing), 3);
  EXPECT_EQ(qm::QualitySettings::antiAliasing(), 8);
  EXPECT_EQ(qm::QualitySettings::masterTextureLimit(), 0);
}

// Calls UpdateSettings directly, past the drop-downs that would hold the values within their
// options. Each setting is first given a state that a wrong update would alter.
TEST_F(SettingsScene, ValuesTheEngineCannotUseChangeNothing) {
  Open("SettingsRoom");
  qm::QualitySettings::SetAntiAliasing(2);
  qm::QualitySettings::SetVSyncCount(1);
  // Resolution index 2 keeps its width but loses its height here, so the pair is incomplete and
  // the 1024 by 600 window must stay.
  Panel()->resolutionListHeight.pop_back();  // lists shorter than the options: scene data gone wrong
  qm::Screen::SetResolution(1024, 600, false);
  // 4 is one past the last anti-aliasing option, and the 1 stored for vertical sync is neither of
  // the switch values 0 and 3.
  Keys::Set(Keys::kAntiAliasing, 4);
  Keys::Set(Keys::kVSync, 1);
  Keys::Set(Keys::kResolution, 2);
  for (const char* name : {"AntiAliasing", "vSync", "Resolution", "NoSuchSetting"}) Panel()->UpdateSettings(name);
  EXPECT_EQ(qm::QualitySettings::antiAliasing(), 2);
  EXPECT_EQ(qm::QualitySettings::vSyncCount(), 1);
  EXPECT_EQ(qm::Screen::width(), 1024);
  EXPECT_FALSE(qm::Screen::fullScreen());
}

TEST_F(SettingsScene, FrameRateOverlayOnTwiceAndOffOnceLeavesNone) {
  Open("SettingsRoom");
  Keys::Set(Keys::kShowFps, 3);
  // The second call finds an overlay on the camera and must not add another. A single switch-off
  // then has to clear it; Frame lets the destruction finish, because the last check looks at the
  // components themselves and not at Overlays, which skips pending ones.
  Panel()->UpdateSettings("ShowFPS");
  Panel()->UpdateSettings("ShowFPS");
  EXPECT_EQ(Overlays(), 1);
  Keys::Set(Keys::kShowFps, 0);
  Panel()->UpdateSettings("ShowFPS");
  Frame();
  EXPECT_TRUE(MainCamera()->GetComponents<FPS>().empty());
}

TEST_F(SettingsScene, StoredSwitchesComeBackWhenThePanelOpensAgain) {
  Open("SettingsRoom", {{Keys::kBloom, 3}, {Keys::kShowFps, 3}, {Keys::kVSync, 3}});
  EXPECT_TRUE(SwitchNamed("BloomToggle")->isOn());
  EXPECT_TRUE(EffectOn<qm::Bloom>());
  EXPECT_EQ(Overlays(), 1);
  EXPECT_EQ(qm::QualitySettings::vSyncCount(), 1);
  ASSERT_TRUE(Click("CloseButton"));
  Frame();
  EXPECT_FALSE(qm::GameObject::Find("CloseButton")) << "the panel hides";
  EXPECT_EQ(Keys::Get(Keys::kBloom), 3) << "closing keeps the choices";
}

// Each switch gets its own code (its position + 1), one bit of it per pattern: any two switches
// are stored differently in at least one pattern, so a switch read from another's key shows (or
// applies) the wrong state there.
class SettingsKeysApart : public SettingsScene, public ::testing::WithParamInterface<int> {
 protected:
  struct Switch {
    const char* toggle;
    Keys::IntKey key;
    std::function<bool()> inEffect;
  };
  static std::vector<Switch> Switches() {
    return {
        {"AmbientToggle", Keys::kAmbientSound, [] { return AmbientPlaying(); }},
        {"ShaftToggle", Keys::kShaft, [] { return EffectOn<qm::SunShafts>(); }},
        {"GradingToggle", Keys::kColorGrading, [] { return EffectOn<qm::ColorGrading>(); }},
        {"BloomToggle", Keys::kBloom, [] { return EffectOn<qm::Bloom>(); }},
        {"FpsToggle", Keys::kShowFps, [] { return Overlays() == 1; }},
        {"VsyncToggle", Keys::kVSync, [] { return qm::QualitySettings::vSyncCount() == 1; }},
    };
  }
  // Takes bit number GetParam() of the code i + 1. For i = 2 the code is 3, binary 011: on in
  // patterns 0 and 1, off in pattern 2. Counting from 1 avoids the code 0, whose switch would be
  // off in every pattern and so never seen working.
  static bool OnAt(std::size_t i) { return (((i + 1) >> GetParam()) & 1) != 0; }
};

TEST_P(SettingsKeysApart, ThePanelReadsAndAppliesEachSwitchFromItsOwnKey) {
  const std::vector<Switch> switches = Switches();
  Stored stored;
  for (std::size_t i = 0; i < switches.size(); ++i) stored.push_back({switches[i].key, OnAt(i) ? 3 : 0});
  Open("SettingsRoom", stored);
  for (std::size_t i = 0; i < switches.size(); ++i) {
    SCOPED_TRACE(switches[i].toggle);
    EXPECT_EQ(SwitchNamed(switches[i].toggle)->isOn(), OnAt(i));
    EXPECT_EQ(switches[i].inEffect(), OnAt(i));
  }
}

TEST_P(SettingsKeysApart, TheLoaderAppliesSoundShaftsAndBloomEachFromItsOwnKey) {
  // The loader's three switches, coded as the panel's first three.
  Open("Showroom", {{Keys::kAmbientSound, OnAt(0) ? 3 : 0}, {Keys::kShaft, OnAt(1) ? 3 : 0}, {Keys::kBloom, OnAt(2) ? 3 : 0}});
  // The codes here are 1, 2 and 3, so pattern 0 has sound and bloom on, pattern 1 has shafts and
  // bloom on, and pattern 2 has all three off.
  EXPECT_EQ(AmbientPlaying(), OnAt(0));
  EXPECT_EQ(EffectOn<qm::SunShafts>(), OnAt(1));
  EXPECT_EQ(EffectOn<qm::Bloom>(), OnAt(2));
}

// Three bits hold the codes 1 to 6 of the present switches and one more, 7. An eighth switch would
// get code 8, which needs a pattern 3 here.
INSTANTIATE_TEST_SUITE_P(EachBitOfTheCodes, SettingsKeysApart, ::testing::Values(0, 1, 2));


TEST_F(SettingsScene, LoaderAppliesSoundShaftsBloomAndTheFrameRateOnly) {
  // Differs from the stored 0, so a loader that applied vertical sync would show up. In the same
  // way the stored resolution 2 would give a width of 1920 instead of 1280.
  qm::QualitySettings::SetVSyncCount(1);
  Open("Showroom", {{Keys::kShaft, 3}, {Keys::kBloom, 3}, {Keys::kColorGrading, 3}, {Keys::kVSync, 0},
                    {Keys::kResolution, 2}, {Keys::kAmbientSound, 3}, {Keys::kShowFps, 3}});
  EXPECT_TRUE(AmbientPlaying());
  EXPECT_TRUE(EffectOn<qm::SunShafts>());
  EXPECT_TRUE(EffectOn<qm::Bloom>());
  EXPECT_EQ(Overlays(), 1) << "the stored frame-rate switch holds in a scene without the panel";
  EXPECT_FALSE(EffectOn<qm::ColorGrading>()) << "left to the panel";
  EXPECT_EQ(qm::QualitySettings::vSyncCount(), 1) << "left to the panel";
  EXPECT_EQ(qm::Screen::width(), 1280) << "left to the panel";
}

// ---- accessibility -------------------------------------------------------------------------
TEST_F(SettingsScene, CaptionsNameEachCueForAWhileOnlyWhenSwitchedOn) {
  Open("Showroom", {{Keys::kCaptions, 3}});
  CaptionDisplay* display = MainCamera()->GetComponent<CaptionDisplay>();
  ASSERT_NE(display, nullptr) << "the stored switch puts the captions on the scene's camera";
  // The repeated alarm keeps its place as the first line but starts its three seconds again. 3.5 s
  // after the last two cues both lines have run out.
  CaptionEvents::Send("Touch alarm");
  Run(1.0);
  CaptionEvents::Send("Touch alarm");  // again: one line, renewed
  CaptionEvents::Send("Coin");
  ASSERT_EQ(display->shown().size(), 2u);
  EXPECT_EQ(display->shown()[0].text, "Touch alarm");
  EXPECT_EQ(display->shown()[1].text, "Coin");
  Run(3.5);
  EXPECT_TRUE(display->shown().empty()) << "each caption goes after three seconds";
  for (const char* c : {"a", "b", "c", "d"}) CaptionEvents::Send(c);
  EXPECT_EQ(display->shown().size(), 3u) << "at most three lines";
  // The box stays on the left edge between the counters and the steering wheel.
  const qm::Rect box = CaptionDisplay::BoxRect(3);
  // Measured with three lines, the most that are shown at once. At 1280 by 720 the right edge must
  // stay below 384, and the box must lie between y 288 and 396.
  EXPECT_LT(box.x + box.width, qm::Screen::width() * 0.3f);
  EXPECT_GT(box.y, qm::Screen::height() * 0.4f);
  EXPECT_LT(box.y + box.height, qm::Screen::height() * 0.55f);
}

TEST_F(SettingsScene, WithCaptionsOffNoDisplayIsAdded) {
  Open("Showroom");
  EXPECT_EQ(MainCamera()->GetComponent<CaptionDisplay>(), nullptr);
  CaptionEvents::Send("Coin");  // no listener: nothing happens
}

TEST_F(SettingsScene, TheInterfaceSizeIsStoredAndGrowsOnlyAsFarAsTheLayoutsFit) {
  Open("Showroom", {});
  struct Case {
    int w, h;
    float requested, applied;
  };
  // The canvas scale of a 1280x720-reference canvas matching half width, half height.
  const Case cases[] = {
      {1280, 720, 1.0f, 1.0f},  {1280, 720, 0.8f, 0.8f},  {1280, 720, 0.5f, 0.8f},  // kept to 0.8 at least
      {1280, 720, 1.5f, 720.0f / 644.0f},  // grows until the canvas is 644 high
      {960, 720, 1.5f, 1.0f},              // a 4:3 canvas is as narrow as the layouts allow already
      {2560, 1440, 1.1f, 1.1f},
  };
  // At 1280 by 720 the base scale is 1, so the size may grow until 720 / scale comes down to 644,
  // a factor of about 1.118. 2560 by 1440 doubles both sides and the base with them, leaving the
  // same limit, so 1.1 passes uncut.
  for (const Case& c : cases) {
    qm::Screen::SetResolution(c.w, c.h, false);
    Keys::Set(Keys::kInterfaceScale, c.requested);
    AccessibilitySettings::ApplyStored(nullptr);
    const float base = qm::CanvasScaleFor({float(c.w), float(c.h)}, {1280, 720}, 0.5f);
    EXPECT_NEAR(qm::InterfaceScale::Applied(base), c.applied, 1e-3f) << c.w << "x" << c.h << " at " << c.requested;
  }
  // The interface scale is static too and ResetEngine has no call for it, so it is put back by
  // hand for the tests that follow.
  qm::Screen::Reset();
  qm::InterfaceScale::Set(1.0f);
}

// ---- frame-rate displays ------------------------------------------------------------------
class FrameRate : public ::testing::Test {
 protected:
  // The displays are tested in a bare world, with preferences kept in memory. The store is a
  // member, so it is built before the constructor body installs it, and the destructor takes it
  // out again before it is destroyed.
  FrameRate() { qm::Prefs::Install(&store); }
  ~FrameRate() override { qm::Prefs::Install(nullptr); }
  qm::MemoryStore store;
  qm::World world;
};

TEST_F(FrameRate, OverlaySmoothsTheFrameTime) {
  FPS* fps = qm::GameObject::Create("Camera")->AddComponent<FPS>();
  // Smoothing needs many frames to approach the true value; after 200 the remaining error must be
  // within 0.0001 s. 1000 / 60 = 16.67 ms, shown as 16.7.
  for (int i = 0; i < 200; ++i) world.Step(1.0 / 60.0);
  EXPECT_NEAR(fps->deltaTime, 1.0f / 60.0f, 1e-4f);
  EXPECT_EQ(fps->Text(), "16.7 ms (60 fps)");
}

TEST_F(FrameRate, DisplayShowsTheMeanRateInItsColourAndDigits) {
  // The digits are held between 0 and 10: 12 gives ten decimals and -3 gives none. Green is
  // expected at 64 and 32 frames a second, red at 20 and yellow at 8.
  const struct {
    double frame;
    int digits;
    const char* text;
    qm::Color color;
  } cases[] = {
      {1.0 / 64, 1, "64.0", {0, 1, 0, 1}},
      {1.0 / 20, 0, "20", {1, 0, 0, 1}},
      {1.0 / 8, 12, "8.0000000000", {1, 235.0f / 255, 4.0f / 255, 1}},
      {1.0 / 32, -3, "32", {0, 1, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FPSDisplay* d = qm::GameObject::Create("Display")->AddComponent<FPSDisplay>();
    d->nbDecimal = c.digits;
    for (int i = 0; i < 40; ++i) world.Step(c.frame);
    EXPECT_NEAR(d->GetFps(), 1.0 / c.frame, 1e-3);
    EXPECT_EQ(d->text(), c.text);
    EXPECT_EQ(d->shownColor(), c.color);
    qm::Destroy(d->gameObject());
  }
}

}  // namespace
}  // namespace Quillmoor
