// The render subsystem headless: the null backend keeps state and draws nothing; culling and
// sorting of the draw lists; settings; trails and particles.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/render_subsystem.h"
#include "platform/render/renderer.h"
#include "platform/render/settings.h"
#include "test_folder.h"

namespace qm {
namespace {

// The filter gets only a primitive name, so the mesh keeps the default shape of "box". No world is
// passed in: callers need a World alive first.
MeshRenderer* MakeBox(const char* name, Vector3 pos, const Asset<Material>& m) {
  GameObject* go = GameObject::Create(name);
  go->transform()->SetPosition(pos);
  auto* f = go->AddComponent<MeshFilter>();
  f->primitive = "box";
  auto* r = go->AddComponent<MeshRenderer>();
  r->SetSharedMaterial(m);
  return r;
}

// Screen, QualitySettings and RenderSettings are static state that outlives a World, so they are
// reset on both sides of every test. Otherwise one test's resolution or fog would show up in the
// next.
class NullRenderer : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::Reset();
    QualitySettings::Reset();
    RenderSettings::Reset();
    // The subsystem must come after the resets, because adding it is what gives Screen its
    // 800x600; a later Screen::Reset() would put the default size back.
    render = world.AddSubsystem(RenderSubsystem::CreateNull(800, 600));
  }
  void TearDown() override {
    Screen::Reset();
    QualitySettings::Reset();
    RenderSettings::Reset();
  }
  World world;
  RenderSubsystem* render = nullptr;
};

TEST_F(NullRenderer, KeepsStateAndDrawsNothing) {
  EXPECT_STREQ(render->backendName(), "null");
  EXPECT_FALSE(render->drawsPixels());
  EXPECT_EQ(Screen::width(), 800);
  EXPECT_EQ(Screen::height(), 600);

  GameObject* camGo = GameObject::Create("Main Camera");
  camGo->SetTag("MainCamera");
  auto* cam = camGo->AddComponent<Camera>();
  cam->fieldOfView = 74;
  auto* sun = GameObject::Create("Sun")->AddComponent<Light>();
  sun->type = LightType::Directional;
  sun->color = Color::black();
  auto sky = Asset<Material>(std::make_shared<Material>("sky"));
  RenderSettings::skybox = sky;
  RenderSettings::fog = true;
  auto paint = Asset<Material>(std::make_shared<Material>());
  // The box stands straight ahead of the camera, so the zero draw calls expected below come from
  // the backend and not from culling.
  MeshRenderer* box = MakeBox("box", {0, 0, 5}, paint);
  box->material()->SetFloat("_Intensity", 0.5f);
  QualitySettings::SetAntiAliasing(4);
  QualitySettings::SetVSyncCount(0);
  Screen::SetResolution(1024, 576, true);

  // Each Step renders one frame, hence the count of 3 below.
  for (int i = 0; i < 3; ++i) world.Step(0.02);

  EXPECT_EQ(render->framesRendered(), 3u);
  EXPECT_EQ(render->stats().cameras, 1);
  EXPECT_EQ(render->stats().drawCalls, 0);
  EXPECT_EQ(Camera::main(), cam);
  EXPECT_EQ(cam->fieldOfView, 74);
  EXPECT_EQ(Light::allLights(), std::vector<Light*>{sun});
  EXPECT_EQ(sun->color, Color::black());
  EXPECT_TRUE(RenderSettings::skybox == sky);
  EXPECT_TRUE(RenderSettings::fog);
  EXPECT_EQ(box->material()->GetFloat("_Intensity"), 0.5f);
  EXPECT_EQ(QualitySettings::antiAliasing(), 4);
  EXPECT_EQ(QualitySettings::vSyncCount(), 0);
  EXPECT_EQ(Screen::width(), 1024);
  EXPECT_EQ(Screen::height(), 576);
  EXPECT_TRUE(Screen::fullScreen());
  // The camera's aspect follows the new resolution: 1024/576 is about 1.78, where the initial
  // 800x600 would give 1.33.
  EXPECT_NEAR(cam->aspect(), 1024.0f / 576.0f, 1e-5f);
}

TEST_F(NullRenderer, ScreenshotIsRefusedAndNoFileAppears) {
  const test::OwnFolder folder("qm-null-renderer");
  auto file = folder / "shot.png";
  LogCapture log;
  EXPECT_FALSE(render->RequestScreenshot(file.string()));
  // A frame is run after the refusal so that a request still queued by mistake would have its
  // chance to write the file before the check.
  world.Step(0.02);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "screenshot not written"));
  EXPECT_FALSE(render->screenshotPending());
}

TEST_F(NullRenderer, OverlaysRunInOrderOncePerFrameAndCanBeRemoved) {
  std::string calls;
  // Only the first handle is kept, as it is the one removed later. The callbacks capture the local
  // string by reference, so the world must not step after the test body ends.
  int a = render->AddOverlay([&] { calls += 'a'; });
  render->AddOverlay([&] { calls += 'b'; });
  world.Step(0.02);
  EXPECT_EQ(calls, "ab");
  render->RemoveOverlay(a);
  world.Step(0.02);
  // The second frame adds just 'b' to "ab", which shows that removing one overlay leaves the other
  // registered.
  EXPECT_EQ(calls, "abb");
}

// ---- Draw lists ------------------------------------------------------------------------------
class DrawLists : public ::testing::Test {
 protected:
  // No render subsystem is added here: the tests call BuildDrawList directly with this camera. The
  // far plane at 100 is what puts the box at z = 150 out of reach.
  void SetUp() override {
    Screen::Reset();
    GameObject* go = GameObject::Create("cam");
    cam = go->AddComponent<Camera>();
    cam->farClipPlane = 100;
    opaqueA = Asset<Material>(std::make_shared<Material>("standard"));
    opaqueB = Asset<Material>(std::make_shared<Material>("unlit"));
    glass = Asset<Material>(std::make_shared<Material>("standard"));
    // glass uses the same "standard" shader name as opaqueA; the queue value alone sends its items
    // to the transparent list.
    glass->renderQueue = 3000;
  }
  World world;
  Camera* cam = nullptr;
  Asset<Material> opaqueA, opaqueB, glass;
  // Items hold plain material pointers, which is why the tests compare them with get() on the
  // assets above.
  DrawList list;
  RenderStats stats;
};

TEST_F(DrawLists, CullsWhatTheCameraCannotSeeButKeepsNearbyShadowCasters) {
  MeshRenderer* ahead = MakeBox("ahead", {0, 0, 10}, opaqueA);
  MakeBox("behind", {0, 0, -10}, opaqueA);
  MakeBox("aside", {100, 0, 10}, opaqueA);
  MakeBox("beyond far", {0, 0, 150}, opaqueA);
  // Its centre is above the view, but its lower far edge pokes into it.
  MakeBox("edge", {0, 0.9f, 0.3f}, opaqueA);
  MeshRenderer* off = MakeBox("disabled", {0, 0, 12}, opaqueA);
  off->SetEnabled(false);
  MeshRenderer* noMat = MakeBox("no material", {0, 0, 14}, opaqueA);
  // Takes away the material MakeBox assigned, leaving an enabled renderer with no slot to draw.
  noMat->SetSharedMaterials({});

  // Of the seven boxes, "ahead" and "edge" are visible and "behind", "aside" and "beyond far" are
  // culled. The disabled box and the one without material count as neither, and they cast no
  // shadow although both are within 20 m.
  BuildDrawList(*cam, list, stats, 20.0f);
  ASSERT_EQ(list.opaque.size(), 2u);
  EXPECT_EQ(stats.visibleRenderers, 2);
  EXPECT_EQ(stats.culledRenderers, 3);
  bool sawAhead = false;
  // Searches the whole list instead of reading a fixed index, so the test does not depend on the
  // order of the two items.
  for (const DrawItem& it : list.opaque) sawAhead |= it.worldBounds.center.z == 10.0f;
  EXPECT_TRUE(sawAhead);
  (void)ahead;
  // Casters within 20 m of the camera, seen or not: ahead, behind, edge.
  EXPECT_EQ(list.casters.size(), 3u);
}

TEST_F(DrawLists, OpaqueGroupsByStateAndBlendedSortsBackToFront) {
  MakeBox("a1", {0, 0, 10}, opaqueA);
  MakeBox("b1", {1, 0, 11}, opaqueB);
  MakeBox("a2", {-1, 0, 12}, opaqueA);
  MakeBox("g near", {0, 0, 5}, glass);
  MakeBox("g far", {0, 0, 30}, glass);
  MakeBox("g mid", {0, 0, 15}, glass);
  // By depth alone the opaque boxes would come out A, B, A (z = 10, 11, 12), so the expected A, A,
  // B proves grouping by material. The glass boxes were created at 5, 30, 15, so neither creation
  // order nor its reverse passes for back to front.
  BuildDrawList(*cam, list, stats, 0.0f);
  ASSERT_EQ(list.opaque.size(), 3u);
  // The two items of one material are neighbours (one state change for both).
  EXPECT_EQ(list.opaque[0].material, opaqueA.get());
  EXPECT_EQ(list.opaque[1].material, opaqueA.get());
  EXPECT_EQ(list.opaque[2].material, opaqueB.get());
  ASSERT_EQ(list.transparent.size(), 3u);
  EXPECT_FLOAT_EQ(list.transparent[0].worldBounds.center.z, 30.0f);
  EXPECT_FLOAT_EQ(list.transparent[1].worldBounds.center.z, 15.0f);
  EXPECT_FLOAT_EQ(list.transparent[2].worldBounds.center.z, 5.0f);
  EXPECT_TRUE(list.casters.empty());  // shadow distance 0
}

TEST_F(DrawLists, OneItemPerSubMeshWithItsOwnSlot) {
  // Works on a copy of the primitive, so splitting its triangles cannot change a mesh used
  // elsewhere.
  auto mesh = std::make_shared<Mesh>(*Primitives::Box());
  // The indices must be copied out by value: the next call replaces the list of submesh 0, and the
  // call after it still reads from the old one.
  std::vector<std::uint32_t> all = mesh->GetTriangles(0);
  // Six indices are two triangles; the rest of the box goes to submesh 1.
  mesh->SetTriangles({all.begin(), all.begin() + 6}, 0);
  mesh->SetTriangles({all.begin() + 6, all.end()}, 1);
  GameObject* go = GameObject::Create("two slots");
  go->transform()->SetPosition({0, 0, 10});
  go->AddComponent<MeshFilter>()->SetMesh(mesh);
  auto* r = go->AddComponent<MeshRenderer>();
  r->SetSharedMaterials({opaqueA, opaqueB});
  BuildDrawList(*cam, list, stats, 0.0f);
  ASSERT_EQ(list.opaque.size(), 2u);
  EXPECT_NE(list.opaque[0].subMesh, list.opaque[1].subMesh);
  for (const auto& it : list.opaque) EXPECT_EQ(it.material, it.subMesh == 0 ? opaqueA.get() : opaqueB.get());
}

// ---- Settings --------------------------------------------------------------------------------
TEST(QualitySettingsTest, MultisamplingTakesOnlySupportedCounts) {
  QualitySettings::Reset();
  // Unsupported counts round down to the nearest of 0, 2, 4 and 8: 3 becomes 2, 6 becomes 4, 16
  // becomes 8, and negatives become 0.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 2}, {4, 4}, {6, 4}, {8, 8}, {16, 8}, {-3, 0}};
  for (auto [in, out] : cases) {
    QualitySettings::SetAntiAliasing(in);
    EXPECT_EQ(QualitySettings::antiAliasing(), out) << in;
  }
  // Levels out of range are clamped at both ends: 99 gives the last named level, and -1 below
  // gives 0.
  QualitySettings::SetQualityLevel(99);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), static_cast<int>(QualitySettings::names().size()) - 1);
  QualitySettings::SetAntiAliasing(0);
  QualitySettings::SetQualityLevel(4, false);  // no expensive changes: multisampling stays
  EXPECT_EQ(QualitySettings::antiAliasing(), 0);
  QualitySettings::SetQualityLevel(-1);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
  EXPECT_FALSE(QualitySettings::shadows());
  QualitySettings::Reset();
}

TEST(ScreenTest, RefusesEmptySizes) {
  Screen::Reset();
  LogCapture log;
  Screen::SetResolution(0, 720, false);
  EXPECT_EQ(Screen::width(), 1280);
  // Left unset on purpose of the check: a refused size leaves no request, so TakeRequest returns
  // false and nothing reads them.
  int w, h;
  bool full;
  EXPECT_FALSE(Screen::TakeRequest(w, h, full));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "refused"));
}

// ---- Trails and particles ----------------------------------------------------------------------
TEST(TrailTest, LaysPointsAsItMovesAndForgetsThemAfterItsTime) {
  World world;
  GameObject* wheel = GameObject::Create("wheel");
  auto* trail = wheel->AddComponent<TrailRenderer>();
  trail->time = 1.0f;
  trail->minVertexDistance = 0.5f;
  // The first step lays a point where the wheel stands, without any movement.
  world.Step(0.02);
  EXPECT_EQ(trail->positionCount(), 1);
  wheel->transform()->SetPosition({0, 0, 0.2f});  // too short a step
  world.Step(0.02);
  EXPECT_EQ(trail->positionCount(), 1);
  for (int i = 1; i <= 4; ++i) {
    wheel->transform()->SetPosition({0, 0, static_cast<float>(i)});
    world.Step(0.1);
  }
  // The starting point plus one for each of the four moves, all longer than the 0.5 minimum.
  EXPECT_EQ(trail->positionCount(), 5);
  EXPECT_EQ(trail->points().back().position, (Vector3{0, 0, 4}));
  // Moving along +z, the trail's width runs along +x.
  EXPECT_EQ(trail->points().back().across, Vector3::right());
  trail->emitting = false;
  // The clock goes from 0.44 to 1.04 s. The first point, laid at 0.02, is 1.02 s old and gone; the
  // second, laid at 0.14, is 0.9 s old and stays.
  for (int i = 0; i < 6; ++i) world.Step(0.1);  // the first point is now just over 1 s old
  EXPECT_EQ(trail->positionCount(), 4);
  for (int i = 0; i < 10; ++i) world.Step(0.1);
  EXPECT_EQ(trail->positionCount(), 0);
  trail->emitting = true;
  world.Step(0.02);
  trail->Clear();
  EXPECT_EQ(trail->positionCount(), 0);
}

TEST(ParticleTest, BurstLivesItsLifetimeFallsAndRepeatsForTheSameSeed) {
  // Each call builds its own World and system with equal settings, so the two position lists can
  // differ only if the randomness does.
  auto run = [](std::vector<Vector3>& out) {
    World world;
    GameObject* go = GameObject::Create("sparks");
    go->transform()->SetEulerAngles({-90, 0, 0});  // forward points up
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->burstCount = 30;
    ps->maxParticles = 25;
    ps->startLifetime = 1.0f;
    ps->duration = 0.5f;
    ps->startSpeed = 4.0f;
    ps->spreadAngle = 20.0f;
    ps->Play();
    EXPECT_EQ(ps->particleCount(), 25);  // capped
    for (const auto& p : ps->particles()) EXPECT_GT(p.velocity.y, 3.0f * 0.6f * 0.9f);
    // 0.6 s lies past the 0.5 s duration but inside the 1 s lifetime: playing has ended while
    // particles are still in flight. The second loop reaches 1.2 s, when all have expired.
    for (int i = 0; i < 30; ++i) world.Step(0.02);  // 0.6 s
    for (const auto& p : ps->particles()) out.push_back(p.position);
    EXPECT_FALSE(ps->isPlaying());
    for (const auto& p : ps->particles()) EXPECT_LT(p.velocity.y, 4.0f);  // gravity slowed them
    for (int i = 0; i < 30; ++i) world.Step(0.02);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isAlive());
  };
  std::vector<Vector3> first, second;
  run(first);
  run(second);
  // Without this, two empty lists would compare equal and prove nothing.
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace qm
