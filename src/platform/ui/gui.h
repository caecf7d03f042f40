#pragma once
// Immediate-mode interface for OnGUI: labels and draggable windows (frame-rate displays,
// debug readouts). Calls draw on top of every canvas in the frame they are made; outside a
// frame (no interface subsystem) they do nothing.
//
// Gui rectangles are in screen pixels with the origin at the TOP left and +y down, as text is
// laid out; this differs from screen positions elsewhere (bottom-left origin).

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/math.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"

namespace qm {

struct GuiStyle {
  int fontSize = 14;  // pixels
  Color textColor = Color::white();
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wordWrap = false;
};

namespace Gui {
// Multiplies the colour of everything drawn after it (reset to white at each frame).
extern Color color;

void Label(const Rect& rect, std::string_view text);
void Label(const Rect& rect, std::string_view text, const GuiStyle& style);
// A filled rectangle (corner radius in pixels), and an outline `thickness` pixels wide.
void Box(const Rect& rect, Color color, float rounding = 0.0f);
void Frame(const Rect& rect, Color color, float thickness = 1.0f);
// A panel at `rect` with `title` (empty: no title); `contents(id)` draws inside it, with Gui
// rectangles relative to the window's top left. Returns the window's rectangle after any drag
// this frame (keep it and pass it back next frame).
Rect Window(int id, const Rect& rect, std::string_view title, const std::function<void(int id)>& contents);
// Inside a window's contents: the pointer pressed in `dragArea` (window-relative; the default
// is the whole screen, i.e. the whole window) drags the window.
void DragWindow(const Rect& dragArea = Rect(0, 0, 1e6f, 1e6f));
}  // namespace Gui

}  // namespace qm
