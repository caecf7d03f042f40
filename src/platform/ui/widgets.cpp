/*
 * Turns pointer events and calls from code into control state, then into tints, scene graphics and
 * change events. Selectable keeps the press and hover flags and a per-world list, which a control
 * joins when enabled and leaves when disabled or destroyed. Toggle, Slider and Dropdown store a
 * new value and refresh their visuals before they raise the event, so a listener reads the
 * finished state. Their Awake brings the visuals in line with the loaded fields and raises
 * nothing. The drop-downs of a world share one slot for the open list, and showing one hides the
 * other.
 */
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/core/registration.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout.h"
#include "platform/ui/painter.h"

namespace qm {

QM_REGISTER_COMPONENT(Button);
QM_REGISTER_COMPONENT(Toggle);
QM_REGISTER_COMPONENT(Slider);
QM_REGISTER_COMPONENT(Dropdown);

namespace {
// Per World: the enabled selectables and the open drop-down list.
struct WidgetState {
  // Raw pointers that own nothing, so a control has to be erased before its memory goes; OnDisable
  // and the destructor both do it.
  std::vector<Selectable*> enabled;
  Ref<Dropdown> openList;
};
// Without a world a shared static instance stands in, so callers get a usable reference in either
// case.
WidgetState& State(World* w = World::CurrentOrNull()) {
  if (w) return w->Local<WidgetState>();
  static WidgetState none;
  return none;
}
std::vector<Selectable*>& Enabled(World* w = World::CurrentOrNull()) { return State(w).enabled; }

MethodArg Arg(bool b) {
  MethodArg a;
  a.kind = ArgKind::Bool;
  a.b = b;
  return a;
}
MethodArg Arg(int i) {
  MethodArg a;
  a.kind = ArgKind::Int;
  a.i = i;
  return a;
}
MethodArg Arg(float f) {
  MethodArg a;
  a.kind = ArgKind::Float;
  a.f = f;
  return a;
}
// Scales only the alpha: a colour with alpha 0.9 in a group at 0.5 is drawn at 0.45.
Color Faded(Color c, float alpha) {
  c.a *= alpha;
  return c;
}
}  // namespace

// ---- Selectable -------------------------------------------------------------------------------
void Selectable::SetInteractable(bool on) {
  interactable_ = on;
  // Drops a press in progress, so switching the control back on while the button is still held
  // does not show it as pressed.
  if (!on) pressed_ = false;
  ApplyTransition();
}

bool Selectable::IsInteractable() const { return interactable_ && GroupStateOf(gameObject()).interactable; }

SelectionState Selectable::currentState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  // A press shows only while the pointer is also over the control. Dragging off gives Normal with
  // pressed_ still set, and dragging back gives Pressed again.
  if (pressed_ && hovered_) return SelectionState::Pressed;
  if (hovered_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::ApplyTransition() {
  Graphic* g = targetGraphic.get();
  if (!g) return;
  Color c = colors.normalColor;
  switch (currentState()) {
    case SelectionState::Normal: c = colors.normalColor; break;
    case SelectionState::Highlighted: c = colors.highlightedColor; break;
    case SelectionState::Pressed: c = colors.pressedColor; break;
    case SelectionState::Disabled: c = colors.disabledColor; break;
  }
  // Assigns the tint instead of multiplying into it, so repeated calls do not darken the graphic
  // step by step.
  g->tint = c * colors.colorMultiplier;
}

void Selectable::Awake() {
  // Fills the reference only when it is empty, which keeps a target chosen in the scene.
  if (!targetGraphic.get()) targetGraphic = GetComponent<Graphic>();
}

Selectable::~Selectable() {
  // Covers a control destroyed while still listed; after OnDisable the erase finds nothing and
  // does no harm.
  auto& v = Enabled(world());
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void Selectable::OnEnable() {
  auto& v = Enabled(world());
  if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
  ApplyTransition();
}

void Selectable::OnDisable() {
  auto& v = Enabled(world());
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  // A disabled control may not get the matching up or exit event, so both flags are cleared here;
  // otherwise it could come back highlighted or pressed.
  pressed_ = false;
  hovered_ = false;
  ApplyTransition();
}

void Selectable::OnPointerDown(const PointerEventData&) {
  // A control that is not interactable takes no press (and so never shows it).
  if (!IsInteractable()) return;
  pressed_ = true;
}
// Clears the flag without asking IsInteractable, because a canvas group above may have been
// switched off during the press.
void Selectable::OnPointerUp(const PointerEventData&) { pressed_ = false; }
void Selectable::OnPointerEnter(const PointerEventData&) { hovered_ = true; }
void Selectable::OnPointerExit(const PointerEventData&) { hovered_ = false; }

// Returns the live list, so enabling or disabling a control while looping over it changes the
// vector and can invalidate iterators.
const std::vector<Selectable*>& Selectable::allSelectables() { return Enabled(); }

void Selectable::DrawFallback(ui_detail::Painter&, const UiFrame&, float) const {}

// ---- Button -----------------------------------------------------------------------------------
void Button::OnPointerClick(const PointerEventData&) { Press(); }

void Button::Press() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Invoke();
}

// ---- Toggle -----------------------------------------------------------------------------------
void Toggle::SetIsOn(bool on) {
  // Stops repeat events, and also ends the recursion when a listener sets the same state again.
  if (on == isOn_) return;
  isOn_ = on;
  ShowGraphic();
  onValueChanged.Invoke(Arg(on));
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  ShowGraphic();
}

void Toggle::ShowGraphic() {
  if (Graphic* g = graphic.get()) g->SetEnabled(isOn_);
}

void Toggle::Awake() {
  Selectable::Awake();
  ShowGraphic();
}

void Toggle::OnPointerClick(const PointerEventData&) {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

void Toggle::DrawFallback(ui_detail::Painter& painter, const UiFrame& frame, float alpha) const {
  if (graphic.get()) return;
  const Rect r = ui_detail::ScreenBounds(frame);
  const float side = Mathf::Min(r.width, r.height);
  // The box is a square on the shorter side, at the left and centred vertically: a 100 x 20
  // rectangle gives a 20 x 20 box, a 30 x 50 one a 30 x 30 box raised by 10.
  const Rect box{r.x, r.y + (r.height - side) * 0.5f, side, side};
  // A target graphic already carries the state tint, so the box stays white; without one the box
  // itself has to show normal or disabled.
  const Color tint = targetGraphic.get() ? Color::white() : (IsInteractable() ? colors.normalColor : colors.disabledColor);
  painter.FillRect(ui_detail::Layer::Retained, box, Faded(Color(1, 1, 1, 1) * tint, alpha), side * 0.15f);
  painter.StrokeRect(ui_detail::Layer::Retained, box, Faded(Color(0.3f, 0.3f, 0.3f, 1), alpha), 1.5f);
  if (isOn_) {
    const float in = side * 0.22f;
    painter.FillRect(ui_detail::Layer::Retained, Rect(box.x + in, box.y + in, side - 2 * in, side - 2 * in),
                     Faded(Color(0.15f, 0.55f, 0.2f, 1), alpha), side * 0.1f);
  }
}

// ---- Slider -----------------------------------------------------------------------------------
float Slider::Constrain(float v) const {
  // The bounds may be given in reverse, so they are sorted before clamping.
  const float lo = Mathf::Min(minValue_, maxValue_), hi = Mathf::Max(minValue_, maxValue_);
  // NaN compares unequal even to itself, so if stored it would make every later Set count as a
  // change.
  if (std::isnan(v)) v = lo;
  v = Mathf::Clamp(v, lo, hi);
  // Halves go to the even neighbour (the default rounding mode).
  if (wholeNumbers_) v = std::nearbyint(v);
  return v;
}

void Slider::Set(float v, bool notify) {
  v = Constrain(v);
  // Compares after constraining: at value 1 in a 0 to 1 range, setting 5 gives 1 again and raises
  // no event.
  const bool changed = v != value_;
  value_ = v;
  // Runs even when the value stays, since a new bound moves its position: value 5 sits at 0.5 in 0
  // to 10 but at 0.25 in 0 to 20.
  UpdateVisuals();
  if (changed && notify) onValueChanged.Invoke(Arg(v));
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::SetMinValue(float v) {
  minValue_ = v;
  Set(value_, true);
}
void Slider::SetMaxValue(float v) {
  maxValue_ = v;
  Set(value_, true);
}
void Slider::SetWholeNumbers(bool on) {
  wholeNumbers_ = on;
  Set(value_, true);
}

float Slider::normalizedValue() const {
  if (minValue_ == maxValue_) return 0.0f;
  return Mathf::InverseLerp(minValue_, maxValue_, value_);
}

void Slider::SetNormalizedValue(float t) { Set(Mathf::Lerp(minValue_, maxValue_, t), true); }

void Slider::Awake() {
  Selectable::Awake();
  // The loaded value and bounds are separate fields and may disagree, so the value is brought into
  // range here.
  value_ = Constrain(value_);
  UpdateVisuals();
}

void Slider::UpdateVisuals() {
  const float t = normalizedValue();
  if (RectTransform* f = fillRect.get()) {
    f->anchorMin.x = 0.0f;
    f->anchorMax.x = t;
  }
  if (RectTransform* h = handleRect.get()) {
    // Equal left and right anchors move the handle without stretching it, unlike the fill, whose
    // anchors span 0 to t.
    h->anchorMin.x = t;
    h->anchorMax.x = t;
  }
}

void Slider::FromPointer(Vector2 screen) {
  // The handle and the fill move within their parents' rectangles; without them, within the
  // slider's own.
  const GameObject* area = gameObject();
  if (RectTransform* h = handleRect.get(); h && h->transform()->parent()) area = h->transform()->parent()->gameObject();
  else if (RectTransform* f = fillRect.get(); f && f->transform()->parent()) area = f->transform()->parent()->gameObject();
  const UiFrame frame = ResolveFrame(area);
  Affine2 inv;
  // With no canvas, a transform that cannot be inverted or no width there is no position to
  // compute, so the value is left alone.
  if (!frame.canvas || !frame.toScreen.Inverse(inv) || frame.rect.width <= 0) return;
  const Vector2 local = inv.Apply(screen);
  // Measured in the area's own space, so scaling and rotation are already undone: with rect.x -50
  // and width 200, local x 0 gives 0.25.
  SetNormalizedValue((local.x - frame.rect.x) / frame.rect.width);
}

void Slider::OnPointerDown(const PointerEventData& e) {
  Selectable::OnPointerDown(e);
  // A press alone moves the value to the pointer, before any drag.
  if (isActiveAndEnabled() && IsInteractable()) FromPointer(e.position);
}

void Slider::OnDrag(const PointerEventData& e) {
  if (isActiveAndEnabled() && IsInteractable()) FromPointer(e.position);
}

void Slider::DrawFallback(ui_detail::Painter& painter, const UiFrame& frame, float alpha) const {
  if (fillRect.get() || handleRect.get()) return;
  const Rect r = ui_detail::ScreenBounds(frame);
  const float h = Mathf::Max(2.0f, r.height * 0.3f);
  const Rect track{r.x, r.center().y - h * 0.5f, r.width, h};
  const bool on = IsInteractable();
  painter.FillRect(ui_detail::Layer::Retained, track, Faded(Color(0.25f, 0.25f, 0.25f, 0.9f), alpha), h * 0.5f);
  const float t = normalizedValue();
  painter.FillRect(ui_detail::Layer::Retained, Rect(track.x, track.y, track.width * t, h),
                   Faded(on ? Color(0.2f, 0.6f, 1.0f, 1) : Color(0.5f, 0.5f, 0.5f, 1), alpha), h * 0.5f);
  // The knob is centred on the value, so at either end half of it reaches past the rectangle.
  const float k = r.height * 0.9f;
  painter.FillRect(ui_detail::Layer::Retained, Rect(r.x + r.width * t - k * 0.5f, r.center().y - k * 0.5f, k, k),
                   Faded(Color(0.95f, 0.95f, 0.95f, 1), alpha), k * 0.5f);
}

// ---- Dropdown ---------------------------------------------------------------------------------
int Dropdown::Constrain(int v) const {
  // Returns early because the upper bound would be -1 with no options.
  if (options.empty()) return 0;
  return Mathf::Clamp(v, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::SetValue(int v) {
  v = Constrain(v);
  const bool changed = v != value_;
  value_ = v;
  RefreshShownValue();
  if (changed) onValueChanged.Invoke(Arg(v));
}

void Dropdown::SetValueWithoutNotify(int v) {
  value_ = Constrain(v);
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  Text* caption = captionText.get();
  if (!caption) return;
  // Indexes with value_ as it stands, so it must have been constrained against the current options
  // first, as the setters and Awake do.
  caption->text = options.empty() ? std::string() : options[static_cast<std::size_t>(value_)];
}

void Dropdown::Show() {
  if (!isActiveAndEnabled() || !IsInteractable() || options.empty()) return;
  // The other list is hidden first, so its expanded_ flag does not stay set once this one takes
  // the slot.
  if (Dropdown* other = State(world()).openList.get(); other && other != this) other->Hide();
  expanded_ = true;
  State(world()).openList = this;
}

void Dropdown::Hide() {
  expanded_ = false;
  // Clears the slot only if this control holds it; OnDisable calls Hide on closed drop-downs too,
  // and they must not drop another's list.
  if (State(world()).openList.get() == this) State(world()).openList = nullptr;
}

Dropdown* Dropdown::openList() {
  Dropdown* d = State().openList.get();
  return d && d->expanded_ && d->isActiveAndEnabled() ? d : nullptr;
}

void Dropdown::Awake() {
  Selectable::Awake();
  value_ = Constrain(value_);
  RefreshShownValue();
}

void Dropdown::OnDisable() {
  Hide();
  Selectable::OnDisable();
}

void Dropdown::OnPointerClick(const PointerEventData&) {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  if (expanded_) Hide();
  else Show();
}

Rect Dropdown::ItemScreenRect(int index) const {
  const Rect base = ui_detail::ScreenBounds(ResolveFrame(gameObject()));
  const float h = base.height;
  const int n = static_cast<int>(options.size());
  // Screen y grows upwards. With height 30, 5 items and base.y 200, the list ends at 50 and fits,
  // item 0 at 170 and item 4 at 50.
  if (base.y - static_cast<float>(n) * h >= 0.0f) return {base.x, base.y - static_cast<float>(index + 1) * h, base.width, h};
  // Above the control the order still reads downwards: with base.y 100 and yMax 130, item 4 lies
  // at 130 and item 0 at 250.
  return {base.x, base.yMax() + static_cast<float>(n - 1 - index) * h, base.width, h};
}

int Dropdown::ItemAt(Vector2 screen) const {
  for (int i = 0; i < static_cast<int>(options.size()); ++i)
    if (ItemScreenRect(i).Contains(screen)) return i;
  return -1;
}

void Dropdown::DrawFallback(ui_detail::Painter& painter, const UiFrame& frame, float alpha) const {
  if (captionText.get() || options.empty()) return;
  const Rect r = ui_detail::ScreenBounds(frame);
  // Leaves 0.3 of the height free on each side: a 200 x 40 control gets a text area 176 wide,
  // starting 12 in.
  const Rect inner{r.x + r.height * 0.3f, r.y, r.width - r.height * 0.6f, r.height};
  painter.Text(ui_detail::Layer::Retained, options[static_cast<std::size_t>(value_)], inner, r.height * 0.5f,
               Faded(Color(0.1f, 0.1f, 0.1f, 1), alpha), TextAnchor::MiddleLeft, false);
  painter.Text(ui_detail::Layer::Retained, "v", inner, r.height * 0.5f, Faded(Color(0.1f, 0.1f, 0.1f, 1), alpha),
               TextAnchor::MiddleRight, false);
}

void Dropdown::DrawList(ui_detail::Painter& painter) const {
  const int n = static_cast<int>(options.size());
  for (int i = 0; i < n; ++i) {
    // The same rectangles serve ItemAt, so the item drawn under a point is the one a press there
    // picks.
    const Rect r = ItemScreenRect(i);
    const bool chosen = i == value_;
    painter.FillRect(ui_detail::Layer::Retained, r, chosen ? Color(0.82f, 0.9f, 1.0f, 1) : Color(1, 1, 1, 1));
    painter.StrokeRect(ui_detail::Layer::Retained, r, Color(0.6f, 0.6f, 0.6f, 1), 1.0f);
    const Rect inner{r.x + r.height * 0.3f, r.y, r.width - r.height * 0.6f, r.height};
    painter.Text(ui_detail::Layer::Retained, options[static_cast<std::size_t>(i)], inner, r.height * 0.5f,
                 Color(0.1f, 0.1f, 0.1f, 1), TextAnchor::MiddleLeft, false);
  }
}

}  // namespace qm
