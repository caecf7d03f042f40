// Game-controller focus and presses over the canvases (see ui_subsystem.h).

#include <cmath>
#include <string_view>
#include <vector>

#include "platform/core/gameobject.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"
#include "platform/render/settings.h"
#include "platform/ui/canvas.h"
#include "platform/ui/painter.h"
#include "platform/ui/ui_subsystem.h"
#include "platform/ui/widgets.h"

namespace qm {

namespace {

constexpr float kStickPress = 0.55f;     // stick deflection that counts as a direction
constexpr float kFirstRepeat = 0.4f;     // s before a held stick moves the focus again
constexpr float kRepeat = 0.18f;         // s between moves after that

struct Candidate {
  GameObject* go;
  Rect rect;
  int layer;  // sorting order of its canvas layer
};

// The sorting order of the canvas layer the object draws in; false when it is on no canvas or
// on one that a pad does not navigate.
bool LayerOf(const GameObject* go, int& order) {
  bool found = false;
  for (const Transform* t = go->transform(); t; t = t->parent()) {
    const Canvas* c = t->gameObject()->GetComponent<Canvas>();
    if (!c || !c->isActiveAndEnabled()) continue;
    if (!c->padNavigable) return false;
    if (!found && c->drawsAsLayer()) {
      order = c->sortingOrder;
      found = true;
    }
  }
  return found;
}

void Candidates(UiSubsystem& ui, std::vector<Candidate>& out) {
  out.clear();
  int top = INT32_MIN;
  for (Selectable* s : Selectable::allSelectables()) {
    if (!s->isActiveAndEnabled() || !s->IsInteractable() || !s->padNavigable) continue;
    GameObject* go = s->gameObject();
    int layer = 0;
    if (!LayerOf(go, layer)) continue;
    const Rect r = UiSubsystem::ScreenRectOf(go);
    if (r.width <= 0 || r.height <= 0) continue;
    // Reached by a tap at its centre: nothing (an overlay, a pop-up) covers it.
    GameObject* hit = ui.RaycastTop(r.center());
    if (!hit || !(hit == go || hit->transform()->IsChildOf(go->transform()))) continue;
    out.push_back({go, r, layer});
    top = std::max(top, layer);
  }
  std::erase_if(out, [&](const Candidate& c) { return c.layer != top; });
}

bool IsBackControl(std::string_view n) {
  auto ends = [&](std::string_view suffix) {
    return n.size() >= suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  return n == "CloseButton" || ends("CancelButton") || ends("BackButton");
}

}  // namespace

GameObject* UiSubsystem::padFocus() const { return padFocus_.get(); }
void UiSubsystem::SetPadFocus(GameObject* go) { padFocus_ = go; }

void UiSubsystem::PadNavigate() {
  if (Input::controllerCount() == 0) {
    padFocus_ = nullptr;
    return;
  }
  static thread_local std::vector<Candidate> cands;
  Candidates(*this, cands);
  if (cands.empty()) {
    padFocus_ = nullptr;
    return;
  }
  const Candidate* focus = nullptr;
  for (const Candidate& c : cands)
    if (c.go == padFocus_.get()) focus = &c;
  if (!focus) {
    // The control nearest the middle of the screen: the main action of a window or pop-up.
    const Vector2 mid{Screen::width() * 0.5f, Screen::height() * 0.5f};
    float best = 1e30f;
    for (const Candidate& c : cands) {
      const float d = (c.rect.center() - mid).sqrMagnitude();
      if (d < best) best = d, focus = &c;
    }
    padFocus_ = focus->go;
  }

  // Direction: a D-pad press, or the stick pushed (moving again while held, after a pause).
  int dir = -1;
  if (Input::GetPadButtonDown(PadButton::DPadRight)) dir = 0;
  else if (Input::GetPadButtonDown(PadButton::DPadUp)) dir = 1;
  else if (Input::GetPadButtonDown(PadButton::DPadLeft)) dir = 2;
  else if (Input::GetPadButtonDown(PadButton::DPadDown)) dir = 3;
  const float sx = Input::GetPadAxis(PadAxis::LeftX), sy = Input::GetPadAxis(PadAxis::LeftY);
  int stick = -1;
  if (std::fabs(sx) >= kStickPress || std::fabs(sy) >= kStickPress)
    stick = std::fabs(sx) >= std::fabs(sy) ? (sx > 0 ? 0 : 2) : (sy > 0 ? 1 : 3);
  if (stick < 0) {
    padHeldDir_ = -1;
  } else if (stick != padHeldDir_) {
    padHeldDir_ = stick;
    padRepeat_ = kFirstRepeat;
    if (dir < 0) dir = stick;
  } else {
    padRepeat_ -= Time::unscaledDeltaTime();
    if (padRepeat_ <= 0) {
      padRepeat_ = kRepeat;
      if (dir < 0) dir = stick;
    }
  }
  if (dir >= 0) {
    static constexpr Vector2 kDirs[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const Vector2 d = kDirs[dir];
    const Vector2 from = focus->rect.center();
    const Candidate* next = nullptr;
    float best = 1e30f;
    for (const Candidate& c : cands) {
      if (&c == focus) continue;
      const Vector2 v = c.rect.center() - from;
      const float along = v.x * d.x + v.y * d.y;
      if (along <= 1.0f) continue;
      const float across = std::fabs(v.x * d.y - v.y * d.x);
      const float score = along + 2.0f * across;  // straight ahead beats nearer but aside
      if (score < best) best = score, next = &c;
    }
    if (next) padFocus_ = next->go;
  }

  if (Input::GetPadButtonDown(PadButton::A)) {
    if (GameObject* go = padFocus_.get()) ClickObject(go);
  } else if (Input::GetPadButtonDown(PadButton::B)) {
    for (const Candidate& c : cands)
      if (IsBackControl(c.go->name())) {
        ClickObject(c.go);
        break;
      }
  }
}

void UiSubsystem::DrawPadFocus() {
  GameObject* go = padFocus_.get();
  if (!go || !painter_ || Input::controllerCount() == 0) return;
  const Rect r = ScreenRectOf(go);
  if (r.width <= 0) return;
  const float pad = 4.0f;
  const Rect ring{r.x - pad, r.y - pad, r.width + 2 * pad, r.height + 2 * pad};
  // Two strokes, dark under light, so the ring reads on light and dark panels alike.
  painter_->StrokeRect(ui_detail::Layer::Immediate, ring, Color(0.05f, 0.05f, 0.08f, 0.9f), 6.0f);
  painter_->StrokeRect(ui_detail::Layer::Immediate, ring, Color(1.0f, 0.85f, 0.2f, 1.0f), 3.0f);
}

}  // namespace qm
