#include "platform/ui/ui_subsystem.h"

#include <algorithm>

#include "platform/core/gameobject.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/render/render_subsystem.h"
#include "platform/render/settings.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/gui.h"
#include "platform/ui/layout.h"
#include "platform/ui/painter.h"
#include "platform/ui/widgets.h"

namespace qm {

namespace {

// One thing to draw or hit-test, in drawing order: a graphic, or a control's default look.
struct Item {
  Graphic* graphic = nullptr;
  const Selectable* fallback = nullptr;
  UiFrame frame;
  GroupState group;
};

// Scratch lists reused every frame (a steady frame allocates nothing).
std::vector<Item>& Items() {
  static std::vector<Item> items;
  return items;
}
std::vector<Canvas*>& Layers() {
  static std::vector<Canvas*> layers;
  return layers;
}

GroupState Combine(GroupState s, const GameObject* go) {
  const CanvasGroup* g = go->GetComponent<CanvasGroup>();
  if (!g || !g->enabled()) return s;
  if (g->ignoreParentGroups) s = GroupState{};
  s.alpha *= Mathf::Clamp01(g->alpha);
  s.interactable = s.interactable && g->interactable;
  s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
  return s;
}

void Visit(const GameObject* go, const UiFrame& frame, GroupState group, std::vector<Item>& out) {
  if (!go->activeInHierarchy()) return;
  group = Combine(group, go);
  for (const auto& c : go->components()) {
    if (!c->enabled()) continue;
    if (auto* g = dynamic_cast<Graphic*>(c.get())) out.push_back({g, nullptr, frame, group});
  }
  for (const auto& c : go->components()) {
    if (!c->enabled()) continue;
    if (auto* s = dynamic_cast<const Selectable*>(c.get())) out.push_back({nullptr, s, frame, group});
  }
  for (const Transform* child : go->transform()->children()) {
    const GameObject* cg = child->gameObject();
    if (const Canvas* cv = cg->GetComponent<Canvas>(); cv && cv->enabled() && cv->overrideSorting) continue;
    Visit(cg, ui_detail::ChildFrame(frame, cg), group, out);
  }
}

void CollectItems(std::vector<Item>& items) {
  items.clear();
  auto& layers = Layers();
  layers.clear();
  for (Canvas* c : Canvas::allCanvases())
    if (c->isActiveAndEnabled() && c->drawsAsLayer()) layers.push_back(c);
  // Insertion sort: stable, and unlike std::stable_sort it needs no buffer (there are few
  // canvases, and a steady frame allocates nothing).
  for (std::size_t i = 1; i < layers.size(); ++i) {
    Canvas* c = layers[i];
    std::size_t j = i;
    for (; j > 0 && layers[j - 1]->sortingOrder > c->sortingOrder; --j) layers[j] = layers[j - 1];
    layers[j] = c;
  }
  for (Canvas* c : layers) {
    const GameObject* go = c->gameObject();
    const bool root = c->isRootCanvas();
    const UiFrame frame = root ? ui_detail::RootFrame(c) : ResolveFrame(go);
    if (!frame.canvas) continue;
    GroupState group;
    if (!root && go->transform()->parent()) group = GroupStateOf(go->transform()->parent()->gameObject());
    Visit(go, frame, group, items);
  }
}

GameObject* RaycastItems(const std::vector<Item>& items, Vector2 screen) {
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const Graphic* g = it->graphic;
    if (!g || !g->raycastTarget || !it->group.blocksRaycasts) continue;
    if (ui_detail::FrameContains(it->frame, screen)) return g->gameObject();
  }
  return nullptr;
}

// The first object from `from` up the parents with an enabled component that handles H.
template <class H>
GameObject* FindHandler(GameObject* from) {
  for (Transform* t = from ? from->transform() : nullptr; t; t = t->parent())
    for (const auto& c : t->gameObject()->components())
      if (c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return t->gameObject();
  return nullptr;
}

// Calls fn on every enabled component of go that handles H.
template <class H, class F>
void Execute(GameObject* go, F fn) {
  if (!go || !go->activeInHierarchy()) return;
  // By index: a handler may add components to the object.
  for (std::size_t i = 0; i < go->components().size(); ++i) {
    Component* c = go->components()[i].get();
    if (!c->isActiveAndEnabled()) continue;
    if (auto* h = dynamic_cast<H*>(c)) fn(*h);
  }
}

}  // namespace

UiSubsystem::UiSubsystem() = default;

UiSubsystem::~UiSubsystem() {
  // The renderer's overlay may outlive us for the rest of the World's teardown; it checks
  // the token before touching the painter.
  if (overlayToken_) *overlayToken_ = nullptr;
}

UiSubsystem* UiSubsystem::Current() {
  World* w = World::CurrentOrNull();
  return w ? w->GetSubsystem<UiSubsystem>() : nullptr;
}

void UiSubsystem::Collect() {
  CollectItems(Items());
  order_.clear();
  for (const Item& i : Items())
    if (i.graphic) order_.push_back(i.graphic);
}

GameObject* UiSubsystem::RaycastTop(Vector2 screen) {
  if (Dropdown* open = Dropdown::openList()) return open->gameObject();
  Collect();
  return RaycastItems(Items(), screen);
}

UiSubsystem::PointerState& UiSubsystem::StateOf(int id) {
  for (PointerState& p : pointers_)
    if (p.id == id) return p;
  pointers_.push_back({});
  pointers_.back().id = id;
  return pointers_.back();
}

bool UiSubsystem::IsPointerDown(int pointerId) const {
  for (const PointerState& p : pointers_)
    if (p.id == pointerId) return p.down;
  return false;
}

GameObject* UiSubsystem::PressedObject(int pointerId) const {
  for (const PointerState& p : pointers_)
    if (p.id == pointerId) return p.press.get();
  return nullptr;
}

void UiSubsystem::UpdateHover(PointerState& p, GameObject* hit, PointerEventData& e) {
  GameObject* now = FindHandler<IPointerEnterHandler>(hit);
  GameObject* before = p.hover.get();
  if (now == before) return;
  Execute<IPointerExitHandler>(before, [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
  p.hover = now;
  Execute<IPointerEnterHandler>(now, [&](IPointerEnterHandler& h) { h.OnPointerEnter(e); });
}

void UiSubsystem::Dispatch(PointerState& p, Vector2 pos, bool down, bool up, bool canceled) {
  Collect();
  Dropdown* list = Dropdown::openList();
  GameObject* hit = list ? nullptr : RaycastItems(Items(), pos);

  PointerEventData e;
  e.pointerId = p.id;
  e.position = pos;
  e.delta = pos - p.position;
  e.pressPosition = p.pressPosition;
  e.pointerPress = p.press.get();
  e.pointerCurrentRaycast = hit;
  const bool moved = !(pos == p.position);
  p.position = pos;

  if (!list) UpdateHover(p, hit, e);

  if (p.down && moved && !down)
    Execute<IDragHandler>(p.dragTarget.get(), [&](IDragHandler& h) { h.OnDrag(e); });

  if (down && !p.down) {
    p.down = true;
    p.pressPosition = pos;
    e.pressPosition = pos;
    p.swallowed = false;
    p.dropdownItem = -1;
    p.press = nullptr;
    p.clickTarget = nullptr;
    p.dragTarget = nullptr;
    if (list) {
      // An open list covers the screen: a press off its items closes it and goes no further.
      p.dropdownItem = list->ItemAt(pos);
      if (p.dropdownItem < 0) {
        list->Hide();
        p.swallowed = true;
      }
    } else {
      GameObject* downHandler = FindHandler<IPointerDownHandler>(hit);
      GameObject* clickHandler = FindHandler<IPointerClickHandler>(hit);
      p.press = downHandler ? downHandler : clickHandler;
      p.clickTarget = clickHandler;
      p.dragTarget = FindHandler<IDragHandler>(hit);
      e.pointerPress = p.press.get();
      Execute<IPointerDownHandler>(downHandler, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
    }
  }

  if (up && p.down) {
    p.down = false;
    if (p.dropdownItem >= 0) {
      if (list && !canceled && list->ItemAt(pos) == p.dropdownItem) {
        list->SetValue(p.dropdownItem);
        list->Hide();
      }
    } else if (!p.swallowed) {
      GameObject* pressed = p.press.get();
      GameObject* clickTarget = p.clickTarget.get();
      e.pointerPress = pressed;
      Execute<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
      // The up handlers may have changed the interface: hit-test the release point again.
      if (!canceled && clickTarget) {
        Collect();
        GameObject* hitNow = Dropdown::openList() ? nullptr : RaycastItems(Items(), pos);
        if (FindHandler<IPointerClickHandler>(hitNow) == clickTarget)
          Execute<IPointerClickHandler>(clickTarget, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
      }
    }
    p.press = nullptr;
    p.clickTarget = nullptr;
    p.dragTarget = nullptr;
    p.swallowed = false;
    p.dropdownItem = -1;
    // A lifted finger (or scripted pointer) is over nothing; the mouse stays where it is.
    if (p.id != kMousePointerId) UpdateHover(p, nullptr, e);
  }
}

void UiSubsystem::PointerDown(Vector2 screen, int pointerId) { Dispatch(StateOf(pointerId), screen, true, false, false); }
void UiSubsystem::PointerMove(Vector2 screen, int pointerId) { Dispatch(StateOf(pointerId), screen, false, false, false); }
void UiSubsystem::PointerUp(Vector2 screen, int pointerId) { Dispatch(StateOf(pointerId), screen, false, true, false); }

void UiSubsystem::ClickAt(Vector2 screen, int pointerId) {
  PointerDown(screen, pointerId);
  PointerUp(screen, pointerId);
}

Rect UiSubsystem::ScreenRectOf(const GameObject* go) {
  const UiFrame f = ResolveFrame(go);
  if (!f.canvas) return {};
  return ui_detail::ScreenBounds(f);
}

bool UiSubsystem::IsOnCanvas(const GameObject* go) {
  return go && go->activeInHierarchy() && ResolveFrame(go).canvas != nullptr;
}

bool UiSubsystem::ClickObject(const GameObject* go) {
  if (!IsOnCanvas(go)) return false;
  ClickAt(ScreenRectOf(go).center());
  return true;
}

bool UiSubsystem::ClickObject(std::string_view name) { return ClickObject(GameObject::Find(name)); }

void UiSubsystem::ReadInput() {
  // With mouse-as-touch on, the mouse arrives as a touch: reading both would press twice.
  if (!Input::simulateMouseWithTouches) {
    const Vector3 m = Input::mousePosition();
    Dispatch(StateOf(kMousePointerId), {m.x, m.y}, Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0), false);
  }
  const int n = Input::touchCount();
  for (int i = 0; i < n; ++i) {
    const Touch t = Input::GetTouch(i);
    PointerState& p = StateOf(t.fingerId);
    switch (t.phase) {
      case TouchPhase::Began: Dispatch(p, t.position, true, false, false); break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary: Dispatch(p, t.position, !p.down, false, false); break;
      case TouchPhase::Ended: Dispatch(p, t.position, false, true, false); break;
      case TouchPhase::Canceled: Dispatch(p, t.position, false, true, true); break;
    }
  }
}

void UiSubsystem::PreUpdate() {
  if (readInput) ReadInput();
  if (readInput) PadNavigate();
}

void UiSubsystem::EnsureOverlay() {
  if (overlayChecked_) return;
  World* w = World::CurrentOrNull();
  RenderSubsystem* rs = w ? w->GetSubsystem<RenderSubsystem>() : nullptr;
  if (!rs) return;  // asked again next frame: the renderer may be added later
  overlayChecked_ = true;
  if (!rs->drawsPixels()) return;
  overlayToken_ = std::make_shared<ui_detail::Painter*>(painter_.get());
  std::shared_ptr<ui_detail::Painter*> token = overlayToken_;
  rs->AddOverlay([token] {
    ui_detail::Painter* painter = *token;
    if (!painter || !painter->frameOpen()) return;
    if (!painter->glAttached()) painter->AttachGL();
    painter->EndFrame(true);
  });
}

void UiSubsystem::Render() {
  if (!painter_) painter_ = std::make_unique<ui_detail::Painter>();
  EnsureOverlay();
  if (painter_->frameOpen()) painter_->EndFrame(false);
  painter_->BeginFrame(Screen::width(), Screen::height(), Time::unscaledDeltaTime());
  Gui::color = Color::white();
  // A held World's interface is half built; the loading cover is drawn over an empty frame.
  if (const World* w = World::CurrentOrNull(); w && w->held()) return;
  for (Selectable* s : Selectable::allSelectables()) s->ApplyTransition();
  Collect();
  for (const Item& i : Items()) {
    if (i.graphic) i.graphic->Draw(*painter_, i.frame, i.group.alpha);
    else if (i.fallback) i.fallback->DrawFallback(*painter_, i.frame, i.group.alpha);
  }
  if (Dropdown* open = Dropdown::openList()) open->DrawList(*painter_);
  DrawPadFocus();
}

void UiSubsystem::EndFrame() {
  // Headless (or when the renderer did not draw this frame): close the frame undrawn.
  if (painter_ && painter_->frameOpen()) painter_->EndFrame(false);
}

int UiSubsystem::meshesDrawn() const { return painter_ ? painter_->stats().meshes : 0; }
int UiSubsystem::textsDrawn() const { return painter_ ? painter_->stats().texts : 0; }
int UiSubsystem::trianglesDrawn() const { return painter_ ? painter_->stats().triangles : 0; }

}  // namespace qm
