// A game controller over the canvases: the focus starts on the control nearest the middle,
// the D-pad and the stick move it to the nearest control that way, A presses it, B presses the
// way back; a pop-up on a higher layer takes the focus until it closes, controls under an
// overlay or marked off for the pad never take it, and no controller means no focus.

#include <memory>

#include "platform/input/input_events.h"
#include "platform/input/scripted_input.h"
#include "ui_fixture.h"

namespace qm::test {
namespace {

class PadNavigation : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    world.AddSubsystem(std::make_unique<InputSubsystem>());
    ui->readInput = true;
    GameObject* canvas = MakeCanvas("Menu", 0);
    // Left, middle, right along the bottom; one high above the middle.
    for (auto [name, r] : {std::pair{"Left", Rect(50, 100, 120, 60)}, std::pair{"Middle", Rect(340, 100, 120, 60)},
                           std::pair{"Right", Rect(630, 100, 120, 60)}, std::pair{"Top", Rect(340, 480, 120, 60)}}) {
      Button* b = MakeButton(name, canvas, r);
      Bind(b->onClick, probe, "Hit", false);
      buttons.push_back(b);
    }
  }
  void Press(PadButton b) {
    pad.SetControllerButton(b, true);
    world.Step(0.02);
    pad.SetControllerButton(b, false);
    world.Step(0.02);
  }
  std::string Focus() const {
    GameObject* go = ui->padFocus();
    return go ? go->name() : "-";
  }

  ScriptedInput pad;
  UiProbe* probe = GameObject::Create("Probe")->AddComponent<UiProbe>();
  std::vector<Button*> buttons;
};

TEST_F(PadNavigation, DirectionsMoveTheFocusAndAPressesIt) {
  world.Step(0.02);
  EXPECT_EQ(Focus(), "-");  // no controller, no focus
  pad.ConnectController();
  world.Step(0.02);
  world.Step(0.02);
  EXPECT_EQ(Focus(), "Middle");
  Press(PadButton::DPadUp);
  EXPECT_EQ(Focus(), "Top");
  Press(PadButton::DPadUp);
  EXPECT_EQ(Focus(), "Top");  // nothing further up: it stays
  Press(PadButton::DPadDown);
  Press(PadButton::DPadRight);
  EXPECT_EQ(Focus(), "Right");
  // The stick: one move on the push, more only after a pause while held.
  pad.SetControllerAxis(InputEvents::ControllerAxis::LeftX, -1.0f);
  world.Step(0.02);
  EXPECT_EQ(Focus(), "Middle");
  world.Step(0.1);
  EXPECT_EQ(Focus(), "Middle");
  world.Step(0.4);
  EXPECT_EQ(Focus(), "Left");
  pad.SetControllerAxis(InputEvents::ControllerAxis::LeftX, 0.0f);
  world.Step(0.02);
  EXPECT_EQ(probe->calls, 0);
  Press(PadButton::A);
  EXPECT_EQ(probe->calls, 1);
  // Pulled out: the focus goes with it.
  pad.DisconnectController();
  world.Step(0.02);
  EXPECT_EQ(Focus(), "-");
}

TEST_F(PadNavigation, APopUpKeepsTheFocusAndBTakesItsWayBack) {
  buttons[1]->padNavigable = false;  // a HUD control the pad has its own button for
  pad.ConnectController();
  world.Step(0.02);
  world.Step(0.02);
  EXPECT_NE(Focus(), "Middle");

  GameObject* popup = MakeCanvas("PopUp", 10);
  MakeImage("Overlay", popup, Rect(0, 0, 800, 600));  // blocks what lies under it
  Button* yes = MakeButton("YesButton", popup, Rect(200, 250, 150, 60));
  Button* close = MakeButton("CloseButton", popup, Rect(450, 250, 150, 60));
  int closed = 0;
  UiProbe* closeProbe = GameObject::Create("CloseProbe")->AddComponent<UiProbe>();
  Bind(close->onClick, closeProbe, "Hit", false);
  (void)yes;
  world.Step(0.02);
  world.Step(0.02);
  const std::string f = Focus();
  EXPECT_TRUE(f == "YesButton" || f == "CloseButton") << f;
  for (int i = 0; i < 4; ++i) {
    Press(PadButton::DPadDown);  // nothing below on the pop-up: never back under it
    EXPECT_TRUE(Focus() == "YesButton" || Focus() == "CloseButton") << Focus();
  }
  Press(PadButton::B);
  closed = closeProbe->calls;
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(probe->calls, 0);
  popup->SetActive(false);
  world.Step(0.02);
  world.Step(0.02);
  EXPECT_TRUE(Focus() == "Left" || Focus() == "Right" || Focus() == "Top") << Focus();
}

}  // namespace
}  // namespace qm::test
