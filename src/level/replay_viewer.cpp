#include "level/replay_viewer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "game/keys.h"
#include "level/replays.h"
#include "platform/core/gameobject.h"
#include "platform/core/registration.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/scene/resources.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/widgets.h"
#include "vehicle/driving_input.h"
#include "vehicle/replay_session.h"
#include "vehicle/walking.h"

namespace Quillmoor::Game {

namespace {

double FrameSeconds(const Replay::Tape& t, std::uint32_t frames) {
  if (t.frameDt > 0) return frames * t.frameDt;
  double s = 0;
  for (std::uint32_t i = 0; i < frames && i < t.frames.size(); ++i) s += t.frames[i].dt;
  return s;
}

std::string Clock(double seconds) {
  char buf[16];
  const int tenths = static_cast<int>(std::floor(seconds * 10 + 1e-6));
  std::snprintf(buf, sizeof buf, "%d:%02d.%d", tenths / 600, tenths / 10 % 60, tenths % 10);
  return buf;
}

}  // namespace

void ReplayViewer::TogglePlay() {
  Replay::Session& s = Replay::Current();
  s.paused = !s.paused;
}

void ReplayViewer::StepOnce() {
  Replay::Session& s = Replay::Current();
  s.paused = true;
  s.stepOnce = true;
}

void ReplayViewer::Slower() {
  Replay::Session& s = Replay::Current();
  s.speed = std::max(kMinSpeed, s.speed / 2);
}

void ReplayViewer::Faster() {
  Replay::Session& s = Replay::Current();
  s.speed = std::min(kMaxSpeed, s.speed * 2);
}

void ReplayViewer::NextCamera() {
  if (InputSystem* in = qm::FindObjectOfType<InputSystem>()) in->NextCamera();
}

void ReplayViewer::Seek() {
  const qm::Slider* bar = _timeBar.get();
  Replay::Session& s = Replay::Current();
  if (showing_ || !bar || !s.playing() || rewinding_ || s.toEnd) return;
  const auto total = static_cast<std::uint32_t>(s.playback->frames.size());
  const auto to = static_cast<std::uint32_t>(std::lround(std::clamp(bar->normalizedValue(), 0.0f, 1.0f) * total));
  if (to == s.next) return;
  if (to > s.next) {
    s.seekTo = to;
    return;
  }
  // Frames only run forwards: the attempt starts again and runs unseen to the moment asked.
  rewinding_ = Replays::Rewind(to);
}

void ReplayViewer::Back() { Replays::StopWatching(); }

void ReplayViewer::HideDrivingHud() {
  // By their names in the driving scene: the canvas of pause, CAM, FLIP and BEAM (and the
  // speed, which would stand under the viewer's bar), and the level's help.
  for (const char* name : {"GameCanvas", "HelpButton"})
    if (qm::GameObject* go = qm::GameObject::Find(name)) {
      go->SetActive(false);
      hidden_.emplace_back(go);
    }
  if (qm::GameObject* help = qm::GameObject::Find("Helper")) help->SetActive(false);
  // The car's on-screen controls, and on foot the sticks and the get-out and get-in buttons
  // (their canvases: the figure's switch shows and hides their objects as it gets out and in).
  std::vector<qm::Canvas*> canvases;
  if (InputSystem* in = qm::FindObjectOfType<InputSystem>())
    if (qm::Canvas* c = in->GetComponent<qm::Canvas>()) canvases.push_back(c);
  if (WalkingSwitch* walking = qm::FindObjectOfType<WalkingSwitch>())
    for (qm::Canvas* c : walking->GetComponentsInChildren<qm::Canvas>(true)) canvases.push_back(c);
  for (qm::Canvas* c : canvases)
    if (c->enabled()) {
      c->SetEnabled(false);
      controls_.emplace_back(c);
    }
}

void ReplayViewer::ShowDrivingHud() {
  for (auto& h : hidden_)
    if (qm::GameObject* go = h.get()) go->SetActive(true);
  hidden_.clear();
  for (auto& c : controls_)
    if (qm::Canvas* canvas = c.get()) canvas->SetEnabled(true);
  controls_.clear();
}

void ReplayViewer::OnDestroy() {
  if (!rewinding_) Replays::LeftWhileWatching();
}

void ReplayViewer::Update() {
  Replay::Session& s = Replay::Current();
  if (!s.playing()) return;
  if (qm::Input::GetKeyDown(qm::KeyCode::Space)) TogglePlay();
  if (qm::Input::GetKeyDown(qm::KeyCode::RightArrow)) StepOnce();
  if (qm::Input::GetKeyDown(qm::KeyCode::UpArrow)) Faster();
  if (qm::Input::GetKeyDown(qm::KeyCode::DownArrow)) Slower();
  if (qm::Input::GetKeyDown(qm::KeyCode::Backspace)) Back();
  if (!s.tapeLeft()) ++past_;
  // Watched from a level's result, the attempt's end is that result again (Back runs it there
  // unseen): the player's session takes over, its panel's buttons theirs.
  if ((s.toEnd || Replays::WatchingFromResult()) && (s.replayed || past_ >= Replays::kGraceFrames)) {
    Replays::StopWatching();
    return;
  }

  // Getting back in the car shows its controls again: nobody drives yet.
  for (auto& c : controls_)
    if (qm::Canvas* canvas = c.get(); canvas && canvas->enabled()) canvas->SetEnabled(false);

  const Replay::Tape& t = *s.playback;
  const auto total = static_cast<std::uint32_t>(t.frames.size());
  const char* state = s.toEnd || s.seekTo ? "skipping" : (s.paused ? "paused" : (s.tapeLeft() ? "playing" : "ended"));
  // Only a career attempt is of a level (a --record run may be a free drive).
  const std::string what = t.mode == "Levels" ? "REPLAY LEVEL " + std::to_string(t.level + 1) : "REPLAY";
  if (qm::Text* title = _title.get()) title->text = what + " - " + state;
  if (qm::Text* clock = _clock.get()) clock->text = Clock(FrameSeconds(t, s.next)) + " / " + Clock(FrameSeconds(t, total));
  if (qm::Text* play = _playLabel.get()) play->text = s.paused ? "PLAY" : "PAUSE";
  if (qm::Text* speed = _speedLabel.get()) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%gx", s.speed);
    speed->text = buf;
  }
  if (qm::Slider* bar = _timeBar.get()) {
    showing_ = true;
    bar->SetValueWithoutNotify(total ? static_cast<float>(s.next) / static_cast<float>(total) : 1.0f);
    showing_ = false;
  }
}

namespace {
// The attempt the win panel's button would play: this level's, just recorded.
std::shared_ptr<const Replay::Tape> LastOfThisLevel() {
  std::shared_ptr<const Replay::Tape> t = Replay::Current().lastRecorded;
  return t && t->level == Keys::Get(Keys::kLevelId) && !Replays::Watching() ? t : nullptr;
}
}  // namespace

void WatchReplay::OnEnable() { Update(); }

void WatchReplay::Update() {
  // The referee may score the attempt after the panel is up: looked at every frame.
  qm::GameObject* b = _button.get();
  const bool show = LastOfThisLevel() != nullptr;
  if (b && b->activeSelf() != show) b->SetActive(show);
}

void WatchReplay::WatchLast() {
  if (auto tape = LastOfThisLevel()) Replays::Watch(tape, Replays::WatchFrom::Result);
}

namespace {
std::shared_ptr<const Replay::Tape> BestOf(int levelNumber) {
  const Replay::Session& s = Replay::Current();
  if (s.dataDir.empty() || levelNumber < 1 || Replays::Watching()) return nullptr;
  std::string why;
  std::optional<Replay::Tape> t = Replays::Load(Replays::BestFile(s.dataDir, levelNumber - 1), why);
  return t && t->outcome.won ? std::make_shared<const Replay::Tape>(std::move(*t)) : nullptr;
}
}  // namespace

void WatchBestReplay::OnEnable() {
  // Read once each time the window shows it: a best recording only appears with a win.
  if (qm::GameObject* b = _button.get()) b->SetActive(BestOf(level) != nullptr);
}

void WatchBestReplay::Watch() {
  if (auto tape = BestOf(level)) Replays::Watch(tape, Replays::WatchFrom::Garage);
}

void SpawnReplayViewer() {
  const qm::GameObject* prefab = qm::Resources::Load("Prefabs/Level/ReplayViewer");
  if (!prefab) return;
  // Named as in its prefab, so scripts and tests find it by the name they know.
  qm::GameObject* viewer = qm::Instantiate(prefab);
  viewer->SetName(prefab->name());
  if (auto* v = viewer->GetComponent<ReplayViewer>()) v->HideDrivingHud();
}

QM_REGISTER_COMPONENT(ReplayViewer);
QM_REGISTER_COMPONENT(WatchReplay);
QM_REGISTER_COMPONENT(WatchBestReplay);

}  // namespace Quillmoor::Game
