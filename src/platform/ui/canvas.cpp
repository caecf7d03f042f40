/*
 * Turns the screen size and a canvas's settings into pixels per canvas unit, keeps the list of
 * enabled canvases, and combines canvas groups up the hierarchy. ComputeScale starts from the
 * fixed factor or from CanvasScaleFor, and only in the latter case multiplies by
 * InterfaceScale::Applied; canvasSize then divides the screen by the result. The canvas list and
 * the requested interface scale are stored per World.
 */
#include "platform/core/world.h"
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/registration.h"
#include "platform/render/settings.h"

namespace qm {

QM_REGISTER_COMPONENT(Canvas);
QM_REGISTER_COMPONENT(CanvasGroup);

namespace {
// The enabled canvases of a World (each keeps its own).
std::vector<Canvas*>& Enabled(World* w = World::CurrentOrNull()) {
  if (w) return w->Local<std::vector<Canvas*>>();
  static std::vector<Canvas*> none;
  return none;
}
}  // namespace

float CanvasScaleFor(Vector2 screen, Vector2 reference, float match) {
  // Blending logarithms makes opposite changes cancel: twice the width and half the height give 1
  // and -1, so a match of 0.5 yields 2^0 = 1.
  if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
  const float logW = std::log2(screen.x / reference.x);
  const float logH = std::log2(screen.y / reference.y);
  return std::exp2(Mathf::Lerp(logW, logH, match));
}

namespace {
struct InterfaceScaleState {
  float requested = 1.0f;
  Vector2 minUnits;
};
InterfaceScaleState* ScaleState() {
  World* w = World::CurrentOrNull();
  return w ? &w->Local<InterfaceScaleState>() : nullptr;
}
}  // namespace

void InterfaceScale::Set(float requested, Vector2 minUnits) {
  if (InterfaceScaleState* st = ScaleState()) {
    // The finite test comes first because std::clamp would let NaN through.
    st->requested = std::isfinite(requested) ? std::clamp(requested, kMin, kMax) : 1.0f;
    st->minUnits = minUnits;
  }
}

float InterfaceScale::Requested() {
  const InterfaceScaleState* st = ScaleState();
  return st ? st->requested : 1.0f;
}

float InterfaceScale::Applied(float baseScale) {
  const InterfaceScaleState* st = ScaleState();
  if (!st) return 1.0f;
  float f = st->requested;
  // Only enlargement is capped, so that minUnits still fit on the screen. With a width of 1600, a
  // base scale of 2 and minUnits.x of 640, the cap is 1600 / 1280 = 1.25, and a request of 1.5
  // becomes 1.25. The outer max keeps a cap below 1 from shrinking the interface.
  if (f > 1.0f && baseScale > 0) {
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    float cap = kMax;
    if (st->minUnits.x > 0) cap = std::min(cap, w / (baseScale * st->minUnits.x));
    if (st->minUnits.y > 0) cap = std::min(cap, h / (baseScale * st->minUnits.y));
    f = std::max(1.0f, std::min(f, cap));
  }
  return f;
}

float Canvas::ComputeScale() const {
  float s = scaleFactor;
  if (scaleMode == CanvasScaleMode::ScaleWithScreenSize) {
    s = CanvasScaleFor({static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}, referenceResolution,
                       matchWidthOrHeight);
    s *= InterfaceScale::Applied(s);
  }
  // The floor keeps canvasSize from dividing by zero; NaN fails the comparison and gets it too.
  return s > 1e-4f ? s : 1e-4f;
}

Vector2 Canvas::canvasSize() const {
  const float s = ComputeScale();
  return {static_cast<float>(Screen::width()) / s, static_cast<float>(Screen::height()) / s};
}

bool Canvas::isRootCanvas() const {
  for (const Transform* t = transform()->parent(); t; t = t->parent())
    if (const Canvas* c = t->gameObject()->GetComponent<Canvas>(); c && c->enabled()) return false;
  return true;
}

const std::vector<Canvas*>& Canvas::allCanvases() { return Enabled(); }

void Canvas::OnEnable() {
  auto& v = Enabled(world());
  if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
}

void Canvas::OnDisable() {
  auto& v = Enabled(world());
  // std::remove keeps the others in enabling order, and an absent canvas changes nothing, so the
  // destructor may repeat this call.
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

// Never leave a dangling entry, whatever path the destruction took.
Canvas::~Canvas() { OnDisable(); }

GroupState GroupStateOf(const GameObject* go) {
  GroupState s;
  for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
    const CanvasGroup* g = t->gameObject()->GetComponent<CanvasGroup>();
    // A disabled group is skipped before its ignoreParentGroups is read, so it cannot end the
    // walk.
    if (!g || !g->enabled()) continue;
    s.alpha *= Mathf::Clamp01(g->alpha);
    s.interactable = s.interactable && g->interactable;
    s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
    // The group's own values are already applied here; only those above it are left out.
    if (g->ignoreParentGroups) break;
  }
  return s;
}

}  // namespace qm
