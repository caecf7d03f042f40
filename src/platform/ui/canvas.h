#pragma once
// Canvases (screen-space interface roots) and canvas groups.
//
// A root canvas covers the screen. Its scale (screen pixels per canvas unit) is `scaleFactor`
// in ConstantPixelSize mode; in ScaleWithScreenSize mode it follows the screen relative to
// `referenceResolution`, blending width and height on a log scale by `matchWidthOrHeight`
// (0 = match width, 1 = match height). The canvas rectangle is the screen divided by the scale.
// Canvases draw in ascending `sortingOrder` (higher on top, ties in the order they were
// enabled); within a canvas objects draw in hierarchy order, later siblings on top. A nested
// canvas is part of its parent canvas unless it has `overrideSorting`, then it draws as its own
// layer with its own sorting order.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace qm {

enum class CanvasScaleMode : int { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
QM_ENUM_NAMES(CanvasScaleMode, CanvasScaleMode::ConstantPixelSize, CanvasScaleMode::ScaleWithScreenSize)

class Canvas final : public Component {
  QM_COMPONENT(Canvas)

 public:
  int sortingOrder = 0;
  bool overrideSorting = false;  // nested canvases only
  CanvasScaleMode scaleMode = CanvasScaleMode::ConstantPixelSize;
  float scaleFactor = 1.0f;  // ConstantPixelSize
  Vector2 referenceResolution{800.0f, 600.0f};
  float matchWidthOrHeight = 0.0f;
  // A game controller moves its focus over this canvas's controls (false for a driving HUD
  // whose buttons the pad has buttons of its own for).
  bool padNavigable = true;

  // Screen pixels per canvas unit for the current screen size (root canvases).
  float ComputeScale() const;
  // Canvas rectangle size in canvas units (the screen size divided by the scale).
  Vector2 canvasSize() const;
  // No enabled canvas above it.
  bool isRootCanvas() const;
  // Root canvases and nested ones with overrideSorting: the separately sorted layers.
  bool drawsAsLayer() const { return isRootCanvas() || overrideSorting; }

  // Enabled canvases on active objects, in the order they were enabled.
  static const std::vector<Canvas*>& allCanvases();

  ~Canvas() override;
  void OnEnable() override;
  void OnDisable() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("sortingOrder", sortingOrder);
    v.Field("overrideSorting", overrideSorting);
    v.Field("scaleMode", scaleMode);
    v.Field("scaleFactor", scaleFactor);
    v.Field("referenceResolution", referenceResolution);
    v.Field("matchWidthOrHeight", matchWidthOrHeight);
    v.Field("padNavigable", padNavigable);
  }
};

// Pure scale rule of ScaleWithScreenSize (exposed for tests and tools).
float CanvasScaleFor(Vector2 screen, Vector2 reference, float matchWidthOrHeight);

class CanvasGroup final : public Component {
  QM_COMPONENT(CanvasGroup)

 public:
  float alpha = 1.0f;           // multiplies the alpha of everything below it
  bool interactable = true;     // false: the controls below are not interactable
  bool blocksRaycasts = true;   // false: the pointer passes through everything below it
  bool ignoreParentGroups = false;

  template <class V>
  void Reflect(V& v) {
    v.Field("alpha", alpha);
    v.Field("interactable", interactable);
    v.Field("blocksRaycasts", blocksRaycasts);
    v.Field("ignoreParentGroups", ignoreParentGroups);
  }
};

// The combined effect of the enabled canvas groups on an object and its parents (up to a
// group that ignores its parents).
struct GroupState {
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
};
GroupState GroupStateOf(const GameObject* go);

}  // namespace qm
