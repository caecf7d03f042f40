// A steady interface frame (hit testing, layout, drawing, immediate mode) allocates nothing.
// Counted by the test binary's allocation counter.

#include "alloc_counter.h"
#include "platform/core/registration.h"
#include "platform/ui/gui.h"
#include "ui_fixture.h"

namespace qm::test {
namespace {

// Builds a canvas with images, a button, text, a toggle, a slider and an open dropdown, adds an
// immediate-mode window, and expects repeated frames to make no heap allocation. Readout supplies
// the immediate-mode part: the test calls its OnGUI by hand between Render and EndFrame, and the
// rect returned by the window goes back in on the next frame.
class Readout final : public Component {
  QM_COMPONENT(Readout)

 public:
  Rect rect{10, 10, 220, 90};
  void OnGUI() override {
    Gui::Label(Rect(0, 0, 400, 30), "16.7 ms (60 fps)");
    rect = Gui::Window(0, rect, "Frame rate", [this](int) {
      Gui::Label(Rect(0, 0, rect.width, rect.height), "60.0");
      Gui::DragWindow();
    });
  }
  template <class V>
  void Reflect(V&) {}
};
QM_REGISTER_TEST_COMPONENT(Readout);

TEST_F(UiTest, ASteadyFrameAllocatesNothing) {
  if (!CountingAllocations()) GTEST_SKIP() << "allocations are not counted under the address sanitizer";
  GameObject* canvas = MakeCanvas();
  canvas->GetComponent<Canvas>()->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  for (int i = 0; i < 20; ++i) {
    Image* im = MakeImage("image", canvas, {static_cast<float>(i) * 30.0f, 10, 28, 28})->GetComponent<Image>();
    im->sprite = Assets::Load<Sprite>("sprites/star");
    im->type = ImageType::Filled;
    im->fillAmount = 0.05f * static_cast<float>(i);
  }
  Button* button = MakeButton("button", canvas, {100, 100, 200, 50});
  MakeRect("label", button->gameObject(), {0, 0, 200, 50})->AddComponent<Text>()->text = "A label that wraps over lines";
  MakeRect("toggle", canvas, {100, 200, 30, 30})->AddComponent<Toggle>();
  MakeRect("slider", canvas, {100, 250, 200, 20})->AddComponent<Slider>();
  Dropdown* d = MakeImage("dropdown", canvas, {400, 400, 200, 30})->AddComponent<Dropdown>();
  d->options = {"Low", "Medium", "High"};
  d->Show();
  Readout* readout = GameObject::Create("readout")->AddComponent<Readout>();
  ui->PointerDown({150, 120});

  auto frame = [&](float x) {
    ui->PointerMove({x, 120});
    ui->PreUpdate();
    ui->Render();
    readout->OnGUI();
    ui->EndFrame();
  };
  // Warm-up: whatever is allocated on first use happens before counting starts.
  for (int i = 0; i < 5; ++i) frame(150.0f + static_cast<float>(i));
  StartCountingAllocations();
  // The pointer steps between x = 160 and 163, still pressed and inside the button, so hit testing
  // has movement to handle in the counted frames.
  for (int i = 0; i < 20; ++i) frame(160.0f + static_cast<float>(i % 4));
  EXPECT_EQ(StopCountingAllocations(), 0);
  // Guards against an empty pass, since a frame that drew nothing would allocate nothing either.
  EXPECT_GT(ui->trianglesDrawn(), 20);
  ui->PointerUp({150, 120});
}

}  // namespace
}  // namespace qm::test
