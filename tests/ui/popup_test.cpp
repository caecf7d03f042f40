// The window and button primitives, built in code: a window shown and hidden through its own
// object, and the push button that switches itself off after a press or for a time.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/registration.h"
#include "platform/core/world.h"
#include "ui/popup.h"

namespace Quillmoor {
namespace {

// A window as the menus derive them, with nothing of its own.
class TestWindow final : public PopUp {
  QM_COMPONENT(TestWindow)

 public:
  template <class V>
  void Reflect(V& v) {
    PopUp::Reflect(v);
  }
};
QM_REGISTER_TEST_COMPONENT(TestWindow);

// Counts what the window's contents are told when it is shown and hidden.
class ContentProbe final : public qm::Behaviour {
  QM_COMPONENT(ContentProbe)

 public:
  int enables = 0;
  int disables = 0;
  template <class V>
  void Reflect(V&) {}
  void OnEnable() override { ++enables; }
  void OnDisable() override { ++disables; }
};
QM_REGISTER_TEST_COMPONENT(ContentProbe);

constexpr double kFrame = 1.0 / 64.0;  // exact in binary: waits of whole seconds end on a known frame

class PopUpTest : public ::testing::Test {
 protected:
  void Run(double seconds) {
    for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5); i < n; ++i) world.Step(kFrame);
  }
  ExtendedButton* MakeButton(bool disableOnClick) {
    auto* b = qm::GameObject::Create("button")->AddComponent<ExtendedButton>();
    b->DisableOnClick = disableOnClick;
    b->onClick.AddListener(this, [this] { ++clicks; });
    // The scene sets the field before the button is enabled; here it is enabled already.
    b->gameObject()->SetActive(false);
    b->gameObject()->SetActive(true);
    world.Step(kFrame);
    return b;
  }
  qm::World world;
  int clicks = 0;
};

TEST_F(PopUpTest, ShowingAShownWindowOrHidingAHiddenOneChangesNothing) {
  qm::GameObject* window = qm::GameObject::Create("window");
  auto* popup = window->AddComponent<TestWindow>();
  auto* content = qm::GameObject::Create("content", window->transform())->AddComponent<ContentProbe>();
  world.Step(kFrame);
  ASSERT_EQ(content->enables, 1);

  popup->EnablePopUp();
  EXPECT_TRUE(window->activeSelf());
  EXPECT_EQ(content->enables, 1);
  popup->DisablePopUp();
  popup->DisablePopUp();
  world.Step(kFrame);
  EXPECT_FALSE(window->activeSelf());
  EXPECT_EQ(content->disables, 1);
  popup->EnablePopUp();
  popup->EnablePopUp();
  EXPECT_TRUE(content->gameObject()->activeInHierarchy());
  EXPECT_EQ(content->enables, 2);
  EXPECT_EQ(content->disables, 1);
}

TEST_F(PopUpTest, AButtonThatDoesNotDisableOnClickKeepsWorking) {
  ExtendedButton* b = MakeButton(false);
  for (int i = 0; i < 20; ++i) {
    b->Press();
    world.Step(kFrame);
  }
  EXPECT_EQ(clicks, 20);
  EXPECT_TRUE(b->IsInteractable());
}

TEST_F(PopUpTest, AButtonThatDisablesOnClickTakesOnePressAlsoAfterBeingEnabledAgain) {
  ExtendedButton* b = MakeButton(true);
  b->Press();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(b->IsInteractable());
  b->Press();
  EXPECT_EQ(clicks, 1) << "a non-interactable button does not click";

  // Each enable adds the listener again; one press still just disables the button.
  for (int i = 0; i < 3; ++i) {
    b->gameObject()->SetActive(false);
    b->gameObject()->SetActive(true);
  }
  b->SetInteractable(true);
  b->Press();
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(b->IsInteractable());
}

TEST_F(PopUpTest, DisableForZeroSecondsTakesTheButtonOutForOneFrame) {
  ExtendedButton* b = MakeButton(false);
  b->DisableForSeconds(0.0f);
  EXPECT_FALSE(b->IsInteractable());
  b->Press();
  EXPECT_EQ(clicks, 0);
  world.Step(kFrame);
  EXPECT_TRUE(b->IsInteractable());
}

TEST_F(PopUpTest, DisableForSecondsCountsRealTimeAlsoWhileTheGameIsStopped) {
  ExtendedButton* b = MakeButton(false);
  qm::Time::SetTimeScale(0.0f);
  b->DisableForSeconds(1.0f);
  Run(1.0 - kFrame);
  EXPECT_FALSE(b->IsInteractable());
  world.Step(kFrame);
  EXPECT_TRUE(b->IsInteractable());
  qm::Time::SetTimeScale(1.0f);
}

TEST_F(PopUpTest, OfTwoOverlappingDisablesTheFirstToEndEnablesTheButton) {
  ExtendedButton* b = MakeButton(false);
  b->DisableForSeconds(1.0f);
  Run(0.5);
  b->DisableForSeconds(2.0f);  // ends at 2.5 s
  Run(0.5 - kFrame);
  EXPECT_FALSE(b->IsInteractable());
  world.Step(kFrame);
  EXPECT_TRUE(b->IsInteractable()) << "the first routine ended, the second still runs";
  b->Press();
  EXPECT_EQ(clicks, 1);
  Run(1.5);
  EXPECT_TRUE(b->IsInteractable());
}

}  // namespace
}  // namespace Quillmoor
