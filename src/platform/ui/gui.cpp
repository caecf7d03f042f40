/*
 * Draws immediate-mode labels, boxes, frames and draggable windows through the current Painter,
 * drawing nothing when there is none. Callers give top-left-origin rectangles, which are flipped
 * to the Painter's bottom-left space and tinted on the way. A window publishes its rectangle while
 * its contents callback runs, so drawing and drag requests made there are relative to it. Only the
 * drag state is kept between frames, by window id; the position belongs to the caller, who must
 * pass back the returned rectangle.
 */
#include "platform/core/world.h"
#include "platform/ui/gui.h"

#include <vector>

#include "platform/input/input.h"
#include "platform/render/settings.h"
#include "platform/ui/painter.h"

namespace qm {

namespace Gui {
Color color = Color::white();
}

namespace {

struct WindowState {
  int id = 0;
  bool dragging = false;
  Vector2 grab;  // pointer minus the window's corner when the drag began
};
struct WindowList {
  std::vector<WindowState> list;
};
// Per World: windows dragged in one World do not move in another.
std::vector<WindowState>& Windows() {
  // Without a World, one process-wide list serves instead, and it too keeps its entries between
  // calls.
  if (World* w = World::CurrentOrNull()) return w->Local<WindowList>().list;
  static std::vector<WindowState> none;
  return none;
}
// The window whose contents are running; the other two fields mean something only while inWindow
// is true.
struct Current {
  bool inWindow = false;
  Rect window;
  std::size_t index = 0;
} g_current;

float ScreenH() { return static_cast<float>(Screen::height()); }

// The primary pointer in Gui space (top-left origin): touch 0, else the mouse.
Vector2 PointerGui() {
  if (Input::touchCount() > 0) {
    const Touch t = Input::GetTouch(0);
    return {t.position.x, ScreenH() - t.position.y};
  }
  const Vector3 m = Input::mousePosition();
  return {m.x, ScreenH() - m.y};
}
bool PointerWentDown() {
  if (Input::touchCount() > 0) return Input::GetTouch(0).phase == TouchPhase::Began;
  return Input::GetMouseButtonDown(0);
}
bool PointerHeld() {
  if (Input::touchCount() > 0) {
    const TouchPhase ph = Input::GetTouch(0).phase;
    // A lifted touch may still be counted in its last frame, so its phase has to end the hold.
    return ph != TouchPhase::Ended && ph != TouchPhase::Canceled;
  }
  return Input::GetMouseButton(0);
}

// Gui rect (top-left origin, window-relative inside a window) to a screen rect.
Rect ToScreen(const Rect& r) {
  Rect g = r;
  if (g_current.inWindow) {
    g.x += g_current.window.x;
    g.y += g_current.window.y;
  }
  // The result's y is the bottom edge: on a 600 pixel high screen, y 10 with height 20 becomes
  // 570.
  return {g.x, ScreenH() - g.y - g.height, g.width, g.height};
}

Color Tinted(Color c) { return c * Gui::color; }

}  // namespace

void Gui::Label(const Rect& rect, std::string_view text) {
  GuiStyle style;
  style.wordWrap = true;
  Label(rect, text, style);
}

void Gui::Label(const Rect& rect, std::string_view text, const GuiStyle& style) {
  ui_detail::Painter* p = ui_detail::Painter::Current();
  if (!p || text.empty() || style.fontSize <= 0) return;
  p->Text(ui_detail::Layer::Immediate, text, ToScreen(rect), static_cast<float>(style.fontSize), Tinted(style.textColor),
          style.alignment, style.wordWrap);
}

void Gui::Box(const Rect& rect, Color color, float rounding) {
  if (ui_detail::Painter* p = ui_detail::Painter::Current())
    p->FillRect(ui_detail::Layer::Immediate, ToScreen(rect), Tinted(color), rounding);
}

void Gui::Frame(const Rect& rect, Color color, float thickness) {
  if (ui_detail::Painter* p = ui_detail::Painter::Current())
    p->StrokeRect(ui_detail::Layer::Immediate, ToScreen(rect), Tinted(color), thickness);
}

Rect Gui::Window(int id, const Rect& rect, std::string_view title, const std::function<void(int)>& contents) {
  ui_detail::Painter* p = ui_detail::Painter::Current();
  if (!p || g_current.inWindow) return rect;  // windows do not nest
  auto& windows = Windows();
  std::size_t index = windows.size();
  for (std::size_t i = 0; i < windows.size(); ++i)
    if (windows[i].id == id) index = i;
  if (index == windows.size()) {
    windows.push_back({});
    windows.back().id = id;
  }
  // The caller's rectangle stands unless a drag is in progress; on release nothing remembers the
  // dragged position here.
  Rect r = rect;
  WindowState& st = windows[index];
  if (st.dragging) {
    if (PointerHeld()) {
      const Vector2 ptr = PointerGui();
      r.x = ptr.x - st.grab.x;
      r.y = ptr.y - st.grab.y;
    } else {
      st.dragging = false;
    }
  }
  const Rect screen{r.x, ScreenH() - r.y - r.height, r.width, r.height};
  p->FillRect(ui_detail::Layer::Immediate, screen, Tinted(Color(0.08f, 0.08f, 0.08f, 0.8f)), 4.0f);
  p->StrokeRect(ui_detail::Layer::Immediate, screen, Tinted(Color(0.5f, 0.5f, 0.5f, 0.9f)), 1.0f);
  // The title takes the top 18 pixels, but contents also start at the window's top, so they must
  // leave that room themselves.
  if (!title.empty())
    p->Text(ui_detail::Layer::Immediate, title, Rect(screen.x, screen.yMax() - 18.0f, screen.width, 18.0f), 13.0f,
            Tinted(Color::white()), TextAnchor::MiddleCenter, false);
  g_current = {true, r, index};
  if (contents) contents(id);
  g_current.inWindow = false;
  return r;
}

void Gui::DragWindow(const Rect& dragArea) {
  if (!g_current.inWindow) return;
  WindowState& st = Windows()[g_current.index];
  const Rect& w = g_current.window;
  // The size is cut to what remains of the window, so the huge default area ends at its edges.
  const Rect area{w.x + dragArea.x, w.y + dragArea.y, Mathf::Min(dragArea.width, w.width - dragArea.x),
                  Mathf::Min(dragArea.height, w.height - dragArea.y)};
  const Vector2 ptr = PointerGui();
  if (!st.dragging && PointerWentDown() && area.Contains(ptr)) {
    st.dragging = true;
    // Pressing at x 120 in a window at 100 stores 20; with the pointer at 150 next frame, Window
    // places it at 130.
    st.grab = {ptr.x - w.x, ptr.y - w.y};
  }
}

}  // namespace qm
