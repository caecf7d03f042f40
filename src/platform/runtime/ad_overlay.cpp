/*
 * Draws the ad network's banner and full-screen advert and turns presses on them into calls on the
 * network. It keeps no state: each call finds the network again and derives the rectangles from
 * its present overlay and the screen size. BeginFrame and Render share the same rectangle methods,
 * so what is drawn and what can be pressed stay in step. An empty rectangle means "not shown", and
 * without a network nothing is drawn or handled.
 */
#include "platform/runtime/ad_overlay.h"

#include <cmath>
#include <string>

#include "platform/ads/ad_network.h"
#include "platform/ads/ad_network_subsystem.h"
#include "platform/input/input.h"
#include "platform/render/settings.h"
#include "platform/ui/painter.h"

namespace qm {

namespace {
// Density-independent pixels to screen pixels on this screen.
float DpScale() { return qm::DpScale(Screen::width(), Screen::height()); }

// The width test comes first because hidden elements are reported as empty rectangles, which must
// never take a press.
bool Inside(const Rect& r, Vector2 p) { return r.width > 0 && r.Contains(p); }

// The pointer's press this frame (mouse or first touch), if any.
bool PressedAt(Vector2& where) {
  // The mouse wins over touches, and at most one press a frame is reported. Leaves `where`
  // untouched when it returns false.
  if (Input::GetMouseButtonDown(0)) {
    Vector3 m = Input::mousePosition();
    where = {m.x, m.y};
    return true;
  }
  for (int i = 0; i < Input::touchCount(); ++i) {
    Touch t = Input::GetTouch(i);
    // Only a touch that starts this frame counts; a held or moving finger would otherwise press
    // again every frame.
    if (t.phase == TouchPhase::Began) {
      where = t.position;
      return true;
    }
  }
  return false;
}
}  // namespace

Rect AdOverlaySubsystem::BannerRect() const {
  AdNetwork* net = AdNetworkSubsystem::Find();
  return net ? BannerScreenRect(net->Banner(), Screen::width(), Screen::height()) : Rect{};
}

Rect AdOverlaySubsystem::AdvertRect() const {
  AdNetwork* net = AdNetworkSubsystem::Find();
  // A full-screen advert takes the whole screen, so presses beside its panel count as presses on
  // the advert too.
  if (!net || net->Overlay().fullScreen.kind == AdKind::None) return {};
  return Rect(0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
}

Rect AdOverlaySubsystem::CloseButtonRect() const {
  AdNetwork* net = AdNetworkSubsystem::Find();
  if (!net) return {};
  FullScreenAd ad = net->Overlay().fullScreen;
  // Empty until the network allows closing, which both hides the button and makes its corner part
  // of the advert.
  if (ad.kind == AdKind::None || !ad.canClose) return {};
  const float size = 44.0f * DpScale();
  const float margin = 16.0f * DpScale();
  // The origin is at the bottom left, so this is the top right corner. On a 1280 by 720 screen at
  // scale 1 the button starts at x = 1280 - 44 - 16 = 1220 and y = 660.
  return Rect(Screen::width() - size - margin, Screen::height() - size - margin, size, size);
}

void AdOverlaySubsystem::BeginFrame() {
  AdNetwork* net = AdNetworkSubsystem::Find();
  Vector2 p;
  if (!net || !PressedAt(p)) return;
  // Tested from the topmost element down. The close button lies inside the advert's rectangle, so
  // testing the advert first would turn every close into a click. The advert covers the screen, so
  // the banner gets presses only when no advert is up.
  if (Inside(CloseButtonRect(), p)) {
    net->CloseAdvert();
  } else if (Inside(AdvertRect(), p)) {
    net->ClickAdvert();
  } else if (Inside(BannerRect(), p)) {
    net->ClickBanner(BannerClick::InApp);
  }
}

void AdOverlaySubsystem::Render() {
  AdNetwork* net = AdNetworkSubsystem::Find();
  ui_detail::Painter* paint = ui_detail::Painter::Current();
  if (!net || !paint) return;
  using ui_detail::Layer;
  const float s = DpScale();
  // One copy serves the whole advert drawing below, and `ad` refers into it, so it has to outlive
  // that reference.
  const AdOverlay o = net->Overlay();

  if (Rect b = BannerRect(); b.width > 0) {
    paint->FillRect(Layer::Immediate, b, Color(0.98f, 0.96f, 0.9f, 1), 4 * s);
    // A square icon inset by 6 on each side. It fits in the strip's first b.height pixels, which
    // is why the text starts at xMin + b.height.
    paint->FillRect(Layer::Immediate, Rect(b.xMin() + 6 * s, b.yMin() + 6 * s, b.height - 12 * s, b.height - 12 * s),
                    Color(0.96f, 0.72f, 0.16f, 1), 6 * s);
    paint->Text(Layer::Immediate, "Quillmoor Parking - park like a pro!",
                Rect(b.xMin() + b.height, b.yMin(), b.width - b.height - 8 * s, b.height), 15 * s,
                Color(0.15f, 0.17f, 0.22f, 1), TextAnchor::MiddleLeft, false);
    paint->Text(Layer::Immediate, "Ad", Rect(b.xMax() - 30 * s, b.yMax() - 16 * s, 26 * s, 14 * s), 10 * s,
                Color(0.4f, 0.42f, 0.48f, 1), TextAnchor::UpperRight, false);
  }

  const FullScreenAd& ad = o.fullScreen;
  // The banner is handled by now; the rest belongs to the full-screen advert.
  if (ad.kind == AdKind::None) return;
  const float W = static_cast<float>(Screen::width()), H = static_cast<float>(Screen::height());
  // Fully opaque, and issued after the banner and before the advert's own parts, so the order of
  // these calls matters.
  paint->FillRect(Layer::Immediate, Rect(0, 0, W, H), Color(0.07f, 0.09f, 0.14f, 1));
  paint->FillRect(Layer::Immediate, Rect(W * 0.15f, H * 0.22f, W * 0.7f, H * 0.56f), Color(0.13f, 0.17f, 0.26f, 1),
                  18 * s);
  paint->Text(Layer::Immediate, "QUILLMOOR PARKING", Rect(W * 0.15f, H * 0.55f, W * 0.7f, H * 0.12f), 40 * s,
              Color(0.97f, 0.78f, 0.24f, 1), TextAnchor::MiddleCenter, false);
  paint->Text(Layer::Immediate,
              ad.kind == AdKind::RewardedVideo ? std::string("Watch to the end to earn your reward")
                                               : net->Settings().house_ad_text,
              Rect(W * 0.15f, H * 0.42f, W * 0.7f, H * 0.1f), 22 * s, Color(0.9f, 0.92f, 0.96f, 1),
              TextAnchor::MiddleCenter, false);
  // Progress of the advert.
  const float progress = ad.length > 0 ? static_cast<float>(1.0 - ad.secondsLeft / ad.length) : 1.0f;
  const Rect bar(W * 0.25f, H * 0.3f, W * 0.5f, 10 * s);
  paint->FillRect(Layer::Immediate, bar, Color(0.25f, 0.3f, 0.4f, 1), 5 * s);
  // Grows from the left: with 12 of 30 seconds left, progress is 1 - 0.4 = 0.6 and the fill is 60%
  // of the bar. A length of zero or less counts as finished, and the clamp keeps the fill inside
  // the bar.
  paint->FillRect(Layer::Immediate, Rect(bar.xMin(), bar.yMin(), bar.width * Mathf::Clamp01(progress), bar.height),
                  Color(0.97f, 0.78f, 0.24f, 1), 5 * s);
  // One countdown on screen: the reward's for a video; for an interstitial, the wait for its
  // close button (top right) is the only number, the corner just says what this is.
  const int left = static_cast<int>(std::ceil(ad.secondsLeft));
  // The seconds were rounded up, so 4.2 left reads 5 and 0 appears only once the time has run out.
  std::string corner = ad.kind == AdKind::RewardedVideo ? "Reward in " + std::to_string(left) + " s" : "Ad";
  paint->Text(Layer::Immediate, corner, Rect(16 * s, H - 40 * s, 260 * s, 28 * s), 18 * s,
              Color(0.8f, 0.83f, 0.9f, 1), TextAnchor::MiddleLeft, false);
  // The same rectangle that BeginFrame tests, so the X appears exactly when it can be pressed.
  if (Rect c = CloseButtonRect(); c.width > 0) {
    // A corner radius of half the width turns the square into a disc.
    paint->FillRect(Layer::Immediate, c, Color(0.9f, 0.92f, 0.96f, 0.9f), c.width * 0.5f);
    paint->Text(Layer::Immediate, "X", c, 22 * s, Color(0.1f, 0.12f, 0.16f, 1), TextAnchor::MiddleCenter, false);
  } else if (ad.kind == AdKind::Interstitial) {
    // Rounded up like the reward countdown: 0.3 seconds still shows 1. A rewarded video gets no
    // number here, as its corner text already counts down.
    const int wait = static_cast<int>(std::ceil(ad.secondsUntilCloseButton));
    paint->Text(Layer::Immediate, std::to_string(wait), Rect(W - 60 * s, H - 60 * s, 44 * s, 44 * s), 20 * s,
                Color(0.8f, 0.83f, 0.9f, 1), TextAnchor::MiddleCenter, false);
  }
}

}  // namespace qm
