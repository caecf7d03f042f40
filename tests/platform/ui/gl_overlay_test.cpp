// The interface drawn through OpenGL on an off-screen context (SDL's "offscreen" driver): sprites
// come from the shared atlas with their own orientation and edges, a sprite too large for the
// atlas still draws from a texture of its own, and a frame of atlas sprites, panels and text is
// one draw call. Every case skips without an OpenGL context.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/gameobject.h"
#include "platform/core/world.h"
#include "platform/render/render_subsystem.h"
#include "platform/render/settings.h"
#include "platform/render/texture.h"
#include "platform/render/window.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/sprite.h"
#include "platform/ui/ui_subsystem.h"
#include "test_folder.h"

namespace qm {
namespace {

constexpr int kWidth = 640, kHeight = 360;

// Four quadrants of one colour each, so a flip or a shifted mapping shows.
std::shared_ptr<Sprite> Quadrants(int size) {
  auto s = std::make_shared<Sprite>(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const bool right = x >= size / 2, top = y >= size / 2;
      s->SetPixel(x, y, top ? (right ? Color::white() : Color{0, 0, 1, 1}) : (right ? Color{0, 1, 0, 1} : Color{1, 0, 0, 1}));
    }
  s->Apply();
  return s;
}

class GLOverlay : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    QualitySettings::Reset();
    QualitySettings::SetRenderScale(1);
    WindowOptions o;
    o.title = "overlay test";
    o.hidden = true;
    o.vsync = false;
    std::string error;
    window = Window::Create(o, error);
    if (!window) GTEST_SKIP() << "no OpenGL context: " << error;
    render = world.AddSubsystem(RenderSubsystem::CreateOpenGLOffscreen(kWidth, kHeight, error));
    if (!render) GTEST_SKIP() << error;
    ui = world.AddSubsystem(std::make_unique<UiSubsystem>());
    ui->readInput = false;
    canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
  }
  void TearDown() override { QualitySettings::Reset(); }

  Image* Place(const char* name, Rect r, std::shared_ptr<Sprite> sprite) {
    GameObject* go = GameObject::Create(name, canvas->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->anchoredPosition = {r.x, r.y};
    rt->sizeDelta = {r.width, r.height};
    auto* image = go->AddComponent<Image>();
    image->sprite = Asset<Sprite>(std::move(sprite));
    return image;
  }

  std::shared_ptr<Texture> Shot() {
    const std::string file = (folder.path() / "overlay.png").string();
    EXPECT_TRUE(render->RequestScreenshot(file));
    world.Step(0.02);
    std::string error;
    auto png = Texture::LoadFile(file, error);
    EXPECT_NE(png, nullptr) << error;
    return png;
  }

  static void ExpectColour(const Texture& png, int x, int y, Color want, const char* where) {
    const Color got = png.GetPixel(x, y);
    EXPECT_NEAR(got.r, want.r, 0.02f) << where;
    EXPECT_NEAR(got.g, want.g, 0.02f) << where;
    EXPECT_NEAR(got.b, want.b, 0.02f) << where;
  }

  test::OwnFolder folder{"qm-ui-gl"};
  std::unique_ptr<Window> window;
  World world;
  RenderSubsystem* render = nullptr;
  UiSubsystem* ui = nullptr;
  GameObject* canvas = nullptr;
};

TEST_F(GLOverlay, AtlasSpritesKeepTheirOrientationAndEdgesAndAFrameIsOneDraw) {
  Place("small", {100, 100, 160, 160}, Quadrants(64));
  // A panel and a label beside it share the atlas too.
  GameObject* label = GameObject::Create("label", canvas->transform());
  label->AddComponent<RectTransform>()->anchoredPosition = {0, 0};
  label->AddComponent<Text>()->text = "ONE DRAW";
  world.Step(0.02);
  auto png = Shot();
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(ui->glDrawCalls(), 1) << "sprites, panels and text from one texture";
  ExpectColour(*png, 140, 140, {1, 0, 0, 1}, "bottom left");
  ExpectColour(*png, 220, 140, {0, 1, 0, 1}, "bottom right");
  ExpectColour(*png, 140, 220, {0, 0, 1, 1}, "top left");
  ExpectColour(*png, 220, 220, {1, 1, 1, 1}, "top right");
  // The outermost pixels are the sprite's own edge, not a neighbour's in the atlas.
  ExpectColour(*png, 100, 100, {1, 0, 0, 1}, "bottom-left corner");
  ExpectColour(*png, 259, 259, {1, 1, 1, 1}, "top-right corner");
}

TEST_F(GLOverlay, ASpriteTooLargeForTheAtlasDrawsFromItsOwnTexture) {
  Place("large", {300, 40, 300, 300}, Quadrants(512));
  world.Step(0.02);
  auto png = Shot();
  ASSERT_NE(png, nullptr);
  EXPECT_GT(ui->glDrawCalls(), 0);
  ExpectColour(*png, 340, 80, {1, 0, 0, 1}, "bottom left");
  ExpectColour(*png, 560, 300, {1, 1, 1, 1}, "top right");
}

}  // namespace
}  // namespace qm
