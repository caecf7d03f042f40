// Draws a sample of every widget through the real OpenGL path and writes a PNG, so the
// interface can be looked at (under Xvfb, or with SDL_VIDEODRIVER=offscreen):
//   ui_preview out.png [frames]
// With a frame count it also draws that many frames and prints the average frame time.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/runtime/register_engine_types.h"
#include "platform/core/gameobject.h"
#include "platform/core/registration.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/render_subsystem.h"
#include "platform/render/settings.h"
#include "platform/render/window.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/gui.h"
#include "platform/ui/ui_subsystem.h"
#include "platform/ui/widgets.h"

namespace qm {
namespace {

// Covers the immediate-mode half of the picture: a label drawn straight on the screen and a window
// with a title, beside the retained widgets that Build makes. Its texts are constants, so the
// pictures of two runs can be compared.
class PreviewGui final : public Component {
  QM_COMPONENT(PreviewGui)

 public:
  Rect rect{10, 10, 220, 90};
  void OnGUI() override {
    Gui::Label(Rect(0, 0, 600, 30), "Gui::Label 16.7 ms (60 fps)", GuiStyle{20, Color::white(), TextAnchor::UpperLeft, false});
    // Gui::color is shared by later Gui calls, so the green is set just before the window and put
    // back to white after it; without the reset it would carry over to whatever is drawn next.
    Gui::color = Color::green();
    rect = Gui::Window(0, Rect(1040, 10, 220, 90), "FPS", [](int) {
      Gui::Label(Rect(0, 0, 220, 90), "60.0", GuiStyle{25, Color::white(), TextAnchor::MiddleCenter, false});
      Gui::DragWindow();
    });
    Gui::color = Color::white();
  }
  template <class V>
  void Reflect(V&) {}
};
QM_REGISTER_TEST_COMPONENT(PreviewGui);

// Makes a child whose two anchors coincide in one point. It then does not stretch with its parent:
// sizeDelta is its whole size and pos is measured from that point, y upwards. The title, with
// anchor {0.5, 1} and pos {0, -30}, sits 30 units below the middle of the panel's top edge. The
// parent must not be null.
GameObject* Rect_(const char* name, GameObject* parent, Vector2 anchor, Vector2 pos, Vector2 size) {
  GameObject* go = GameObject::Create(name, parent->transform());
  auto* rt = go->AddComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = anchor;
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return go;
}
// A null sprite name is allowed and leaves the image without a sprite, as the bars do. A sprite
// that fails to load is only reported on stderr, so the rest of the picture is still drawn.
Image* Img(const char* name, GameObject* parent, Vector2 anchor, Vector2 pos, Vector2 size, const char* sprite, Color c) {
  Image* im = Rect_(name, parent, anchor, pos, size)->AddComponent<Image>();
  if (sprite) {
    std::string error;
    im->sprite = Assets::Load<Sprite>(std::string("sprites/") + sprite, &error);
    if (!im->sprite) std::fprintf(stderr, "%s\n", error.c_str());
  }
  im->color = c;
  return im;
}
Text* Label(const char* name, GameObject* parent, Vector2 anchor, Vector2 pos, Vector2 size, const char* text, int px,
            TextAnchor a, Color c = Color::white()) {
  Text* t = Rect_(name, parent, anchor, pos, size)->AddComponent<Text>();
  t->text = text;
  t->fontSize = px;
  t->alignment = a;
  t->color = c;
  return t;
}

// Fills the current world, which is not passed in but found by GameObject::Create, so main has to
// make the World first.
void Build() {
  GameObject* camGo = GameObject::Create("camera");
  Camera* cam = camGo->AddComponent<Camera>();
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color(0.2f, 0.3f, 0.4f, 1);

  GameObject* canvasGo = GameObject::Create("Canvas");
  Canvas* canvas = canvasGo->AddComponent<Canvas>();
  canvas->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  // All positions and sizes below are in units of this 1280 by 720 canvas, which is scaled to the
  // window's real size.
  canvas->referenceResolution = {1280, 720};

  Image* panel = Img("panel", canvasGo, {0.5f, 0.5f}, {0, 40}, {520, 360}, "roundedPanel", Color(0.1f, 0.12f, 0.18f, 0.9f));
  panel->type = ImageType::Sliced;
  GameObject* p = panel->gameObject();
  Label("title", p, {0.5f, 1}, {0, -30}, {480, 40}, "Level 3 complete", 30, TextAnchor::MiddleCenter, Color::yellow());
  // Each star is drawn twice, grey first and gold on top, at x -90, 0 and 90. The third gold star
  // is filled to 0.6 only, so the grey one shows where it is cut.
  for (int i = 0; i < 3; ++i) {
    Img("starBack", p, {0.5f, 1}, {-90.0f + 90.0f * static_cast<float>(i), -100}, {70, 70}, "star", Color(0.3f, 0.3f, 0.3f, 1));
    Image* s = Img("star", p, {0.5f, 1}, {-90.0f + 90.0f * static_cast<float>(i), -100}, {70, 70}, "star", Color(1, 0.8f, 0.1f, 1));
    s->type = ImageType::Filled;
    s->fillAmount = i == 2 ? 0.6f : 1.0f;
  }
  Image* back = Img("barBack", p, {0.5f, 0.5f}, {0, -10}, {400, 24}, nullptr, Color(0.25f, 0.25f, 0.25f, 1));
  // The bar has the size of its background and is cut by its fill: 0.4 of 400 leaves 160 units
  // coloured.
  Image* bar = Img("bar", back->gameObject(), {0.5f, 0.5f}, {0, 0}, {400, 24}, nullptr, Color(0.2f, 0.8f, 0.3f, 1));
  bar->type = ImageType::Filled;
  bar->fillMethod = FillMethod::Horizontal;
  bar->fillAmount = 0.4f;
  Label("wrapped", p, {0.5f, 0.5f}, {0, -70}, {400, 60},
        "A longer caption that wraps at word boundaries inside its rectangle, centred.", 18, TextAnchor::UpperCenter);

  Image* btn = Img("Next", p, {0.5f, 0}, {110, 50}, {180, 56}, "roundedPanel", Color(0.2f, 0.55f, 1, 1));
  btn->type = ImageType::Sliced;
  btn->gameObject()->AddComponent<Button>();
  Label("caption", btn->gameObject(), {0.5f, 0.5f}, {0, 0}, {180, 56}, "Next", 24, TextAnchor::MiddleCenter);
  Image* off = Img("Locked", p, {0.5f, 0}, {-110, 50}, {180, 56}, "roundedPanel", Color(0.2f, 0.55f, 1, 1));
  off->type = ImageType::Sliced;
  off->gameObject()->AddComponent<Button>()->SetInteractable(false);
  Img("lock", off->gameObject(), {0.5f, 0.5f}, {0, 0}, {36, 36}, "lock", Color::white());

  // Driving controls along the bottom.
  Img("left", canvasGo, {0, 0}, {80, 80}, {110, 110}, "arrowLeft", Color(1, 1, 1, 0.85f));
  Img("right", canvasGo, {0, 0}, {210, 80}, {110, 110}, "arrowRight", Color(1, 1, 1, 0.85f));
  Image* wheel = Img("wheel", canvasGo, {0, 0}, {420, 110}, {170, 170}, "steeringWheel", Color(0.9f, 0.9f, 0.9f, 1));
  wheel->transform()->SetLocalEulerAngles({0, 0, -30});
  Img("brake", canvasGo, {1, 0}, {-220, 80}, {120, 90}, "pedalBrake", Color(0.9f, 0.3f, 0.3f, 1));
  Img("gas", canvasGo, {1, 0}, {-80, 100}, {80, 140}, "pedalGas", Color(0.3f, 0.9f, 0.4f, 1));
  Img("circle", canvasGo, {1, 1}, {-60, -160}, {60, 60}, "circle", Color(1, 0.5f, 0, 1));
  Img("square", canvasGo, {1, 1}, {-140, -160}, {60, 60}, "square", Color(0.5f, 0, 1, 1));

  // Settings controls with the toolkit's default looks.
  Toggle* t = Rect_("toggle", canvasGo, {0, 1}, {60, -120}, {32, 32})->AddComponent<Toggle>();
  t->SetIsOn(true);
  Label("toggleText", canvasGo, {0, 1}, {190, -120}, {200, 32}, "Bloom (default toggle look)", 20, TextAnchor::MiddleLeft);
  Slider* sl = Rect_("slider", canvasGo, {0, 1}, {160, -170}, {240, 24})->AddComponent<Slider>();
  sl->SetValue(0.65f);
  Image* ddBack = Img("quality", canvasGo, {0, 1}, {160, -220}, {240, 36}, nullptr, Color(0.95f, 0.95f, 0.95f, 1));
  Dropdown* dd = ddBack->gameObject()->AddComponent<Dropdown>();
  // The options come before the value, because a value is kept within the options; 1 then selects
  // Medium. Show leaves the list open so that its items are in the picture too.
  dd->options = {"Low", "Medium", "High"};
  dd->SetValue(1);
  dd->Show();

  GameObject::Create("gui")->AddComponent<PreviewGui>();
}

}  // namespace
}  // namespace qm

// Returns 1 when no window or renderer can be made, or when no picture was written, so a calling
// script can tell.
int main(int argc, char** argv) {
  using namespace qm;
  RegisterEngineTypes();
  const std::string out = argc > 1 ? argv[1] : "ui_preview.png";
  WindowOptions options;
  options.title = "ui preview";
  options.hidden = true;
  std::string error;
  auto window = Window::Create(options, error);
  if (!window) {
    std::fprintf(stderr, "no window: %s\n", error.c_str());
    return 1;
  }
  // Declared after the window and so destroyed before it: the renderer handed to the world goes
  // while the window it draws to still exists.
  World world;
  auto renderer = RenderSubsystem::CreateOpenGL(*window, error);
  if (!renderer) {
    std::fprintf(stderr, "no renderer: %s\n", error.c_str());
    return 1;
  }
  RenderSubsystem* rs = world.AddSubsystem(std::move(renderer));
  world.AddSubsystem(std::make_unique<UiSubsystem>());
  Build();
  // Three frames pass before the request, and the Step after it draws the picture, so
  // lastScreenshot is read only after that one.
  for (int i = 0; i < 3; ++i) world.Step(1.0 / 60.0);
  rs->RequestScreenshot(out);
  world.Step(1.0 / 60.0);
  std::printf("%s (%s, %s)\n", rs->lastScreenshot().c_str(), window->glRenderer().c_str(), window->videoDriver().c_str());
  const int frames = argc > 2 ? std::atoi(argv[2]) : 0;
  if (frames > 0) {
    UiSubsystem* ui = world.GetSubsystem<UiSubsystem>();
    double uiSeconds = 0;
    const auto start = std::chrono::steady_clock::now();
    // Each round runs a full Step and then one more interface pass by itself. uiSeconds covers
    // only the extra pass, while total covers both: 100 rounds taking 0.5 s together print 5.000
    // ms a frame.
    for (int i = 0; i < frames; ++i) {
      world.Step(1.0 / 60.0);
      // The interface's own CPU work for one frame (layout, hit testing, recording), headless.
      const auto t0 = std::chrono::steady_clock::now();
      ui->PreUpdate();
      ui->Render();
      ui->EndFrame();
      uiSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d frames: %.3f ms a frame in all, interface CPU work %.3f ms a frame\n", frames, total * 1000 / frames,
                uiSeconds * 1000 / frames);
  }
  return rs->lastScreenshot().empty() ? 1 : 0;
}
