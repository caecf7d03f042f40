#pragma once
// Internal to the interface toolkit: frame helpers shared by layout, hit testing and drawing.

#include "platform/ui/rect_transform.h"

namespace qm::ui_detail {

UiFrame RootFrame(Canvas* canvas);
// The frame of `go` given its parent's frame (the parent's frame when go has no RectTransform).
UiFrame ChildFrame(const UiFrame& parent, const GameObject* go);
// The same with go's (first) RectTransform already at hand (null: it has none).
UiFrame ChildFrame(const UiFrame& parent, const GameObject* go, const RectTransform* rt);
// Screen corners: bottom left, top left, top right, bottom right.
void Corners(const UiFrame& f, Vector2 out[4]);
Rect ScreenBounds(const UiFrame& f);
bool FrameContains(const UiFrame& f, Vector2 screen);

}  // namespace qm::ui_detail
