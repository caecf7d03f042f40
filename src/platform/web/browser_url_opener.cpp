// Links open in a new tab of the browser the game runs in, with no access back to the game's
// page. A browser may block a tab that no tap asked for; the request is logged either way.

#include <emscripten.h>

#include "platform/system/system.h"

EM_JS(int, qm_js_open_url, (const char* url), {
  var w = window.open(UTF8ToString(url), '_blank', 'noopener');
  return w === null ? 0 : 1;
});

namespace qm {

namespace {

class BrowserUrlOpener final : public UrlOpener {
 public:
  // `noopener` makes window.open return null even when the tab opened, so null is no failure.
  bool Open(const std::string& url) override {
    qm_js_open_url(url.c_str());
    return true;
  }
};

}  // namespace

std::unique_ptr<UrlOpener> CreatePlatformUrlOpener() { return std::make_unique<BrowserUrlOpener>(); }

}  // namespace qm
