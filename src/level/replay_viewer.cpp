#include "level/replay_viewer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/core/registration.h"
#include "platform/input/input.h"
#include "platform/render/settings.h"
#include "platform/ui/gui.h"
#include "vehicle/replay_session.h"

namespace Quillmoor::Game {

void ReplayViewer::Update() {
  Replay::Session& s = Replay::Current();
  if (!s.playing()) return;
  if (qm::Input::GetKeyDown(qm::KeyCode::Space)) s.paused = !s.paused;
  if (qm::Input::GetKeyDown(qm::KeyCode::RightArrow) && s.paused) s.stepOnce = true;
  if (qm::Input::GetKeyDown(qm::KeyCode::UpArrow)) s.speed = std::min(kMaxSpeed, s.speed * 2);
  if (qm::Input::GetKeyDown(qm::KeyCode::DownArrow)) s.speed = std::max(kMinSpeed, s.speed / 2);
}

void ReplayViewer::OnGUI() {
  const Replay::Session& s = Replay::Current();
  if (!s.playing()) return;
  const Replay::Tape& t = *s.playback;
  const std::size_t total = t.frames.size();
  const double frameDt = t.frameDt > 0 ? t.frameDt : 0.02;
  constexpr int kBar = 40;
  const int filled = total ? static_cast<int>(kBar * static_cast<double>(s.next) / static_cast<double>(total)) : kBar;
  const std::string bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                          std::string(static_cast<std::size_t>(kBar - filled), '.') + "]";
  char speed[16];
  std::snprintf(speed, sizeof speed, "%gx", s.speed);
  char line[256];
  std::snprintf(line, sizeof line, "REPLAY  level %d   %s  %s   %s  %.1f / %.1f s", t.level + 1,
                s.paused ? "paused" : (s.tapeLeft() ? "playing" : "ended"), speed, bar.c_str(),
                static_cast<double>(s.next) * frameDt, static_cast<double>(total) * frameDt);
  qm::GuiStyle big;
  big.fontSize = 20;
  big.alignment = qm::TextAnchor::UpperCenter;
  const float w = static_cast<float>(qm::Screen::width());
  const float h = static_cast<float>(qm::Screen::height());
  const float top = h * 0.3f;
  qm::Gui::Label(qm::Rect(0, top, w, 30), line, big);
  qm::GuiStyle small;
  small.fontSize = 15;
  small.alignment = qm::TextAnchor::UpperCenter;
  qm::Gui::Label(qm::Rect(0, top + 30, w, 24), "Space play/pause   Right one frame   Up/Down speed   C camera", small);
}

QM_REGISTER_COMPONENT(ReplayViewer);

}  // namespace Quillmoor::Game
