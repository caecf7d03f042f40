// The browser host: the page's animation frames drive the application, the data folder lives
// in the browser profile (IndexedDB, mirrored into the in-memory file system), and the page
// is told when the run ends.
//
// Persistence: the in-memory file system only reaches IndexedDB when it is synced. It is
// synced after every frame in which the data folder changed (the store commits at the end of
// a frame, so that is after each flush that wrote something), when the tab is hidden or the
// page goes away, and at the end of the run, before the page reports "exit N". A tab closed
// in the middle of a frame loses at most that frame's writes.

#include <emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/render/settings.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_subsystem.h"
#include "platform/runtime/application.h"
#include "platform/runtime/main_loop.h"
#include "platform/store/store.h"

// The JavaScript half (web/pre.js, linked into the game's .js): qmSyncStorage() copies the
// memory file system to IndexedDB (one at a time; a request during a sync runs after it),
// qmRunEnded(code) syncs and then writes "exit N" as the page's last console line.
EM_JS(void, qm_js_sync_storage, (), { if (Module.qmSyncStorage) Module.qmSyncStorage(); });
EM_JS(void, qm_js_run_ended, (int code), {
  if (Module.qmRunEnded) Module.qmRunEnded(code);
  else console.log("exit " + code);
});

namespace qm {

namespace {

struct BrowserRun {
  Application* app = nullptr;
  std::string dataDir;
  std::uint64_t dataStamp = 0;
  bool pausedByPage = false;
  bool ended = false;
};

BrowserRun& Run() {
  static BrowserRun r;
  return r;
}

// A cheap fingerprint of the data folder's files (size and modification time of each): the
// store's database, its journal and its last good copies.
std::uint64_t DataStamp(const std::string& dir) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (const char* suffix : {"", "-wal", "-journal", ".good-1", ".good-2", ".good-3"}) {
    struct stat st {};
    const std::string file = dir + "/" + std::string(kStoreFileName) + suffix;
    if (::stat(file.c_str(), &st) != 0) {
      mix(0);
      continue;
    }
    mix(static_cast<std::uint64_t>(st.st_size));
    mix(static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(st.st_mtim.tv_nsec));
  }
  return h;
}

void SyncIfChanged() {
  BrowserRun& r = Run();
  const std::uint64_t stamp = DataStamp(r.dataDir);
  if (stamp == r.dataStamp) return;
  r.dataStamp = stamp;
  qm_js_sync_storage();
}

void EndRun() {
  BrowserRun& r = Run();
  if (r.ended) return;
  r.ended = true;
  emscripten_cancel_main_loop();
  const int code = r.app->Finish();
  r.dataStamp = 0;
  qm_js_run_ended(code);  // syncs the store first, then says "exit N"
}

void FrameCallback(void*) {
  BrowserRun& r = Run();
  if (r.ended) return;
  if (!r.app->Frame()) {
    EndRun();
    return;
  }
  SyncIfChanged();
}

// A hidden tab pauses the game as a phone pauses an app sent to the background: the game
// hears OnApplicationPause, no frames run, and what it saved so far is written out now.
EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  BrowserRun& r = Run();
  if (r.ended) return EM_FALSE;
  World* world = World::CurrentOrNull();
  if (e->hidden) {
    if (world && !world->applicationPaused()) {
      world->SendApplicationPause(true);
      r.pausedByPage = true;
    }
    Prefs::Flush();
    r.dataStamp = 0;
    SyncIfChanged();
    emscripten_pause_main_loop();
    Log::Info("page hidden: the game is paused");
  } else {
    if (world && r.pausedByPage) world->SendApplicationPause(false);
    r.pausedByPage = false;
    emscripten_resume_main_loop();
    Log::Info("page shown: the game goes on");
  }
  return EM_FALSE;
}

}  // namespace

std::optional<int> RunMainLoop(Application& app) {
  BrowserRun& r = Run();
  r.app = &app;
  r.dataDir = app.options().dataDir.empty() ? DefaultDataDir() : app.options().dataDir;
  if (const int code = app.Begin(); code >= 0) {
    r.ended = true;
    qm_js_run_ended(code);
    return code;
  }
  r.dataStamp = DataStamp(r.dataDir);
  qm_js_sync_storage();  // the store file as it was opened (a first visit creates it)
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
  // 0 frames a second: the browser's animation frames (the display's rate, none while hidden).
  // No simulated infinite loop: its unwinding would run the destructors of the caller's
  // objects (wasm exceptions clean up on it), and the run needs them.
  emscripten_set_main_loop_arg(FrameCallback, nullptr, 0, EM_FALSE);
  return std::nullopt;
}

}  // namespace qm

// Called by the page when it goes away (pagehide): what the store holds is written out.
extern "C" EMSCRIPTEN_KEEPALIVE void qm_web_page_hidden() {
  qm::BrowserRun& r = qm::Run();
  if (r.ended || !r.app) return;
  qm::Prefs::Flush();
  r.dataStamp = 0;
  qm::SyncIfChanged();
}

namespace {

void AppendJsonString(std::string& out, const std::string& s) {
  out += '"';
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
    else if (c < 0x20) {
      char u[8];
      std::snprintf(u, sizeof u, "\\u%04x", c);
      out += u;
    } else out += static_cast<char>(c);
  }
  out += '"';
}

void AppendVector(std::string& out, const char* key, qm::Vector3 v) {
  char buf[128];
  std::snprintf(buf, sizeof buf, ",\"%s\":[%.4f,%.4f,%.4f]", key, static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
  out += buf;
}

}  // namespace

// What the page (and its tests) can see of an active object NAME, as one line of JSON: its
// position and forward direction in the world, its rectangle on the canvas in the page's CSS
// pixels from the top left (when it is on a canvas), its group's opacity, its label and
// whether it takes taps;
// "null" when there is no active object of that name. Read-only: it changes nothing.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qm_web_inspect(const char* name) {
  static std::string out;
  qm::Application* app = qm::Application::Current();
  qm::GameObject* go = name && app ? qm::GameObject::Find(name) : nullptr;
  if (!go) return out = "null", out.c_str();
  out = "{\"name\":";
  AppendJsonString(out, go->name());
  AppendVector(out, "position", go->transform()->position());
  AppendVector(out, "forward", go->transform()->forward());
  if (qm::UiSubsystem::IsOnCanvas(go)) {
    const qm::Rect r = qm::UiSubsystem::ScreenRectOf(go);
    // Screen pixels run from the bottom left; the page's from the top left, in CSS pixels.
    const double ratio = emscripten_get_device_pixel_ratio();
    const double h = qm::Screen::height();
    char buf[160];
    std::snprintf(buf, sizeof buf, ",\"rect\":[%.1f,%.1f,%.1f,%.1f]", r.x / ratio, (h - r.yMax()) / ratio,
                  r.width / ratio, r.height / ratio);
    out += buf;
  }
  if (const auto* group = go->GetComponent<qm::CanvasGroup>()) {
    char buf[48];
    std::snprintf(buf, sizeof buf, ",\"alpha\":%.3f", static_cast<double>(group->alpha));
    out += buf;
  }
  std::string error;
  if (app->scriptHooks().text)
    if (auto text = app->scriptHooks().text(name, error)) out += ",\"text\":", AppendJsonString(out, *text);
  if (app->scriptHooks().interactable)
    if (auto on = app->scriptHooks().interactable(name, error)) out += std::string(",\"interactable\":") + (*on ? "true" : "false");
  out += "}";
  return out.c_str();
}
