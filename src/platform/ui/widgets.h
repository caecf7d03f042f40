#pragma once
// Interface controls: buttons, toggles, sliders and drop-downs.
//
// A control is interactable when its own flag is on and every canvas group above it is
// interactable. A non-interactable control ignores the pointer (no press, no click, no value
// change by the pointer) and shows its disabled colour. Colour transitions tint the control's
// target graphic (the Graphic on its own object unless another is set).
//
// Values set from code raise the change event when the value changes (not when it stays);
// the *WithoutNotify setters and scene loading never raise it.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"

namespace qm {

class Text;
class RectTransform;

struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.784f, 0.784f, 0.784f, 1};
  Color disabledColor{0.784f, 0.784f, 0.784f, 0.5f};
  float colorMultiplier = 1.0f;
  template <class V>
  void Reflect(V& v) {
    v.Field("normalColor", normalColor);
    v.Field("highlightedColor", highlightedColor);
    v.Field("pressedColor", pressedColor);
    v.Field("disabledColor", disabledColor);
    v.Field("colorMultiplier", colorMultiplier);
  }
};

enum class SelectionState : int { Normal, Highlighted, Pressed, Disabled };
QM_ENUM_NAMES(SelectionState, SelectionState::Normal, SelectionState::Highlighted, SelectionState::Pressed, SelectionState::Disabled)

class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
 public:
  ColorBlock colors;
  Ref<Graphic> targetGraphic;
  // A game controller's focus may rest here (false for a driving HUD control that the pad
  // has a button of its own for).
  bool padNavigable = true;

  bool interactable() const { return interactable_; }
  void SetInteractable(bool on);
  // Own flag and every canvas group above.
  bool IsInteractable() const;
  SelectionState currentState() const;
  // Tints the target graphic for the current state (the toolkit does this every frame).
  void ApplyTransition();

  ~Selectable() override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  void OnPointerEnter(const PointerEventData& e) override;
  void OnPointerExit(const PointerEventData& e) override;

  // Enabled controls on active objects, in enabling order.
  static const std::vector<Selectable*>& allSelectables();

  // Default look of a control whose scene gives it no graphics of its own (drawn after the
  // object's graphics). Nothing by default.
  virtual void DrawFallback(ui_detail::Painter& painter, const UiFrame& frame, float groupAlpha) const;

 protected:
  template <class V>
  void ReflectSelectable(V& v) {
    v.Field("interactable", interactable_);
    v.Field("padNavigable", padNavigable);
    v.Field("colors", colors);
    v.Field("targetGraphic", targetGraphic);
  }
  bool pressed_ = false;
  bool hovered_ = false;

 private:
  bool interactable_ = true;
};

// A push button: a click (pointer up over it after going down over it) raises onClick.
class Button : public Selectable, public IPointerClickHandler {
  QM_COMPONENT(Button)

 public:
  SceneEvent onClick;

  void OnPointerClick(const PointerEventData& e) override;
  // As a click, from code; nothing when not interactable.
  void Press();

  template <class V>
  void Reflect(V& v) {
    ReflectButton(v);
  }

 protected:
  template <class V>
  void ReflectButton(V& v) {
    ReflectSelectable(v);
    v.Field("onClick", onClick);
    v.Method("Press", &Button::Press);
  }
};

// An on/off switch: a click flips it. onValueChanged gets the new state as its dynamic
// argument. `graphic` (the check mark) is shown only while on.
class Toggle final : public Selectable, public IPointerClickHandler {
  QM_COMPONENT(Toggle)

 public:
  SceneEvent onValueChanged;
  Ref<Graphic> graphic;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);

  void Awake() override;
  void OnPointerClick(const PointerEventData& e) override;
  void DrawFallback(ui_detail::Painter& painter, const UiFrame& frame, float groupAlpha) const override;

  template <class V>
  void Reflect(V& v) {
    ReflectSelectable(v);
    v.Field("isOn", isOn_);
    v.Field("graphic", graphic);
    v.Field("onValueChanged", onValueChanged);
    v.Method("SetIsOn", &Toggle::SetIsOn);
  }

 private:
  void ShowGraphic();
  bool isOn_ = true;
};

// A value in [minValue, maxValue] (whole numbers when asked) set by pressing or dragging along
// it from left to right. onValueChanged gets the new value as its dynamic argument.
// `fillRect` is stretched from the left to the value; `handleRect` sits at the value.
class Slider final : public Selectable, public IDragHandler {
  QM_COMPONENT(Slider)

 public:
  SceneEvent onValueChanged;
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;

  float value() const { return value_; }
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_; }
  // The value is brought back into the new range (raising the event if it changes).
  void SetMinValue(float v);
  void SetMaxValue(float v);
  bool wholeNumbers() const { return wholeNumbers_; }
  void SetWholeNumbers(bool on);
  // 0..1 along the range (0 when the range is empty).
  float normalizedValue() const;
  void SetNormalizedValue(float t);

  void Awake() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void DrawFallback(ui_detail::Painter& painter, const UiFrame& frame, float groupAlpha) const override;

  template <class V>
  void Reflect(V& v) {
    ReflectSelectable(v);
    v.Field("minValue", minValue_);
    v.Field("maxValue", maxValue_);
    v.Field("wholeNumbers", wholeNumbers_);
    v.Field("value", value_);
    v.Field("fillRect", fillRect);
    v.Field("handleRect", handleRect);
    v.Field("onValueChanged", onValueChanged);
    v.Method("SetValue", &Slider::SetValue);
  }

 private:
  float Constrain(float v) const;
  void Set(float v, bool notify);
  void FromPointer(Vector2 screen);
  void UpdateVisuals();
  float minValue_ = 0.0f, maxValue_ = 1.0f, value_ = 0.0f;
  bool wholeNumbers_ = false;
};

// A choice of one text among `options`. A click opens the list (drawn on top of every
// canvas); a click on an item picks it and closes the list, a press anywhere else closes it
// and goes no further. onValueChanged gets the new index as its dynamic argument.
class Dropdown final : public Selectable, public IPointerClickHandler {
  QM_COMPONENT(Dropdown)

 public:
  std::vector<std::string> options;
  Ref<Text> captionText;
  SceneEvent onValueChanged;

  int value() const { return value_; }
  // Kept within the options (0 when there are none).
  void SetValue(int v);
  void SetValueWithoutNotify(int v);
  // Shows options[value] in the caption.
  void RefreshShownValue();
  void Show();
  void Hide();
  bool expanded() const { return expanded_; }
  // Screen rectangle of item i of the open list (below the control, or above when the
  // screen has no room below).
  Rect ItemScreenRect(int index) const;
  // The item under a screen point, or -1.
  int ItemAt(Vector2 screen) const;

  void Awake() override;
  void OnDisable() override;
  void OnPointerClick(const PointerEventData& e) override;
  void DrawFallback(ui_detail::Painter& painter, const UiFrame& frame, float groupAlpha) const override;
  // The open list, drawn above everything.
  void DrawList(ui_detail::Painter& painter) const;
  // The drop-down whose list is open (at most one), or null.
  static Dropdown* openList();

  template <class V>
  void Reflect(V& v) {
    ReflectSelectable(v);
    v.Field("options", options);
    v.Field("value", value_);
    v.Field("captionText", captionText);
    v.Field("onValueChanged", onValueChanged);
    v.Method("SetValue", &Dropdown::SetValue);
    v.Method("Show", &Dropdown::Show);
    v.Method("Hide", &Dropdown::Hide);
  }

 private:
  int Constrain(int v) const;
  int value_ = 0;
  bool expanded_ = false;
};

}  // namespace qm
