// The JavaScript half of the browser host, linked into the game's .js (--pre-js). The page
// (web/index.html) sets Module's print functions, canvas and arguments before this runs.

// The data folder is IndexedDB mirrored into memory: read in before the game starts.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  // The page's canvas is the game's window (SDL's browser video driver); a browser always has
  // a display, so the game never falls back to its headless run here.
  ENV.SDL_VIDEODRIVER = 'emscripten';
  var dir = Module.qmDataDir || '/data';
  FS.mkdirTree(dir);
  FS.mount(IDBFS, {}, dir);
  addRunDependency('qm-storage');
  FS.syncfs(true, function (err) {
    if (err) console.error('store: the browser storage could not be read (' + err + '); starting without it');
    removeRunDependency('qm-storage');
  });
});

(function () {
  // Memory to IndexedDB, one sync at a time: a request during a sync runs once it is done, and
  // `done` callbacks run after the sync that includes everything asked for before them.
  var syncing = false, again = false, waiters = [];
  Module.qmSyncStorage = function (done) {
    if (done) waiters.push(done);
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.error('store: the browser storage could not be written (' + err + ')');
      if (again) { again = false; Module.qmSyncStorage(); return; }
      var w = waiters; waiters = [];
      w.forEach(function (f) { f(); });
    });
  };

  // The run is over: its saved state reaches IndexedDB, then the page's last console line.
  Module.qmRunEnded = function (code) {
    Module.qmSyncStorage(function () {
      if (Module.onRunEnded) Module.onRunEnded(code);
      console.log('exit ' + code);
    });
  };

  // An active object as the game sees it (platform/web/browser.cpp), or null.
  Module.qmInspect = function (name) {
    return JSON.parse(ccall('qm_web_inspect', 'string', ['string'], [name]));
  };

  if (typeof window === 'undefined') return;

  // Browsers start sound only after a gesture: the first touch, click or key resumes the
  // OpenAL contexts' audio output.
  function resumeAudio() {
    if (typeof AL === 'undefined' || !AL.contexts) return;
    for (var id in AL.contexts) {
      var c = AL.contexts[id];
      if (c && c.audioCtx && c.audioCtx.state === 'suspended') c.audioCtx.resume();
    }
  }
  ['touchstart', 'touchend', 'mousedown', 'pointerdown', 'keydown'].forEach(function (t) {
    window.addEventListener(t, resumeAudio, { capture: true, passive: true });
  });

  // A page that goes away writes out what the store holds.
  window.addEventListener('pagehide', function () {
    if (Module._qm_web_page_hidden) Module._qm_web_page_hidden();
  });
})();
