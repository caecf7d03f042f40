#include "platform/runtime/loading_cover.h"

#include <algorithm>
#include <cmath>

#include "platform/core/time.h"
#include "platform/render/settings.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/painter.h"

namespace qm {

namespace {
// The transition's own fade colour and the game's yellow (content/Prefabs/UI/SceneTransition).
const Color kFill(0.05f, 0.07f, 0.11f, 1);
const Color kTrack(0.16f, 0.19f, 0.26f, 1);
const Color kBar(0.95f, 0.75f, 0.2f, 1);
const Color kGlow(1.0f, 0.93f, 0.7f, 1);
// Seconds the running light takes along the bar.
constexpr double kGlowPeriodS = 0.9;
}  // namespace

void LoadingCoverSubsystem::Render() {
  World* w = World::CurrentOrNull();
  if (!w || !w->held()) return;
  ++framesCovered_;
  ui_detail::Painter* paint = ui_detail::Painter::Current();
  if (!paint) return;
  using ui_detail::Layer;
  const float W = static_cast<float>(Screen::width()), H = static_cast<float>(Screen::height());
  const float s = std::max(1.0f, std::min(W, H) / 360.0f);  // pixels per density-independent unit
  paint->FillRect(Layer::Immediate, Rect(0, 0, W, H), kFill);
  // The waking's share of the bar.
  const float progress = SceneActivation::InProgress() ? Mathf::Clamp01(SceneActivation::Progress()) : 1.0f;
  const Rect bar(W * 0.3f, H * 0.18f, W * 0.4f, 6 * s);
  paint->FillRect(Layer::Immediate, bar, kTrack, 3 * s);
  paint->FillRect(Layer::Immediate, Rect(bar.xMin(), bar.yMin(), bar.width * progress, bar.height), kBar, 3 * s);
  // Real time: game time stands still while the World is held.
  const double phase = std::fmod(Time::realtimeAsDouble(), kGlowPeriodS) / kGlowPeriodS;
  const float glowW = bar.width * 0.12f;
  const float x = bar.xMin() + static_cast<float>(phase) * (bar.width - glowW);
  paint->FillRect(Layer::Immediate, Rect(x, bar.yMin() - s, glowW, bar.height + 2 * s), kGlow, 4 * s);
}

}  // namespace qm
