// Rect layout, canvas scaling, fill geometry and the built-in sprites.

#include <cmath>
#include <cstdio>
#include <sys/stat.h>

#include "platform/render/texture.h"
#include "platform/ui/geometry.h"
#include "platform/ui/sprite.h"
#include "test_folder.h"
#include "ui_fixture.h"

namespace qm::test {
namespace {

// Checks by worked numbers how rects are placed under a canvas, how images become meshes, and how
// sprites are generated or loaded. The layout tests build objects on the fixture's canvas and read
// back screen rects; their numbers assume an 800 × 600 screen with the origin at the bottom left
// and y upwards. The geometry tests call BuildImageMesh with no canvas and judge the mesh by
// bounds, area and uv. The sprite tests sample pixels, and those that change the global content
// root put back the previous one. Rects are compared within 0.001 to allow for float rounding.
void ExpectRect(const Rect& got, const Rect& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
  EXPECT_NEAR(got.width, want.width, 1e-3f) << what;
  EXPECT_NEAR(got.height, want.height, 1e-3f) << what;
}

TEST_F(UiTest, AnchorsPivotAndSizePlaceTheRectInItsParent) {
  struct Case {
    const char* what;
    Vector2 anchorMin, anchorMax, pivot, pos, size;
    Rect screen;
  };
  // Size is the anchor span plus sizeDelta, and the pivot lands at the anchor plus the position.
  // Stretched with margins: 800 - 20 = 780 wide, centred on 400, so x = 400 - 390 = 10. Top-right
  // corner: the pivot sits at (795, 595), and taking off the 40 × 30 size gives (755, 565).
  const Case cases[] = {
      {"bottom-left anchored", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}},
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {350, 275, 100, 50}},
      {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {40, 30}, {755, 565, 40, 30}},
      {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {10, 10, 780, 580}},
      {"stretched across the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 60}, {0, 540, 800, 60}},
      {"pivot offsets the position", {0, 0}, {0, 0}, {1, 0}, {100, 0}, {40, 10}, {60, 0, 40, 10}},
  };
  GameObject* canvas = MakeCanvas();
  for (const Case& c : cases) {
    GameObject* go = GameObject::Create(c.what, canvas->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = c.anchorMin;
    rt->anchorMax = c.anchorMax;
    rt->pivot = c.pivot;
    rt->anchoredPosition = c.pos;
    rt->sizeDelta = c.size;
    ExpectRect(UiSubsystem::ScreenRectOf(go), c.screen, c.what);
    // The local rect has its origin at the pivot, so the centred 100 × 50 case must give (-50,
    // -25, 100, 50).
    ExpectRect(rt->rect(), Rect(-c.pivot.x * c.screen.width, -c.pivot.y * c.screen.height, c.screen.width, c.screen.height),
               std::string(c.what) + " (local)");
  }
}

TEST_F(UiTest, ChildrenLayOutInTheirParentsRect) {
  GameObject* canvas = MakeCanvas();
  GameObject* panel = MakeRect("panel", canvas, {100, 100, 200, 100});
  GameObject* fill = GameObject::Create("fill", panel->transform());
  fill->AddComponent<RectTransform>()->StretchToParent();
  GameObject* right = MakeRect("right", panel, {0, 0, 20, 20});
  // Moves the anchor to the middle of the panel's right edge: x = 100 + 200 = 300, y = 100 + 0.5 ×
  // 100 = 150. The rect starts there, so it lies outside its parent, which does not clip or shift
  // it.
  right->GetComponent<RectTransform>()->anchorMin = right->GetComponent<RectTransform>()->anchorMax = {1, 0.5f};
  GameObject* plain = GameObject::Create("no rect transform", panel->transform());

  ExpectRect(UiSubsystem::ScreenRectOf(fill), {100, 100, 200, 100}, "stretched child");
  ExpectRect(UiSubsystem::ScreenRectOf(right), {300, 150, 20, 20}, "anchored at the right middle");
  ExpectRect(UiSubsystem::ScreenRectOf(plain), {100, 100, 200, 100}, "object without a RectTransform fills its parent");

  GameObject* loose = GameObject::Create("not under a canvas");
  loose->AddComponent<RectTransform>();
  EXPECT_FALSE(UiSubsystem::IsOnCanvas(loose));
  // Off a canvas there is no screen rect to compute; the answer is an empty rect, not an error.
  EXPECT_EQ(UiSubsystem::ScreenRectOf(loose), Rect());
}

TEST_F(UiTest, ScaleWithScreenSizeFollowsTheReferenceResolution) {
  GameObject* canvasGo = MakeCanvas();
  Canvas* canvas = canvasGo->GetComponent<Canvas>();
  canvas->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  // 800 × 600 is twice 400 × 300 on both axes, so the scale is 2 whatever the blend of width and
  // height: 10 becomes 20 and 50 becomes 100. The canvas size, in its own units, stays 400 wide.
  canvas->referenceResolution = {400, 300};
  GameObject* box = MakeRect("box", canvasGo, {10, 10, 50, 50});
  ExpectRect(UiSubsystem::ScreenRectOf(box), {20, 20, 100, 100}, "twice the reference size");
  EXPECT_NEAR(canvas->canvasSize().x, 400, 1e-3f);

  // Width and height blend on a log scale.
  EXPECT_NEAR(CanvasScaleFor({1600, 600}, {800, 600}, 0.0f), 2.0f, 1e-5f);
  EXPECT_NEAR(CanvasScaleFor({1600, 600}, {800, 600}, 1.0f), 1.0f, 1e-5f);
  // The width ratio is 2 and the height ratio 1; halfway on a log scale is 2 to the power 0.5,
  // about 1.414, where a plain average would give 1.5.
  EXPECT_NEAR(CanvasScaleFor({1600, 600}, {800, 600}, 0.5f), std::sqrt(2.0f), 1e-5f);

  // A changed screen size is picked up without touching the canvas.
  Screen::SetCurrentSize(1200, 900);
  // 1200 / 400 and 900 / 300 are both 3, so 10 becomes 30 and 50 becomes 150.
  ExpectRect(UiSubsystem::ScreenRectOf(box), {30, 30, 150, 150}, "after a resize");

  canvas->scaleMode = CanvasScaleMode::ConstantPixelSize;
  canvas->scaleFactor = 0.5f;
  // In this mode the factor alone counts and the reference resolution drops out: 10 × 0.5 = 5, 50
  // × 0.5 = 25.
  ExpectRect(UiSubsystem::ScreenRectOf(box), {5, 5, 25, 25}, "constant pixel size");
}

TEST_F(UiTest, RotationAndScaleTurnTheRectAboutItsPivot) {
  GameObject* canvas = MakeCanvas();
  GameObject* go = GameObject::Create("wheel", canvas->transform());
  auto* rt = go->AddComponent<RectTransform>();
  rt->sizeDelta = {100, 50};  // centred on the screen at (400, 300)
  go->transform()->SetLocalScale({2, 2, 1});
  // Doubling 100 × 50 about (400, 300) reaches 100 to either side and 50 up and down, hence a
  // corner at (300, 250).
  ExpectRect(UiSubsystem::ScreenRectOf(go), {300, 250, 200, 100}, "scaled about the centre");

  go->transform()->SetLocalScale({1, 1, 1});
  go->transform()->SetLocalEulerAngles({0, 0, 90});
  // The screen rect is the upright box around the turned shape: 50 wide and 100 high about (400,
  // 300).
  ExpectRect(UiSubsystem::ScreenRectOf(go), {375, 250, 50, 100}, "a quarter turn swaps the sides");
  Vector3 corners[4];
  rt->GetWorldCorners(corners);
  // Positive z turns +x towards +y: the bottom-left corner moves to the bottom right.
  EXPECT_NEAR(corners[0].x, 425, 1e-3f);
  // The corner's offset from the pivot, (-50, -25), turns into (25, -50), which puts it at (425,
  // 250).
  EXPECT_NEAR(corners[0].y, 250, 1e-3f);
  EXPECT_TRUE(rt->ContainsScreenPoint({400, 340}));   // inside once turned
  EXPECT_FALSE(rt->ContainsScreenPoint({440, 300}));  // inside only before the turn
  Vector2 local;
  ASSERT_TRUE(rt->ScreenPointToLocalPoint({400, 340}, local));
  // The conversion undoes the turn: 40 above the pivot on screen is 40 along the rect's own x
  // axis.
  EXPECT_NEAR(local.x, 40, 1e-3f);
  EXPECT_NEAR(local.y, 0, 1e-3f);
}

// ---- Fill geometry ------------------------------------------------------------------------------
Rect Bounds(const UiMesh& m) {
  // The limits start inside out so that the first vertex replaces them. A mesh without vertices
  // would return these starting values, so call it only on a mesh that has some.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const UiVertex& v : m.vertices) {
    x0 = std::min(x0, v.pos.x);
    y0 = std::min(y0, v.pos.y);
    x1 = std::max(x1, v.pos.x);
    y1 = std::max(y1, v.pos.y);
  }
  return Rect::MinMax(x0, y0, x1, y1);
}

TEST(ImageGeometry, HorizontalAndVerticalFillRunFromTheirOrigin) {
  const Rect r{0, 0, 100, 40};
  // One mesh serves all the builds, so BuildImageMesh has to replace its contents; vertices kept
  // from the left-hand fill would widen the bounds expected for the right-hand one.
  UiMesh m;
  ImageShape s;
  s.type = ImageType::Filled;
  s.fillMethod = FillMethod::Horizontal;
  s.fillAmount = 0.25f;
  BuildImageMesh(r, s, m);
  ExpectRect(Bounds(m), {0, 0, 25, 40}, "from the left");
  EXPECT_NEAR(m.vertices[2].uv.x, 0.25f, 1e-6f);  // the texture is cut, not squeezed
  // Origin 1 is the far end: the quarter now covers x from 75 to 100. For a vertical fill, origin
  // 0 is the bottom.
  s.fillOrigin = 1;
  BuildImageMesh(r, s, m);
  ExpectRect(Bounds(m), {75, 0, 25, 40}, "from the right");
  s.fillMethod = FillMethod::Vertical;
  s.fillOrigin = 0;
  BuildImageMesh(r, s, m);
  ExpectRect(Bounds(m), {0, 0, 100, 10}, "from the bottom");

  s.fillMethod = FillMethod::Horizontal;
  s.fillAmount = 0.0f;
  BuildImageMesh(r, s, m);
  // A zero fill must give no triangles at all, not a sliver of zero width.
  EXPECT_TRUE(m.indices.empty());
  s.fillAmount = 7.0f;  // clamped
  BuildImageMesh(r, s, m);
  EXPECT_NEAR(m.Area(), 4000.0f, 1e-2f);
}

TEST(ImageGeometry, RadialFillStartsAtTheTopAndRunsClockwise) {
  const Rect r{0, 0, 100, 100};
  UiMesh m;
  ImageShape s;
  s.type = ImageType::Filled;
  s.fillMethod = FillMethod::Radial360;

  struct Case {
    float amount;
    float area;
  };
  // The sweep is even in angle, not in area: 216° ends on the bottom edge at tan(36°) × 50
  // left of the centre line.
  const float past = 0.5f * 50.0f * 50.0f * std::tan(36.0f * Mathf::Deg2Rad);
  // Half a turn covers the right half, 5000. At 0.6 the other 36° add a triangle with legs 50 and
  // about 36.3, some 908, so the total is near 5908 and not 6000. The other amounts end at a
  // corner or the middle of an edge, which makes their areas round numbers.
  for (const Case c : {Case{0.0f, 0.0f}, Case{0.125f, 1250.0f}, Case{0.25f, 2500.0f}, Case{0.6f, 5000.0f + past},
                       Case{0.625f, 6250.0f}, Case{1.0f, 10000.0f}}) {
    s.fillAmount = c.amount;
    BuildImageMesh(r, s, m);
    EXPECT_NEAR(m.Area(), c.area, 0.5f) << "amount " << c.amount;
  }

  // A quarter covers the top-right quadrant only: it starts straight up and turns right.
  s.fillAmount = 0.25f;
  BuildImageMesh(r, s, m);
  ExpectRect(Bounds(m), {50, 50, 50, 50}, "clockwise quarter");
  // An eighth reaches from the top centre to the top-right corner.
  s.fillAmount = 0.125f;
  BuildImageMesh(r, s, m);
  ExpectRect(Bounds(m), {50, 50, 50, 50}, "clockwise eighth");
  // The bounds are the same as for the quarter, so only the area tells the two apart: 1250 against
  // 2500.
  EXPECT_NEAR(m.Area(), 1250.0f, 0.5f);
  bool hasTopCentre = false, hasCorner = false;
  for (const UiVertex& v : m.vertices) {
    // Looks for the vertex by position, with a small tolerance, so the test does not depend on the
    // order in which the mesh lists its points.
    hasTopCentre |= std::fabs(v.pos.x - 50) < 1e-3f && std::fabs(v.pos.y - 100) < 1e-3f;
    hasCorner |= std::fabs(v.pos.x - 100) < 1e-3f && std::fabs(v.pos.y - 100) < 1e-3f;
  }
  EXPECT_TRUE(hasTopCentre);
  EXPECT_TRUE(hasCorner);

  s.fillAmount = 0.25f;
  s.fillClockwise = false;
  BuildImageMesh(r, s, m);
  // Reversing the direction keeps the start at the top but sweeps into the top-left quadrant, x
  // from 0 to 50.
  ExpectRect(Bounds(m), {0, 50, 50, 50}, "anticlockwise quarter");
}

TEST(ImageGeometry, SlicedImagesKeepTheirCorners) {
  UiMesh m;
  ImageShape s;
  s.type = ImageType::Sliced;
  s.border = {10, 10, 10, 10};
  s.spriteSize = {40, 40};
  BuildImageMesh({0, 0, 200, 100}, s, m);
  // Nine pieces of two triangles, with three indices to a triangle: 54 in all.
  EXPECT_EQ(m.indices.size(), 9u * 6u);
  EXPECT_NEAR(m.Area(), 20000.0f, 1e-2f);
  // The bottom-left corner piece is 10 × 10 with a quarter of the sprite's uv.
  EXPECT_NEAR(m.vertices[2].pos.x, 10, 1e-4f);
  // The uv comes from the border over the sprite's size, 10 / 40, and not from the 200-wide rect
  // it is drawn in.
  EXPECT_NEAR(m.vertices[2].uv.x, 0.25f, 1e-6f);
  // A rect smaller than its borders shrinks them instead of folding over.
  BuildImageMesh({0, 0, 10, 10}, s, m);
  // The left and right borders ask for 20 across a rect only 10 wide; once shrunk, the pieces must
  // still add up to 10 × 10 = 100.
  EXPECT_NEAR(m.Area(), 100.0f, 1e-3f);
}

// ---- Sprites ------------------------------------------------------------------------------------
TEST(Sprites, EveryBuiltInShapeIsGeneratedAndLoadsByPath) {
  for (const std::string& name : Sprite::GeneratedNames()) {
    auto s = Sprite::Generate(name, 64);
    ASSERT_TRUE(s) << name;
    EXPECT_EQ(s->width(), 64);
    int opaque = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) opaque += s->GetPixel(x, y).a > 0.5f;
    // Integer division makes the limit 204 of 4096 pixels, about a twentieth, enough to catch a
    // shape that came out blank.
    EXPECT_GT(opaque, 64 * 64 / 20) << name;
    // The square may fill its whole image, so it is exempt from having clear pixels around it.
    if (name != "square") {
      EXPECT_LT(opaque, 64 * 64) << name << " has a clear outline";
    }
    std::string error;
    Asset<Sprite> a = Assets::Load<Sprite>("sprites/" + name, &error);
    EXPECT_TRUE(a) << error;
  }
  EXPECT_EQ(Sprite::Generate("noSuchShape"), nullptr);
  std::string error;
  EXPECT_FALSE(Assets::Load<Sprite>("sprites/noSuchShape", &error));
  // The error has to name the missing sprite, so that a mistyped path can be found from the
  // message.
  EXPECT_NE(error.find("noSuchShape"), std::string::npos);
}

TEST(Sprites, ShapesPointTheRightWay) {
  auto right = Sprite::Generate("arrowRight", 64), left = Sprite::Generate("arrowLeft", 64);
  auto star = Sprite::Generate("star", 64);
  // The arrow's tip is at the right (row 32, near x = 60), and the left arrow mirrors it.
  EXPECT_GT(right->GetPixel(58, 32).a, 0.5f);
  EXPECT_LT(right->GetPixel(5, 60).a, 0.5f);
  for (int y = 0; y < 64; y += 7)
    for (int x = 0; x < 64; x += 5) EXPECT_NEAR(right->GetPixel(x, y).a, left->GetPixel(63 - x, y).a, 1e-6f);
  // One point of the star straight up (rows run bottom to top), a notch straight down.
  EXPECT_GT(star->GetPixel(32, 60).a, 0.5f);
  EXPECT_LT(star->GetPixel(32, 4).a, 0.5f);
  EXPECT_GT(star->GetPixel(32, 32).a, 0.5f);
}

TEST(Sprites, TheGamesPedalsAndWheelAreContentUnderTheirOldNames) {
  // The content root is shared by the whole process, so the old value is kept and put back at the
  // end for the tests that follow.
  const std::string previousRoot = Assets::ContentRoot();
  Assets::SetContentRoot(QM_CONTENT_DIR);
  for (const char* name : {"pedalGas", "pedalBrake", "steeringWheel"}) {
    SCOPED_TRACE(name);
    // With no generated version to fall back on, the load below can succeed only from the content
    // folder.
    EXPECT_EQ(Sprite::Generate(name), nullptr) << "the game's art is not drawn by the engine";
    std::string error;
    Asset<Sprite> s = Assets::Load<Sprite>(std::string("sprites/") + name, &error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->width(), 128);
    EXPECT_EQ(s->GetPixel(0, 0).a, 0.0f) << "clear corners";
    EXPECT_EQ(s->GetPixel(64, 64).r, 1.0f) << "white, for the widget's tint";
  }
  // The wheel's hub is at the centre, its rim near the edge, a gap between above the hub.
  Asset<Sprite> wheel = Assets::Load<Sprite>("sprites/steeringWheel");
  EXPECT_GT(wheel->GetPixel(64, 64).a, 0.9f);
  EXPECT_GT(wheel->GetPixel(64, 122).a, 0.9f);
  // Row 96 is about midway between the hub at 64 and the rim at 122, so a solid disc would fail
  // here.
  EXPECT_LT(wheel->GetPixel(64, 96).a, 0.1f);
  Assets::SetContentRoot(previousRoot);
}

// 2 × 2 RGBA PNG: top row red, green; bottom row blue, white.
constexpr unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00, 0x12, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x0c, 0x81, 0x34, 0x18, 0x00, 0x00, 0x49, 0xc8,
    0x09, 0xf7, 0xf9, 0xab, 0xb6, 0x0d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

TEST(Sprites, APngInTheContentFolderWinsAndReadsBottomRowFirst) {
  const test::OwnFolder folder("qm-ui-sprites");
  const std::string root = folder.str();
  ::mkdir((root + "/sprites").c_str(), 0755);
  {
    // "star" is also the name of a generated shape, so loading "sprites/star" shows which source
    // wins. The block closes the file before anything reads it.
    std::FILE* f = std::fopen((root + "/sprites/star.png").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(kPng, 1, sizeof kPng, f);
    std::fclose(f);
  }
  // A texture read from the same file first must not change how the sprite reads it.
  std::string error;
  auto tex = Texture::LoadFile(root + "/sprites/star.png", error);
  ASSERT_TRUE(tex) << error;
  // The texture also has its bottom row at y = 0: the blue pixel comes first and the red one sits
  // above it.
  EXPECT_EQ(tex->GetPixel(0, 0), Color(0, 0, 1, 1));
  EXPECT_EQ(tex->GetPixel(0, 1), Color(1, 0, 0, 1));
  const std::string previousRoot = Assets::ContentRoot();
  Assets::SetContentRoot(root);
  Asset<Sprite> s = Assets::Load<Sprite>("sprites/star", &error);
  // Restored before the assertions, so a failure there cannot leave later tests pointing at the
  // temporary folder.
  Assets::SetContentRoot(previousRoot);
  ASSERT_TRUE(s) << error;
  // A width of 2 is the PNG's own size and shows that the file was used. It is asserted because
  // the pixel reads below rely on it.
  ASSERT_EQ(s->width(), 2);
  EXPECT_EQ(s->GetPixel(0, 0), Color(0, 0, 1, 1)) << "row 0 is the bottom of the image";
  EXPECT_EQ(s->GetPixel(1, 0), Color(1, 1, 1, 1));
  EXPECT_EQ(s->GetPixel(0, 1), Color(1, 0, 0, 1));
  EXPECT_EQ(s->GetPixel(1, 1), Color(0, 1, 0, 1));
  EXPECT_FALSE(Sprite::LoadFile(root + "/sprites/missing.png", error));
  EXPECT_NE(error.find("missing.png"), std::string::npos);
}

}  // namespace
}  // namespace qm::test
