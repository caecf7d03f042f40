#pragma once
// The interface toolkit's engine subsystem: pointer input and drawing of the canvases.
//
// Each frame, in PreUpdate (after the input module applied this frame's events), the mouse's
// primary button and every touch are hit-tested and their down / drag / up / click / enter /
// exit events dispatched (see event_system.h). Render() records every canvas (ascending
// sorting order; hierarchy order within a canvas, later siblings on top), then an open
// drop-down list; OnGUI calls add the immediate-mode layer (gui.h). With a window, the
// renderer's overlay hook draws the frame over the 3D image; headless, the same frame is
// recorded and dropped, so layout, text measuring and hit testing are the same.
//
// Hit testing: the topmost active, enabled raycast-target graphic whose rectangle contains
// the point, skipping graphics under a canvas group that does not block raycasts. What is
// under a hit graphic never receives the pointer.
//
// Scripted runs and tests drive a pointer directly with PointerDown / PointerMove / PointerUp
// / ClickAt (dispatched at once, pointer id -2 unless given); `ClickObject` taps the centre of
// an object's rectangle, so whatever covers it (an overlay that blocks input) takes the tap.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/ui/rect.h"

namespace qm {

class Graphic;
class Dropdown;
class GameObject;
struct PointerEventData;
namespace ui_detail {
class Painter;
struct LayerCache;
}

inline constexpr int kMousePointerId = -1;
inline constexpr int kScriptedPointerId = -2;

class UiSubsystem final : public Subsystem {
 public:
  UiSubsystem();
  ~UiSubsystem() override;

  void PreUpdate() override;
  void Render() override;
  void EndFrame() override;

  // Read the mouse and touches from Input each frame (on by default).
  bool readInput = true;

  // Game-controller navigation (while a controller is connected): the D-pad or the left
  // stick moves the focus to the nearest control in that direction, A presses it, B presses
  // the top layer's way back (a control named "CloseButton", "*CancelButton" or "*BackButton");
  // on a drop-down, left / right and A step through its options in place; on a slider left /
  // right move it a tenth of its range. Only controls a tap would reach take the focus: interactable, on
  // the topmost canvas layer that has any (so a pop-up keeps it until it closes), not under
  // an overlay, on a canvas with padNavigable set. The focused control is ringed.
  GameObject* padFocus() const;
  void SetPadFocus(GameObject* go);

  // Scripted pointer, dispatched at once.
  void PointerDown(Vector2 screen, int pointerId = kScriptedPointerId);
  void PointerMove(Vector2 screen, int pointerId = kScriptedPointerId);
  void PointerUp(Vector2 screen, int pointerId = kScriptedPointerId);
  // Down and up at the same point.
  void ClickAt(Vector2 screen, int pointerId = kScriptedPointerId);
  // Taps the centre of the object's screen rectangle; false (nothing happens) when the object
  // is not laid out on an active canvas.
  bool ClickObject(const GameObject* go);
  // The same by name (an active object); false when there is none or it is not laid out.
  bool ClickObject(std::string_view name);

  // Bounding box in screen pixels of an object's rectangle; an empty Rect when the object is
  // not under an enabled canvas.
  static Rect ScreenRectOf(const GameObject* go);
  static bool IsOnCanvas(const GameObject* go);

  // Topmost raycast target at a screen point (an open drop-down list counts as covering the
  // whole screen: it returns the drop-down's object).
  GameObject* RaycastTop(Vector2 screen);
  // Whether the pointer is down and what took its press.
  bool IsPointerDown(int pointerId) const;
  GameObject* PressedObject(int pointerId) const;

  // Every graphic of the last drawn (or hit-tested) frame, bottom to top.
  const std::vector<Graphic*>& drawOrder() const { return order_; }
  // Recorded draw work of the last frame.
  int meshesDrawn() const;
  int textsDrawn() const;
  int trianglesDrawn() const;
  // OpenGL draw calls and vertices of the last drawn overlay (0 headless, where nothing is drawn).
  int glDrawCalls() const;
  int glVertices() const;
  double glCoveredPixels() const;

  // The subsystem of the current world, or null.
  static UiSubsystem* Current();

 private:
  struct PointerState {
    int id = 0;
    bool down = false;
    Vector2 position;
    Vector2 pressPosition;
    Ref<GameObject> press;       // down handler's object
    Ref<GameObject> clickTarget; // click handler's object found at the press
    Ref<GameObject> dragTarget;
    Ref<GameObject> hover;       // raycast hit now
    bool swallowed = false;      // the press closed a drop-down list and goes no further
    int dropdownItem = -1;       // pressed on this item of the open list
  };
  PointerState& StateOf(int id);
  void PadNavigate();
  void DrawPadFocus();
  Ref<GameObject> padFocus_;
  // Focus a pop-up took over (innermost last): it comes back there when the pop-up closes.
  std::vector<Ref<GameObject>> padReturn_;
  // The focus was placed by the toolkit, not moved by the player: it follows the control
  // nearest the middle while a window's controls appear one after another.
  bool padAuto_ = true;
  float padRepeat_ = 0;   // s until the held stick moves the focus again
  int padHeldDir_ = -1;   // the stick direction held (0 right, 1 up, 2 left, 3 down), -1 none
  void Dispatch(PointerState& p, Vector2 pos, bool down, bool up, bool canceled);
  void UpdateHover(PointerState& p, GameObject* hit, PointerEventData& e);
  void ReadInput();
  void EnsureOverlay();
  void Collect();

  std::unique_ptr<ui_detail::Painter> painter_;
  std::unique_ptr<ui_detail::LayerCache> layers_;
  std::vector<PointerState> pointers_;
  std::vector<Graphic*> order_;
  bool overlayChecked_ = false;
  std::shared_ptr<ui_detail::Painter*> overlayToken_;
};

}  // namespace qm
