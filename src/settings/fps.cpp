/*
 * Measures and draws the frame rate in two independent ways. FPS smooths the frame time a little
 * each frame and turns it into text whenever it draws. FPSDisplay adds up rates in Update, while a
 * routine begun in Start periodically turns the sum into the text and colour that OnGUI shows.
 */
#include "settings/fps.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/registration.h"
#include "platform/core/time.h"
#include "platform/render/settings.h"

namespace Quillmoor {

// ---- FPS --------------------------------------------------------------------------------------
void FPS::Update() { deltaTime += (qm::Time::unscaledDeltaTime() - deltaTime) * 0.1f; }

// Smoothing starts from 0, so early readings run high: a first frame of 20 ms reads as 2.0 ms (500
// fps). A time of 0 gives 0 fps instead of dividing by it.
std::string FPS::Text() const {
  char buf[64];
  const float fps = deltaTime > 0.0f ? 1.0f / deltaTime : 0.0f;
  std::snprintf(buf, sizeof buf, "%.1f ms (%.0f fps)", static_cast<double>(deltaTime * 1000.0f), static_cast<double>(fps));
  return buf;
}

qm::Rect FPS::LabelRect(int fontSize) {
  const float w = static_cast<float>(qm::Screen::width()), h = static_cast<float>(qm::Screen::height());
  const float lineH = static_cast<float>(fontSize) * 1.25f;
  // The bottom edge: the coins and the banner are at the top of every screen.
  return qm::Rect(w * 0.5f, h - lineH - 2.0f, w * 0.5f - 6.0f, lineH);
}

int FPS::FontSize() { return std::clamp(qm::Screen::height() / 48, 11, 24); }

void FPS::OnGUI() {
  qm::GuiStyle style;
  style.fontSize = FontSize();
  style.alignment = qm::TextAnchor::LowerRight;
  style.textColor = color;
  qm::Gui::Label(LabelRect(style.fontSize), Text(), style);
}

QM_REGISTER_COMPONENT(FPS);

// ---- FPSDisplay -------------------------------------------------------------------------------
void FPSDisplay::Start() { StartRoutine("Measure", Measure()); }

void FPSDisplay::Update() {
  const float dt = qm::Time::unscaledDeltaTime();
  if (dt <= 0.0f) return;  // no time passed: no rate to count
  // Averages the rates, not the times: frames of 10 and 30 ms give (100 + 33.3) / 2, about 66.7.
  _accum += 1.0f / dt;
  ++_frames;
}

void FPSDisplay::Refresh() {
  // With no frames counted, the last rate stays.
  if (_frames > 0) _fps = _accum / static_cast<float>(_frames);
  // The limit also keeps the text within buf: the largest float takes 39 digits, a point and 10
  // decimals.
  const int digits = nbDecimal < 0 ? 0 : nbDecimal > 10 ? 10 : nbDecimal;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, static_cast<double>(_fps));
  _text = buf;
  if (_fps >= 30.0f) _color = qm::Color(0, 1, 0, 1);
  else if (_fps > 10.0f) _color = qm::Color(1, 0, 0, 1);
  else _color = qm::Color(1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f);
  _accum = 0;
  _frames = 0;
}

qm::Routine FPSDisplay::Measure() {
  for (;;) {
    Refresh();
    co_await qm::Wait::Seconds(frequency > 0.0f ? frequency : 0.0f);
  }
}

void FPSDisplay::OnGUI() {
  if (!_styled) {
    _style.textColor = qm::Color::white();
    _style.alignment = qm::TextAnchor::MiddleCenter;
    _style.fontSize = 25;
    _styled = true;
  }
  qm::Gui::color = updateColor ? _color : qm::Color::white();
  // The returned rectangle is stored so that a drag carries over to the next draw.
  startRect = qm::Gui::Window(0, startRect, "", [this](int) {
    qm::Gui::Label(qm::Rect(0, 0, startRect.width, startRect.height), _text, _style);
    if (allowDrag)
      qm::Gui::DragWindow(qm::Rect(0, 0, static_cast<float>(qm::Screen::width()), static_cast<float>(qm::Screen::height())));
  });
}

QM_REGISTER_COMPONENT(FPSDisplay);

}  // namespace Quillmoor
