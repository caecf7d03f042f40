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

namespace ui_detail {

// One thing to draw or hit-test, in drawing order: a graphic, or a control's default look.
struct UiItem {
  Graphic* graphic = nullptr;
  const Selectable* fallback = nullptr;
  UiFrame frame;
  GroupState group;
};

}  // namespace ui_detail

namespace {

using Item = ui_detail::UiItem;

// Scratch lists reused every frame (a steady frame allocates nothing).
std::vector<Item>& Items() {
  static std::vector<Item> items;
  return items;
}
std::vector<Canvas*>& Layers() {
  static std::vector<Canvas*> layers;
  return layers;
}

GroupState Combine(GroupState s, const CanvasGroup* g) {
  if (!g || !g->enabled()) return s;
  if (g->ignoreParentGroups) s = GroupState{};
  s.alpha *= Mathf::Clamp01(g->alpha);
  s.interactable = s.interactable && g->interactable;
  s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
  return s;
}

}  // namespace

// The shape of one drawn layer's tree (a root canvas, or a nested one with overrideSorting):
// its objects in hierarchy order with the components the walk needs, found by casts only when
// the World's structure changes. What may change from frame to frame without that (activity,
// enabled flags, layout and group values, a nested canvas's overrideSorting) is read again on
// every walk.
namespace ui_detail {

struct LayerShape {
  struct Node {
    const GameObject* go = nullptr;
    const RectTransform* rect = nullptr;  // the first of each kind, as GetComponent finds them
    const CanvasGroup* group = nullptr;
    const Canvas* canvas = nullptr;
    std::uint32_t parent = 0;
    std::uint32_t end = 0;  // one past the last node of this one's subtree
    std::uint32_t graphics = 0, graphicsEnd = 0;
    std::uint32_t controls = 0, controlsEnd = 0;
  };
  const Canvas* layer = nullptr;
  std::vector<Node> nodes;
  std::vector<Graphic*> graphics;
  std::vector<const Selectable*> controls;
  // Frame and group of each node during a walk.
  std::vector<UiFrame> frames;
  std::vector<GroupState> groups;

  void Build(const Canvas* canvas) {
    layer = canvas;
    nodes.clear();
    graphics.clear();
    controls.clear();
    Add(canvas->gameObject(), 0);
    frames.resize(nodes.size());
    groups.resize(nodes.size());
  }

  void Add(const GameObject* go, std::uint32_t parent) {
    const auto index = static_cast<std::uint32_t>(nodes.size());
    nodes.emplace_back();
    Node n;
    n.go = go;
    n.parent = parent;
    n.rect = go->GetComponent<RectTransform>();
    n.group = go->GetComponent<CanvasGroup>();
    n.canvas = go->GetComponent<Canvas>();
    n.graphics = static_cast<std::uint32_t>(graphics.size());
    for (const auto& c : go->components())
      if (auto* g = dynamic_cast<Graphic*>(c.get())) graphics.push_back(g);
    n.graphicsEnd = static_cast<std::uint32_t>(graphics.size());
    n.controls = static_cast<std::uint32_t>(controls.size());
    for (const auto& c : go->components())
      if (auto* sel = dynamic_cast<const Selectable*>(c.get())) controls.push_back(sel);
    n.controlsEnd = static_cast<std::uint32_t>(controls.size());
    for (const Transform* child : go->transform()->children()) Add(child->gameObject(), index);
    n.end = static_cast<std::uint32_t>(nodes.size());
    nodes[index] = n;
  }

  // Appends what the layer draws, bottom to top: per object its enabled graphics, then the
  // default looks of its enabled controls.
  void Walk(const UiFrame& frame, GroupState group, std::vector<Item>& out) {
    std::uint32_t i = 0;
    while (i < nodes.size()) {
      const Node& n = nodes[i];
      if (i > 0) {
        // A nested canvas that sorts itself is a layer of its own.
        if (n.canvas && n.canvas->enabled() && n.canvas->overrideSorting) {
          i = n.end;
          continue;
        }
        frames[i] = ui_detail::ChildFrame(frames[n.parent], n.go, n.rect);
      } else {
        frames[0] = frame;
      }
      if (!n.go->activeInHierarchy()) {
        i = n.end;
        continue;
      }
      groups[i] = Combine(i > 0 ? groups[n.parent] : group, n.group);
      for (std::uint32_t k = n.graphics; k < n.graphicsEnd; ++k)
        if (graphics[k]->enabled()) out.push_back({graphics[k], nullptr, frames[i], groups[i]});
      for (std::uint32_t k = n.controls; k < n.controlsEnd; ++k)
        if (controls[k]->enabled()) out.push_back({nullptr, controls[k], frames[i], groups[i]});
      ++i;
    }
  }
};

// The layers' shapes of the World they were found in, valid while its structure version stands.
struct LayerCache {
  const World* world = nullptr;
  std::uint64_t version = 0;
  std::vector<LayerShape> shapes;
};

}  // namespace ui_detail

namespace {

void CollectItems(std::vector<Item>& items, ui_detail::LayerCache& cache) {
  items.clear();
  const World* world = World::CurrentOrNull();
  const std::uint64_t version = world ? world->structureVersion() : 0;
  if (world != cache.world || version != cache.version) {
    // Kept shapes hold pointers to objects: any structural change (a destruction among them)
    // throws them all away before they can be read.
    cache.shapes.clear();
    cache.world = world;
    cache.version = version;
  }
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
    auto& shapes = cache.shapes;
    auto shape = std::find_if(shapes.begin(), shapes.end(), [c](const ui_detail::LayerShape& s) { return s.layer == c; });
    if (shape == shapes.end()) {
      shapes.emplace_back();
      shape = shapes.end() - 1;
      shape->Build(c);
    }
    shape->Walk(frame, group, items);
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

UiSubsystem::UiSubsystem() : layers_(std::make_unique<ui_detail::LayerCache>()) {}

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
  CollectItems(Items(), *layers_);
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
int UiSubsystem::glDrawCalls() const { return painter_ ? painter_->stats().drawCalls : 0; }
int UiSubsystem::glVertices() const { return painter_ ? painter_->stats().vertices : 0; }
double UiSubsystem::glCoveredPixels() const { return painter_ ? painter_->stats().coveredPixels : 0; }

}  // namespace qm
