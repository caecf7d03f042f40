#pragma once
// Frame-rate displays.
//
// FPS: the small overlay the "ShowFPS" switch puts on the main camera (of every scene that has
// a SettingsLoader, as long as the switch is stored on). It smooths the frame time (each frame
// moves 10 % of the way to the new one) and draws "16.7 ms (60 fps)" in the bottom right
// corner, clear of the coins and the banner at the top, in a font of a 48th of the screen
// height (11 to 24 px).
//
// FPSDisplay: a stand-alone draggable window that shows the mean rate over the last
// `frequency` seconds with `nbDecimal` digits (kept within 0..10), green at 30 a second and
// more, red above 10, yellow below.
//
// Both measure real frame time, so a paused game (time scale 0) still shows its real rate.

#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/ui/gui.h"
#include "platform/ui/rect.h"

namespace Quillmoor {

class FPS final : public qm::Behaviour {
  QM_COMPONENT(FPS)

 public:
  float deltaTime = 0.0f;  // smoothed frame time, seconds
  qm::Color color = qm::Color::white();

  // "{ms:0.0} ms ({fps:0.} fps)" of the smoothed frame time.
  std::string Text() const;
  // Where and how large the text is drawn (screen pixels as the immediate interface takes
  // them: origin top left).
  static qm::Rect LabelRect(int fontSize);
  static int FontSize();

  void Update() override;
  void OnGUI() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("deltaTime", deltaTime);
    v.Field("color", color);
  }
};

class FPSDisplay final : public qm::Behaviour {
  QM_COMPONENT(FPSDisplay)

 public:
  qm::Rect startRect{10, 10, 220, 90};  // the window; follows its drags
  bool updateColor = true;              // colour the window by the rate
  bool allowDrag = true;
  float frequency = 0.5f;               // seconds between refreshes
  int nbDecimal = 1;                    // digits after the point, 0..10

  float GetFps() const { return _fps; }
  const std::string& text() const { return _text; }
  qm::Color shownColor() const { return _color; }

  void Start() override;
  void Update() override;
  void OnGUI() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("startRect", startRect);
    v.Field("updateColor", updateColor);
    v.Field("allowDrag", allowDrag);
    v.Field("frequency", frequency);
    v.Field("nbDecimal", nbDecimal);
  }

  // One refresh: the mean rate of the frames counted since the last one.
  void Refresh();

 private:
  qm::Routine Measure();
  float _accum = 0.0f;  // sum of the rates of the frames counted
  int _frames = 0;
  qm::Color _color = qm::Color::white();
  std::string _text;
  qm::GuiStyle _style;
  bool _styled = false;
  float _fps = 0.0f;
};

}  // namespace Quillmoor
