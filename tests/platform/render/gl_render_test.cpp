// The OpenGL backend on a real context: a lit box on a plane, written as a PNG and read back.
// Needs a display (ctest runs this binary under xvfb-run as well); without one every test
// skips. QM_RENDER_SHOT names where the scene's PNG goes (default: the temp folder).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <unistd.h>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/render_subsystem.h"
#include "platform/render/renderer.h"
#include "platform/render/settings.h"
#include "platform/render/window.h"
#include "alloc_counter.h"
#include "test_folder.h"

namespace qm {
namespace {

float Luma(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

class GLScene : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::Reset();
    QualitySettings::Reset();
    QualitySettings::SetRenderScale(1);  // the automatic scale would follow this machine's load
    RenderSettings::Reset();
    WindowOptions o;
    o.title = "render test";
    o.width = 640;
    o.height = 360;
    o.resizable = false;
    std::string error;
    window = Window::Create(o, error);
    if (!window) GTEST_SKIP() << "no display: " << error;
    render = world.AddSubsystem(RenderSubsystem::CreateOpenGL(*window, error));
    ASSERT_NE(render, nullptr) << error;
    BuildScene();
  }
  void TearDown() override {
    Screen::Reset();
    QualitySettings::Reset();
    RenderSettings::Reset();
  }

  static Asset<Material> Lit(Color c) {
    auto m = std::make_shared<Material>("standard");
    m->SetColor("_Color", c);
    return Asset<Material>(m);
  }

  void BuildScene() {
    GameObject* ground = GameObject::Create("Ground");
    auto* gf = ground->AddComponent<MeshFilter>();
    gf->primitive = "plane";
    gf->shape.size = {20, 0, 20};
    ground->AddComponent<MeshRenderer>()->SetSharedMaterial(Lit({0.6f, 0.6f, 0.6f}));

    box = GameObject::Create("Box");
    box->transform()->SetPosition({0, 0.5f, 0});
    box->AddComponent<MeshFilter>()->primitive = "box";
    box->AddComponent<MeshRenderer>()->SetSharedMaterial(Lit({0.85f, 0.1f, 0.1f}));

    // The sun shines from the right (+x) and above, so the box's shadow falls to its left.
    GameObject* sunGo = GameObject::Create("Sun");
    sunGo->transform()->SetEulerAngles({45, -90, 0});
    sun = sunGo->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->intensity = 1.0f;
    sun->shadows = LightShadows::Soft;

    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    camGo->transform()->SetPosition({0, 3, -6});
    camGo->transform()->LookAt(Vector3{0, 0.5f, 0});
    cam = camGo->AddComponent<Camera>();
  }

  std::string Shot(const char* name) {
    const char* env = std::getenv("QM_RENDER_SHOT");
    if (env && *env && std::string(name) == "scene") return env;
    // A folder of the case's own: ctest runs this binary under xvfb-run and alone at once.
    return (shots.path() / (std::string(name) + ".png")).string();
  }
  // The next frame, rendered and read back from its screenshot; null (the case failed) when it
  // could not be written or read.
  std::shared_ptr<Texture> RenderShot(const char* name) {
    const std::string file = Shot(name);
    std::filesystem::remove(file);
    EXPECT_TRUE(render->RequestScreenshot(file));
    world.Step(0.02);
    std::string error;
    auto png = Texture::LoadFile(file, error);
    EXPECT_NE(png, nullptr) << error;
    return png;
  }
  test::OwnFolder shots{"qm-render-gl"};

  std::unique_ptr<Window> window;
  World world;
  RenderSubsystem* render = nullptr;
  GameObject* box = nullptr;
  Light* sun = nullptr;
  Camera* cam = nullptr;
};

TEST_F(GLScene, LitBoxOnAPlaneWithItsShadowInTheScreenshot) {
  const std::string file = Shot("scene");
  std::filesystem::remove(file);
  world.Step(0.02);
  ASSERT_TRUE(render->RequestScreenshot(file));
  EXPECT_TRUE(render->screenshotPending());
  world.Step(0.02);
  EXPECT_FALSE(render->screenshotPending());
  EXPECT_EQ(render->lastScreenshot(), file);
  EXPECT_GE(render->stats().drawCalls, 3);  // the sky, the ground and the box at least
  EXPECT_GT(render->stats().shadowCasters, 0);

  std::string error;
  auto png = Texture::LoadFile(file, error);
  ASSERT_NE(png, nullptr) << error;
  ASSERT_EQ(png->width(), Screen::width());
  ASSERT_EQ(png->height(), Screen::height());
  auto at = [&](Vector3 world) {
    Vector3 s = cam->WorldToScreenPoint(world);
    return png->GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  // Top of the image is sky (blue), not ground: the rows are the right way up.
  Color sky = png->GetPixel(png->width() / 2, png->height() - 3);
  EXPECT_GT(sky.b, sky.r + 0.1f);
  // The box's front face, turned away from the sun and lit by the ambient light: dark but red.
  Color face = at({0, 0.5f, -0.5f});
  EXPECT_GT(face.r, 0.15f);
  EXPECT_GT(face.r, 3.0f * std::max(face.g, face.b));
  // The sunlit top is brighter than the front face away from the sun.
  EXPECT_GT(Luma(at({0.2f, 1.0f, 0})), Luma(face));
  // Ground in the box's shadow (left of it) is darker than open ground in front of it.
  Color shadow = at({-1.0f, 0, 0});
  Color lit = at({-1.0f, 0, -2.0f});
  EXPECT_LT(Luma(shadow), Luma(lit) * 0.8f) << "shadow " << Luma(shadow) << " lit " << Luma(lit);
}

// The sun's shadow map is kept while nothing it depends on changes; a moved, deformed, added
// or hidden caster or a turned sun must still show in the very next frame.
TEST_F(GLScene, ShadowMapIsReusedOnlyWhileNothingMoved) {
  auto frame = [&]() { return RenderShot("shadow_reuse"); };
  auto luma = [&](const std::shared_ptr<Texture>& png, Vector3 world) {
    Vector3 s = cam->WorldToScreenPoint(world);
    return Luma(png->GetPixel(static_cast<int>(s.x), static_cast<int>(s.y)));
  };
  const Vector3 left{-1.0f, 0, 0}, right{1.0f, 0, 0}, open{-1.0f, 0, -2.0f};
  // The box's own mesh, so editing it leaves the shared primitive alone.
  auto* filter = box->GetComponent<MeshFilter>();
  auto own = std::make_shared<Mesh>(*filter->sharedMesh());
  filter->SetMesh(own);

  auto first = frame();
  ASSERT_NE(first, nullptr);
  const int firstDraws = render->stats().drawCalls;
  auto steady = frame();
  ASSERT_NE(steady, nullptr);
  EXPECT_LT(render->stats().drawCalls, firstDraws) << "an unchanged shadow map is drawn again";
  EXPECT_LT(luma(steady, left), luma(steady, open) * 0.8f) << "the kept map lost the shadow";

  struct Change {
    const char* what;
    std::function<void()> apply;
    Vector3 shaded, unshaded;
  };
  const Change changes[] = {
      {"caster moved", [&] { box->transform()->SetPosition({3, 0.5f, 0}); }, {2.0f, 0, 0}, left},
      {"sun turned", [&] {
         box->transform()->SetPosition({0, 0.5f, 0});
         sun->transform()->SetEulerAngles({45, 90, 0});  // now from the left: shadow to the right
       }, right, left},
      {"mesh deformed", [&] {
         // Twice as tall, edited in place: the shadow now reaches 2 m right of the centre.
         for (Vector3& v : own->vertices) v.y = v.y > 0 ? 1.5f : v.y;
         own->RecalculateBounds();
         own->MarkChanged();
       }, {1.75f, 0, 0}, left},
      // The map is mended only where casters came, went or moved: these must show too.
      {"caster added", [&] {
         GameObject* other = GameObject::Create("Other");
         other->transform()->SetPosition({-3, 0.5f, 0});
         other->AddComponent<MeshFilter>()->primitive = "box";
         other->AddComponent<MeshRenderer>()->SetSharedMaterial(Lit({0.2f, 0.7f, 0.2f}));
       }, {-2.0f, 0, 0}, left},
      {"caster hidden", [&] { box->SetActive(false); }, {-2.0f, 0, 0}, {1.75f, 0, 0}},
  };
  for (const Change& c : changes) {
    c.apply();
    auto png = frame();
    ASSERT_NE(png, nullptr) << c.what;
    EXPECT_LT(luma(png, c.shaded), luma(png, open) * 0.8f) << c.what << ": shadow missing";
    EXPECT_GT(luma(png, c.unshaded), luma(png, open) * 0.8f) << c.what << ": stale shadow left behind";
  }
}

TEST_F(GLScene, OverlaysDrawBeforeTheScreenshotIsTaken) {
  const std::string file = Shot("overlay");
  LogCapture log;
  render->AddOverlay([] { Log::Info("overlay drawn"); });
  render->RequestScreenshot(file);
  world.Step(0.02);
  ASSERT_GE(log.entries().size(), 2u);
  int overlayAt = -1, shotAt = -1;
  for (int i = 0; i < static_cast<int>(log.entries().size()); ++i) {
    if (log.entries()[i].text == "overlay drawn" && overlayAt < 0) overlayAt = i;
    if (log.entries()[i].text.find("screenshot written") != std::string::npos) shotAt = i;
  }
  EXPECT_GE(overlayAt, 0);
  EXPECT_GT(shotAt, overlayAt);
  std::filesystem::remove(file);
}

// At half scale the scene costs a quarter of the fragments, the frame keeps the window's size
// and everything stays where it was on screen.
TEST_F(GLScene, RenderScaleDrawsTheSceneSmallerIntoTheFullFrame) {
  render->SetCountShadedPixels(true);
  auto shadedAt = [&](float scale) {
    QualitySettings::SetRenderScale(scale);
    for (int i = 0; i < 3; ++i) world.Step(0.02);
    render->WaitIdle();
    world.Step(0.02);  // counts arrive a frame late
    EXPECT_FLOAT_EQ(QualitySettings::appliedRenderScale(), scale);
    return static_cast<double>(render->stats().shadedPixels);
  };
  // 0.9, not 1: at full scale without effects the scene goes straight to the window, where
  // fragments are not counted.
  const double most = shadedAt(0.9f);
  const double half = shadedAt(0.5f);
  EXPECT_GT(most, 0.5 * 0.81 * Screen::width() * Screen::height());
  EXPECT_NEAR(half / most, (0.5 * 0.5) / (0.9 * 0.9), 0.05) << half << " of " << most;
  auto png = RenderShot("half");
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->width(), Screen::width());
  EXPECT_EQ(png->height(), Screen::height());
  const Vector3 s = cam->WorldToScreenPoint({0, 0.5f, -0.5f});
  const Color face = png->GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
  EXPECT_GT(face.r, 3.0f * std::max(face.g, face.b)) << "the box's face is where it was";
  const Color sky = png->GetPixel(png->width() / 2, png->height() - 3);
  EXPECT_GT(sky.b, sky.r + 0.1f);
}

TEST_F(GLScene, EffectsMultisamplingAndDynamicGeometryRender) {
  cam->gameObject()->AddComponent<Bloom>();
  cam->gameObject()->AddComponent<SunShafts>();
  const char* grade = std::getenv("QM_RENDER_GRADE_SATURATION");
  cam->gameObject()->AddComponent<ColorGrading>()->saturation = grade ? std::strtof(grade, nullptr) : 0.0f;
  QualitySettings::SetAntiAliasing(4);
  RenderSettings::fog = true;
  GameObject* wheel = GameObject::Create("wheel");
  wheel->AddComponent<TrailRenderer>();
  auto* sparks = GameObject::Create("sparks")->AddComponent<ParticleSystem>();
  auto glow = std::make_shared<Material>("glow");
  glow->SetColor("_Color", {0.2f, 0.4f, 1.0f, 1});
  auto* under = GameObject::Create("underglow")->AddComponent<Projector>();
  under->material = Asset<Material>(glow);
  under->transform()->SetEulerAngles({90, 0, 0});
  under->transform()->SetPosition({2, 0.3f, 0});
  auto* lamp = GameObject::Create("lamp")->AddComponent<Light>();
  lamp->type = LightType::Spot;
  lamp->transform()->SetPosition({2, 2, -1});
  lamp->transform()->SetEulerAngles({90, 0, 0});
  sparks->Play();
  for (int i = 0; i < 5; ++i) {
    wheel->transform()->SetPosition({-2, 0.01f, static_cast<float>(i) * 0.5f});
    world.Step(0.02);
  }
  auto png = RenderShot("effects");  // left in place to be looked at
  ASSERT_NE(png, nullptr);
  if (grade) return;  // a run for looking at the picture in colour
  // Colour grading with no saturation leaves a grey image: even the red box.
  Vector3 s = cam->WorldToScreenPoint({0, 0.5f, -0.5f});
  Color face = png->GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
  EXPECT_NEAR(face.r, face.g, 0.03f);
  EXPECT_NEAR(face.g, face.b, 0.03f);
}

// A camera that carries the screen effects has every pass and composite compiled in its first
// frame, so switching an effect on in the settings, or the sun coming into view for the shafts,
// compiles nothing in play.
TEST_F(GLScene, ScreenEffectsSwitchedOnLaterCompileNothing) {
  QualitySettings::SetRenderScale(0.75f);  // the scene through the renderer's own target throughout
  auto* bloom = cam->gameObject()->AddComponent<Bloom>();
  auto* shafts = cam->gameObject()->AddComponent<SunShafts>();
  auto* grade = cam->gameObject()->AddComponent<ColorGrading>();
  bloom->SetEnabled(false);
  shafts->SetEnabled(false);
  grade->SetEnabled(false);
  world.Step(0.02);
  EXPECT_GE(render->stats().variantsWarmed, 11) << "three passes and eight composites";
  const int firstDraws = render->stats().drawCalls;
  for (int mask = 1; mask < 8; ++mask) {
    bloom->SetEnabled(mask & 1);
    shafts->SetEnabled(mask & 2);
    grade->SetEnabled(mask & 4);
    world.Step(0.02);
    EXPECT_EQ(render->stats().coldDraws, 0) << "effects " << mask;
    EXPECT_EQ(render->stats().variantsWarmed, 0) << "effects " << mask << ": warmed again";
  }
  bloom->SetEnabled(true);
  world.Step(0.02);
  EXPECT_GT(render->stats().drawCalls, firstDraws) << "bloom's passes are drawn";
}

// Skid marks and sparks first appear well into a run; their program is compiled in the first
// frame, before any of them exists.
TEST_F(GLScene, DynamicGeometryFirstDrawnInPlayCompilesNothing) {
  world.Step(0.02);
  EXPECT_GT(render->stats().variantsWarmed, 0);
  GameObject* wheel = GameObject::Create("wheel");
  wheel->AddComponent<TrailRenderer>();  // no material: blended
  auto* sparks = GameObject::Create("sparks")->AddComponent<ParticleSystem>();  // additive glow
  sparks->Play();
  int cold = 0;
  for (int i = 0; i < 5; ++i) {
    wheel->transform()->SetPosition({-2, 0.01f, static_cast<float>(i) * 0.5f});
    world.Step(0.02);
    cold += render->stats().coldDraws;
  }
  EXPECT_EQ(cold, 0);
  world.Step(0.02);
  const int before = render->stats().drawCalls;
  wheel->SetActive(false);
  sparks->gameObject()->SetActive(false);
  world.Step(0.02);
  EXPECT_LT(render->stats().drawCalls, before) << "the trail and the sparks were drawn";
}

TEST_F(GLScene, NightSkyMaterialAndAStreetLampLightTheScene) {
  auto night = std::make_shared<Material>("sky");
  night->SetColor("_SkyColor", {0.01f, 0.01f, 0.04f});
  night->SetColor("_HorizonColor", {0.05f, 0.05f, 0.1f});
  night->SetColor("_GroundColor", {0.02f, 0.02f, 0.02f});
  RenderSettings::skybox = Asset<Material>(night);
  RenderSettings::ambientLight = {0.05f, 0.05f, 0.08f};
  sun->color = Color::black();
  auto* lamp = GameObject::Create("_LightV")->AddComponent<Light>();
  lamp->type = LightType::Point;
  lamp->color = {1.0f, 0.85f, 0.5f};
  lamp->intensity = 2.0f;
  lamp->range = 4.0f;
  lamp->transform()->SetPosition({2, 1, -2});
  auto png = RenderShot("night");
  ASSERT_NE(png, nullptr);
  auto at = [&](Vector3 w) {
    Vector3 s = cam->WorldToScreenPoint(w);
    return png->GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  EXPECT_LT(Luma(png->GetPixel(png->width() / 2, png->height() - 3)), 0.1f);  // the night sky
  Color underLamp = at({2, 0, -2}), far = at({-3, 0, -2});
  EXPECT_GT(Luma(underLamp), Luma(far) + 0.2f) << Luma(underLamp) << " vs " << Luma(far);
  EXPECT_GT(underLamp.r, underLamp.b);  // warm light
}

// The ground plane is left out of the shadow map (nothing lies below it), but a flat caster
// above the floor, such as a canopy, must still shade the ground under it.
TEST_F(GLScene, RaisedFlatCasterStillShadowsTheGround) {
  GameObject* canopy = GameObject::Create("Canopy");
  canopy->transform()->SetPosition({-3, 1.5f, 0});
  auto* f = canopy->AddComponent<MeshFilter>();
  f->primitive = "plane";
  f->shape.size = {1.5f, 0, 1.5f};
  canopy->AddComponent<MeshRenderer>()->SetSharedMaterial(Lit({0.3f, 0.3f, 0.8f}));
  auto png = RenderShot("canopy");
  ASSERT_NE(png, nullptr);
  auto luma = [&](Vector3 w) {
    Vector3 s = cam->WorldToScreenPoint(w);
    return Luma(png->GetPixel(static_cast<int>(s.x), static_cast<int>(s.y)));
  };
  // The sun at 45 degrees from +x: the canopy's shadow lies 1.5 m towards -x.
  EXPECT_LT(luma({-4.5f, 0, 0}), luma({-4.5f, 0, -2.0f}) * 0.8f);
  EXPECT_LT(luma({-1.0f, 0, 0}), luma({-1.0f, 0, -2.0f}) * 0.8f);  // the box's shadow too
}

// A rolling wheel's box dips below the ground as it turns (a third of its radius at 45
// degrees). The ground must stay out of the shadow map all the same: each turn then mends only
// the wheel's corner of the map, instead of drawing the whole map with the ground in it.
TEST_F(GLScene, TurningWheelMendsOnlyItsCornerOfTheShadowMap) {
  GameObject* wheel = GameObject::Create("Wheel");
  auto* f = wheel->AddComponent<MeshFilter>();
  f->primitive = "cylinder";
  f->shape.radius = 0.35f;
  f->shape.height = 0.25f;
  wheel->AddComponent<MeshRenderer>()->SetSharedMaterial(Lit({0.1f, 0.1f, 0.1f}));
  auto turn = [&](float degrees) {
    wheel->transform()->SetPosition({2, 0.35f, -1});
    wheel->transform()->SetEulerAngles({degrees, 0, 90});  // axle along x, rolling about it
  };
  turn(0);
  ASSERT_NE(RenderShot("wheel"), nullptr);
  const std::int64_t whole = render->stats().shadowTexels;
  EXPECT_GT(whole, 0) << "the first frame draws the map";
  for (float degrees : {15.0f, 30.0f, 45.0f, 60.0f}) {
    turn(degrees);
    ASSERT_NE(RenderShot("wheel"), nullptr);
    EXPECT_GT(render->stats().shadowTexels, 0) << degrees << " degrees: the turned wheel is not mended";
    // The wheel's corner is a few hundred texels; the ground's 20 m, a twentieth of the map.
    EXPECT_LT(render->stats().shadowTexels, whole / 200) << degrees << " degrees: the ground was drawn again";
  }
}

// Each draw takes the lamps that reach it, so a row of boxes each with its own lamp is lit
// box by box, more lamps than one draw can take.
TEST_F(GLScene, EveryBoxIsLitByItsOwnLampBeyondEightLamps) {
  box->SetActive(false);
  RenderSettings::ambientLight = {0.1f, 0.1f, 0.1f};
  sun->color = Color::black();
  std::vector<Light*> lamps;
  std::vector<Vector3> faces;
  for (int i = 0; i < 11; ++i) {
    const float x = static_cast<float>(i - 5);
    GameObject* b = GameObject::Create("Box");
    b->transform()->SetPosition({x, 0.2f, 0});
    b->transform()->SetLocalScale({0.4f, 0.4f, 0.4f});
    b->AddComponent<MeshFilter>()->primitive = "box";
    b->AddComponent<MeshRenderer>()->SetSharedMaterial(Lit({0.8f, 0.8f, 0.8f}));
    Light* l = GameObject::Create("Lamp")->AddComponent<Light>();
    l->type = LightType::Point;
    l->range = 0.9f;  // reaches its box's front face, not the neighbours
    l->transform()->SetPosition({x, 0.2f, -0.6f});
    lamps.push_back(l);
    faces.push_back({x, 0.2f, -0.2f});
  }
  auto shot = [&](float intensity) {
    for (Light* l : lamps) l->intensity = intensity;
    auto png = RenderShot("lamps");
    std::vector<float> out;
    for (Vector3 w : faces) {
      Vector3 s = cam->WorldToScreenPoint(w);
      out.push_back(png ? Luma(png->GetPixel(static_cast<int>(s.x), static_cast<int>(s.y))) : 0.0f);
    }
    return out;
  };
  const std::vector<float> dark = shot(0.0f), lit = shot(3.0f);
  for (std::size_t i = 0; i < faces.size(); ++i)
    EXPECT_GT(lit[i], dark[i] + 0.15f) << "box " << i << ": " << lit[i] << " vs " << dark[i];
}

// Every lamp count and shadow state of the materials a frame meets is compiled in that frame,
// so lamps that come into reach later (headlights, a street corner) stall no frame of play.
TEST_F(GLScene, ShaderVariantsAreCompiledAheadOfTheirFirstUse) {
  world.Step(0.02);
  EXPECT_GT(render->stats().coldDraws, 0) << "the first frame meets its variants";
  EXPECT_GT(render->stats().variantsWarmed, 0);
  // A see-through pane: a new kind (blended), met once, warmed with it.
  auto glass = std::make_shared<Material>("standard");
  glass->SetColor("_Color", {0.5f, 0.7f, 1.0f, 0.4f});
  glass->renderQueue = 3000;
  GameObject* pane = GameObject::Create("Pane");
  pane->transform()->SetPosition({1.5f, 0.5f, -1.0f});
  pane->AddComponent<MeshFilter>()->primitive = "box";
  pane->AddComponent<MeshRenderer>()->SetSharedMaterial(Asset<Material>(glass));
  std::vector<Light*> lamps;
  for (int i = 0; i < 5; ++i) {
    Light* l = GameObject::Create("Lamp")->AddComponent<Light>();
    l->type = i % 2 ? LightType::Spot : LightType::Point;
    l->intensity = 0;  // off: out of every draw
    l->range = 6;
    l->transform()->SetPosition({static_cast<float>(i) - 2.0f, 1.5f, -1.0f});
    l->transform()->LookAt(Vector3{0, 0, 0});
    lamps.push_back(l);
  }
  world.Step(0.02);
  EXPECT_EQ(render->stats().coldDraws, 1) << "the pane's first frame";
  world.Step(0.02);
  EXPECT_EQ(render->stats().variantsWarmed, 0) << "each kind is warmed once";
  // The lamps come on one by one: each frame needs variants with more lamps, none compiled.
  for (std::size_t on = 1; on <= lamps.size(); ++on) {
    lamps[on - 1]->intensity = 1;
    world.Step(0.02);
    EXPECT_EQ(render->stats().coldDraws, 0) << on << " lamps";
  }
}

TEST_F(GLScene, SteadyFrameAllocatesNothing) {
  if (!test::CountingAllocations()) GTEST_SKIP() << "allocation counting is off under the address sanitizer";
  for (int i = 0; i < 5; ++i) world.Step(0.02);  // caches and lists grow to the scene
  test::StartCountingAllocations();
  for (int i = 0; i < 3; ++i) {
    render->Render();
    render->Present();
  }
  EXPECT_EQ(test::StopCountingAllocations(), 0);
}

TEST(NullRendererAllocations, SteadyFrameAllocatesNothing) {
  if (!test::CountingAllocations()) GTEST_SKIP() << "allocation counting is off under the address sanitizer";
  World world;
  auto* render = world.AddSubsystem(RenderSubsystem::CreateNull());
  GameObject::Create("cam")->AddComponent<Camera>();
  for (int i = 0; i < 20; ++i) {
    GameObject* go = GameObject::Create("box");
    go->AddComponent<MeshFilter>()->primitive = "box";
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(Asset<Material>(std::make_shared<Material>()));
  }
  world.Step(0.02);
  test::StartCountingAllocations();
  render->Render();
  render->Present();
  EXPECT_EQ(test::StopCountingAllocations(), 0);
}

}  // namespace
}  // namespace qm
