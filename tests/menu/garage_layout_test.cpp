// The garage's interface at the phone and tablet shapes a landscape game meets: every control a
// player can press lies on the screen, clear of the banner, of every other control and of the
// texts it must not hide, and is the thing a tap on its centre reaches.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game_world.h"
#include "platform/render/settings.h"
#include "platform/runtime/ad_overlay.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_subsystem.h"
#include "platform/ui/widgets.h"
#include "settings/fps.h"

namespace Quillmoor::Testing {
namespace {

struct Shape {
  const char* name;
  int width, height;
};
constexpr Shape kShapes[] = {{"16:9", 1280, 720}, {"18:9", 1440, 720}, {"20:9", 1600, 720}, {"4:3", 960, 720}};

// Texts and panels a control must never sit on, though nobody presses them.
const char* const kKeepClear[] = {"CarName", "CoinPanel", "DragHint", "CarStats"};

struct Item {
  const qm::GameObject* go;
  qm::Rect rect;
  std::string name;
};

bool Overlap(const qm::Rect& a, const qm::Rect& b) {
  // Touching edges are not an overlap; a pixel of slack for rounding.
  return a.xMin() < b.xMax() - 1 && b.xMin() < a.xMax() - 1 && a.yMin() < b.yMax() - 1 && b.yMin() < a.yMax() - 1;
}

bool IsUnder(const qm::GameObject* go, const qm::GameObject* root) {
  for (const qm::Transform* t = go->transform(); t; t = t->parent())
    if (t->gameObject() == root) return true;
  return false;
}

std::string Describe(const Item& i) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s [%.0f..%.0f x %.0f..%.0f]", i.name.c_str(), i.rect.xMin(), i.rect.xMax(),
                i.rect.yMin(), i.rect.yMax());
  return buf;
}

class GarageLayout : public GameWorldTest {
 protected:
  void SetUp() override {
    Start("fill=1,latency=0");  // a banner on screen, as most players see it
    StartScene("Garage");
    Run(8);  // the first visit's fly-in and the buttons' fade
  }
  void TearDown() override { qm::Screen::Reset(); }

  qm::UiSubsystem* ui() { return world.GetSubsystem<qm::UiSubsystem>(); }

  // Whether what a tap at `top` reaches lies in a modal window: under an object whose
  // pointer-catching graphic covers the whole screen (the window's backdrop).
  static bool InModal(const qm::GameObject* top) {
    const float w = static_cast<float>(qm::Screen::width()), h = static_cast<float>(qm::Screen::height());
    for (const qm::Transform* t = top->transform(); t; t = t->parent()) {
      const qm::Graphic* g = t->gameObject()->GetComponent<qm::Graphic>();
      if (!g || !g->enabled() || !g->raycastTarget) continue;
      const qm::Rect r = qm::UiSubsystem::ScreenRectOf(t->gameObject());
      if (r.width >= w - 1 && r.height >= h - 1) return true;
    }
    return false;
  }

  // The live controls of the screen as it is: active, interactable, shown, taking the pointer,
  // and not behind a modal window.
  std::vector<Item> Controls() {
    std::vector<Item> out;
    for (qm::Selectable* s : qm::FindObjectsOfType<qm::Selectable>()) {
      const qm::GameObject* go = s->gameObject();
      if (!go->activeInHierarchy() || !s->enabled() || !s->IsInteractable()) continue;
      const qm::GroupState group = qm::GroupStateOf(go);
      if (!group.blocksRaycasts || group.alpha <= 0.01f) continue;
      const qm::Rect r = qm::UiSubsystem::ScreenRectOf(go);
      if (r.width <= 0) continue;
      const qm::GameObject* top = ui()->RaycastTop({r.x + r.width / 2, r.y + r.height / 2});
      if (top && !IsUnder(top, go) && InModal(top) && !InModal(go)) continue;
      out.push_back({go, r, go->name()});
    }
    return out;
  }

  // Every fault of the screen as it is, one line each.
  std::vector<std::string> Faults() {
    std::vector<std::string> faults;
    const float w = static_cast<float>(qm::Screen::width()), h = static_cast<float>(qm::Screen::height());
    const std::vector<Item> controls = Controls();
    std::vector<Item> clear;
    for (const char* name : kKeepClear)
      if (const qm::GameObject* go = qm::GameObject::Find(name); go && go->activeInHierarchy())
        clear.push_back({go, qm::UiSubsystem::ScreenRectOf(go), name});
    qm::AdOverlaySubsystem overlay;
    if (const qm::Rect b = overlay.BannerRect(); b.width > 0) clear.push_back({nullptr, b, "the banner"});
    // The frame-rate line (drawn top-left origin) must not sit on the coins, the banner or a control.
    const qm::Rect fps = FPS::LabelRect(FPS::FontSize());
    const Item rate{nullptr, qm::Rect(fps.x, h - fps.y - fps.height, fps.width, fps.height), "the frame rate"};
    for (const Item& c : clear)
      if (Overlap(rate.rect, c.rect)) faults.push_back(Describe(rate) + " covers " + Describe(c));
    for (const Item& c : controls)
      if (!InModal(c.go) && Overlap(rate.rect, c.rect)) faults.push_back(Describe(rate) + " covers " + Describe(c));

    for (const Item& c : clear)
      if (c.go && Overlap(c.rect, clear.back().rect) && clear.back().go == nullptr)
        faults.push_back(Describe(c) + " is under " + Describe(clear.back()));
    for (size_t i = 0; i < controls.size(); ++i) {
      const Item& a = controls[i];
      if (a.rect.xMin() < -0.5f || a.rect.yMin() < -0.5f || a.rect.xMax() > w + 0.5f || a.rect.yMax() > h + 0.5f)
        faults.push_back(Describe(a) + " is off the screen");
      for (size_t j = i + 1; j < controls.size(); ++j) {
        const Item& b = controls[j];
        if (IsUnder(a.go, b.go) || IsUnder(b.go, a.go)) continue;
        if (Overlap(a.rect, b.rect)) faults.push_back(Describe(a) + " overlaps " + Describe(b));
      }
      // A modal window hides the garage's texts on purpose; the banner stays on top of all.
      for (const Item& c : clear)
        if ((!c.go ? true : !InModal(a.go) && !IsUnder(a.go, c.go)) && Overlap(a.rect, c.rect))
          faults.push_back(Describe(a) + " covers " + Describe(c));
      const qm::GameObject* top = ui()->RaycastTop({a.rect.x + a.rect.width / 2, a.rect.y + a.rect.height / 2});
      if (!top || !IsUnder(top, a.go))
        faults.push_back(Describe(a) + ": a tap on its centre reaches " + (top ? top->name() : "nothing"));
    }
    return faults;
  }

  // Opens the screen named `what` the way the player does (or by showing it when no button
  // leads there at will); false when it cannot be reached.
  bool Open(const std::string& what) {
    auto click = [&](const char* name) {
      const bool ok = Click(name);
      Run(1.5);  // windows fade and cameras move
      return ok;
    };
    if (what == "menu") return true;
    if (what == "modes") return click("PlayButton");
    if (what == "career") return click("PlayButton") && click("CareerButton");
    if (what == "driver") return click("CharacterButton");
    if (what == "daily") return click("DailyRewardButton");
    if (what == "settings") return click("SettingsButton");
    if (what == "statistics") return click("StatisticsButton");
    if (what == "locked car") return click("NextCarButton");
    if (what == "rate" || what == "purchase") {
      const std::string name = what == "rate" ? "RateWindow" : "PurchaseWindow";
      qm::GameObject* go = nullptr;
      for (qm::Transform* t : qm::FindObjectsOfType<qm::Transform>(true))
        if (t->gameObject()->name() == name) go = t->gameObject();
      if (!go) return false;
      go->SetActive(true);
      Run(1.5);
      return true;
    }
    return false;
  }
};

TEST_F(GarageLayout, EveryScreenFitsEveryShapeWithoutOverlaps) {
  // "locked car" last: stepping onto a locked car is stored, and a garage that opens on a stored
  // locked car shows its lock instead of PLAY, so the screens after it could not open.
  const char* const screens[] = {"menu", "modes", "career", "driver", "daily",
                                 "settings", "statistics", "rate", "purchase", "locked car"};
  for (const char* screen : screens) {
    // Each screen from a fresh garage, so no window is left open underneath, on the owned first
    // car (the "locked car" screen leaves a locked car stored as the choice).
    TearDown();
    prefs.store.SetInt("CarIndex", 0);
    StartScene("Garage");
    Run(8);
    ASSERT_TRUE(Open(screen)) << screen;
    for (const Shape& s : kShapes) {
      qm::Screen::SetResolution(s.width, s.height, false);
      Frame();
      const std::vector<Item> controls = Controls();
      EXPECT_FALSE(controls.empty()) << screen << " at " << s.name << ": no control found";
      for (const std::string& f : Faults()) ADD_FAILURE() << screen << " at " << s.name << ": " << f;
    }
  }
}

}  // namespace
}  // namespace Quillmoor::Testing
