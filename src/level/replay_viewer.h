#pragma once
// The viewer of a recorded attempt: the game's own scene re-runs from the tape while these
// controls tell where it is and take the viewer's hand (the buttons of its bar, or keys):
//   PAUSE / PLAY   Space        play / pause
//   STEP           Right        one frame (paused)
//   SLOWER/FASTER  Down / Up    speed ÷2 / ×2, from 0.25× to 4×
//   CAMERA         C            next camera (the input component's own key)
//   time bar                    skip to that moment (back: from the start again, unseen)
//   BACK           Backspace    where the viewer was opened from
// Speed changes how fast frames are shown, never their length, so what is seen is exactly
// what was recorded. The driving HUD's buttons (pause, flip, camera, help) and the on-screen
// controls (driving, and on foot) go while it stands, as nobody drives; the level's title,
// clock and touches stay.

#include <cstdint>
#include <vector>

#include "platform/core/component.h"

namespace qm {
class Canvas;
class Slider;
class Text;
}  // namespace qm

namespace Quillmoor::Game {

class ReplayViewer final : public qm::Behaviour {
  QM_COMPONENT(ReplayViewer)

 public:
  static constexpr double kMinSpeed = 0.25, kMaxSpeed = 4.0;

  qm::Ref<qm::Text> _title;       // level and state
  qm::Ref<qm::Text> _clock;       // seconds shown / seconds recorded
  qm::Ref<qm::Text> _playLabel;   // on the play / pause button
  qm::Ref<qm::Text> _speedLabel;  // "1x"
  qm::Ref<qm::Slider> _timeBar;   // 0..1 of the tape

  void TogglePlay();
  void StepOnce();
  void Slower();
  void Faster();
  void NextCamera();
  void Seek();  // to the time bar's place
  void Back();

  void Update() override;
  void OnDestroy() override;
  // Hides what only a driver uses, and gives it back (Back to a level's result: the HUD stands
  // as the player left it; a scene that goes takes its own with it).
  void HideDrivingHud();
  void ShowDrivingHud();

  template <class V>
  void Reflect(V& v) {
    v.Field("_title", _title);
    v.Field("_clock", _clock);
    v.Field("_playLabel", _playLabel);
    v.Field("_speedLabel", _speedLabel);
    v.Field("_timeBar", _timeBar);
    v.Method("TogglePlay", &ReplayViewer::TogglePlay);
    v.Method("StepOnce", &ReplayViewer::StepOnce);
    v.Method("Slower", &ReplayViewer::Slower);
    v.Method("Faster", &ReplayViewer::Faster);
    v.Method("NextCamera", &ReplayViewer::NextCamera);
    v.Method("Seek", &ReplayViewer::Seek);
    v.Method("Back", &ReplayViewer::Back);
  }

 private:
  std::uint32_t past_ = 0;  // frames run after the tape's last
  bool rewinding_ = false;  // the scene is being loaded again for a seek back
  bool showing_ = false;    // the time bar is being set by Update, not by the viewer
  std::vector<qm::Ref<qm::GameObject>> hidden_;
  std::vector<qm::Ref<qm::Canvas>> controls_;  // on-screen controls switched off
};

// The win panel's button: watches the attempt just recorded.
class WatchReplay final : public qm::Behaviour {
  QM_COMPONENT(WatchReplay)

 public:
  qm::Ref<qm::GameObject> _button;  // shown only when there is an attempt to watch

  void WatchLast();
  void OnEnable() override;
  void Update() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_button", _button);
    v.Method("WatchLast", &WatchReplay::WatchLast);
  }
};

// A won level's entry in the levels window: watches its best recorded attempt, and is shown
// only when there is one this build can play.
class WatchBestReplay final : public qm::Behaviour {
  QM_COMPONENT(WatchBestReplay)

 public:
  int level = 1;                    // 1-based, as the levels window numbers them
  qm::Ref<qm::GameObject> _button;  // shown only when the level has a best recording

  void Watch();
  void OnEnable() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("level", level);
    v.Field("_button", _button);
    v.Method("Watch", &WatchBestReplay::Watch);
  }
};

// Puts the viewer's controls up over the scene now playing a tape.
void SpawnReplayViewer();

}  // namespace Quillmoor::Game
