/*
 * Shows sound cues as timed text lines and lets the player switch them on and set the interface
 * size. Cues arrive from the caption hub through Show, which queues or renews lines; Update drops
 * the expired ones and OnGUI draws the rest. The settings panel fills its widgets from the stored
 * keys in Start, and later changes go to the store first and then to the running scene.
 * ApplyStored makes the scene match the store, adding or destroying the caption display on the
 * camera.
 */
#include "settings/accessibility.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/caption_events.h"
#include "game/keys.h"
#include "platform/core/gameobject.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"
#include "platform/render/settings.h"
#include "platform/ui/canvas.h"
#include "platform/ui/gui.h"

namespace Quillmoor {

QM_REGISTER_COMPONENT(CaptionDisplay);
QM_REGISTER_COMPONENT(AccessibilitySettings);

namespace {
// Integer division, then the limits: a 720 pixel high screen gives 22, and anything under 384
// gives 12.
int CaptionFont() { return std::clamp(qm::Screen::height() / 32, 12, 32); }
}  // namespace

// ---- CaptionDisplay ----------------------------------------------------------------------------
qm::Rect CaptionDisplay::BoxRect(int count) {
  const float h = static_cast<float>(qm::Screen::height()), w = static_cast<float>(qm::Screen::width());
  const float lineH = static_cast<float>(CaptionFont()) * 1.3f;
  return qm::Rect(12.0f, h * 0.41f, std::min(w * 0.28f, 360.0f), lineH * static_cast<float>(std::max(count, 1)) + 8.0f);
}

// A renewed line keeps its place in the list, so expiry times need not rise from first to last.
void CaptionDisplay::Show(const std::string& caption) {
  const float until = qm::Time::realtimeSinceStartup() + seconds;
  // The same cue again only renews its line (an alarm on every touch is one caption).
  for (Line& l : shown_)
    if (l.text == caption) {
      l.until = until;
      return;
    }
  shown_.push_back({caption, until});
  // At least one line is kept, even when `lines` is zero or negative. The oldest sit at the front
  // and go first.
  const std::size_t keep = static_cast<std::size_t>(std::max(lines, 1));
  if (shown_.size() > keep) shown_.erase(shown_.begin(), shown_.end() - static_cast<std::ptrdiff_t>(keep));
}

void CaptionDisplay::OnEnable() {
  if (subscribed_) return;
  CaptionEvents::OnCaption.Add(this, &CaptionDisplay::Show);
  subscribed_ = true;
}

void CaptionDisplay::OnDisable() {
  if (!subscribed_) return;
  CaptionEvents::OnCaption.Remove(this, &CaptionDisplay::Show);
  subscribed_ = false;
}

void CaptionDisplay::OnDestroy() { OnDisable(); }

void CaptionDisplay::Update() {
  const float now = qm::Time::realtimeSinceStartup();
  // The whole list is searched, because a renewed line near the front can outlive those after it.
  shown_.erase(std::remove_if(shown_.begin(), shown_.end(), [now](const Line& l) { return l.until <= now; }),
               shown_.end());
}

void CaptionDisplay::OnGUI() {
  if (shown_.empty()) return;
  const qm::Rect box = BoxRect(static_cast<int>(shown_.size()));
  qm::GuiStyle style;
  style.fontSize = CaptionFont();
  style.alignment = qm::TextAnchor::MiddleLeft;
  style.textColor = qm::Color::white();
  qm::Gui::Box(box, qm::Color(0, 0, 0, 0.7f), 6.0f);
  // Must use the same 1.3 factor as BoxRect, or the text drifts out of the box. The 8 pixels
  // BoxRect adds are split into 4 above and 4 below.
  const float lineH = static_cast<float>(style.fontSize) * 1.3f;
  for (std::size_t i = 0; i < shown_.size(); ++i)
    qm::Gui::Label(qm::Rect(box.x + 8, box.y + 4 + lineH * static_cast<float>(i), box.width - 16, lineH),
                   "[" + shown_[i].text + "]", style);
}

// ---- AccessibilitySettings ---------------------------------------------------------------------
void AccessibilitySettings::ApplyStored(qm::Camera* camera) {
  // Done before the camera check, so the size applies even in a scene without a camera.
  qm::InterfaceScale::Set(Keys::Get(Keys::kInterfaceScale), {kMinCanvasWidth, kMinCanvasHeight});
  if (!camera) return;
  CaptionDisplay* display = camera->GetComponent<CaptionDisplay>();
  if (Keys::SwitchOn(Keys::kCaptions)) {
    if (!display) camera->gameObject()->AddComponent<CaptionDisplay>();
  } else if (display) {
    qm::Destroy(display);
  }
}

void AccessibilitySettings::Start() {
  // Both setters return at once while this is set, so filling the widgets cannot write back to the
  // store.
  loading_ = true;
  if (qm::Toggle* t = captions.get()) t->SetIsOn(Keys::SwitchOn(Keys::kCaptions));
  const float size = std::clamp(Keys::Get(Keys::kInterfaceScale), qm::InterfaceScale::kMin, qm::InterfaceScale::kMax);
  if (qm::Slider* s = interfaceSize.get()) s->SetValue(size);
  ShowSize(size);
  loading_ = false;
}

void AccessibilitySettings::SetCaptions() {
  if (loading_) return;
  const qm::Toggle* t = captions.get();
  // A missing toggle is stored as off.
  Keys::Set(Keys::kCaptions, t && t->isOn() ? Keys::kSwitchOn : 0);
  qm::GameObject* cam = qm::GameObject::FindWithTag("MainCamera");
  ApplyStored(cam ? cam->GetComponent<qm::Camera>() : nullptr);
}

// Rounds before limiting: 1.23 becomes 12.3, then 12, and is stored as 1.2.
void AccessibilitySettings::SetInterfaceSize() {
  if (loading_) return;
  const qm::Slider* s = interfaceSize.get();
  if (!s) return;
  // Tenths: a slider dragged by a finger lands between them.
  const float size = std::clamp(std::round(s->value() * 10.0f) / 10.0f, qm::InterfaceScale::kMin, qm::InterfaceScale::kMax);
  Keys::Set(Keys::kInterfaceScale, size);
  qm::InterfaceScale::Set(size, {kMinCanvasWidth, kMinCanvasHeight});
  ShowSize(size);
}

void AccessibilitySettings::ShowSize(float size) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.1fx", static_cast<double>(size));
  if (qm::Text* t = interfaceSizeText.get()) t->text = buf;
}

}  // namespace Quillmoor
