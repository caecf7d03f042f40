/*
 * Shows store notices one at a time. EndFrame takes a line and sets its deadline, and Render draws
 * it where BannerRect says; an empty text_ means no banner to all three.
 */
#include "platform/runtime/store_notice.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/render/settings.h"
#include "platform/store/store.h"
#include "platform/ui/painter.h"

namespace qm {

void StoreNoticeSubsystem::EndFrame() {
  const double now = Time::realtimeAsDouble();
  // Expiry comes first, so a waiting notice can take over in the same frame.
  if (!text_.empty() && now >= until_) text_.clear();
  if (!text_.empty()) return;  // the next line waits for this one to go
  std::string next = Prefs::Current().TakePlayerNotice();
  if (next.empty()) return;
  text_ = std::move(next);
  until_ = now + kShowSeconds;
  Log::Info("on screen: " + text_);
}

Rect StoreNoticeSubsystem::BannerRect() const {
  if (text_.empty()) return {};
  const float W = static_cast<float>(Screen::width()), H = static_cast<float>(Screen::height());
  // On a 1920x1080 screen the scale is 1080 / 360 = 3, giving a banner 102 pixels high, 24 below
  // the top edge.
  const float scale = std::max(1.0f, std::min(W, H) / 360.0f);  // 360 dp on the shorter side
  const float h = 34 * scale;
  return Rect(W * 0.05f, H - h - 8 * scale, W * 0.9f, h);
}

void StoreNoticeSubsystem::Render() {
  ui_detail::Painter* paint = ui_detail::Painter::Current();
  const Rect r = BannerRect();
  if (!paint || r.width <= 0) return;
  // Undoes BannerRect's 34 * scale, so both numbers must change together.
  const float scale = r.height / 34;
  paint->FillRect(ui_detail::Layer::Immediate, r, Color(0.55f, 0.1f, 0.08f, 0.92f), 8 * scale);
  paint->Text(ui_detail::Layer::Immediate, text_, Rect(r.xMin() + 10 * scale, r.yMin(), r.width - 20 * scale, r.height),
              12 * scale, Color(1, 1, 1, 1), TextAnchor::MiddleCenter, false);
}

}  // namespace qm
