// The page around the game: checks for WebGL2, turns the query string into the game's
// options, downloads the program and its data with a progress bar, starts the game, and
// registers the service worker that keeps the game for offline play.
'use strict';

(function () {
  var GAME = 'quillmoor-parking';
  var fill = document.getElementById('fill');
  var hint = document.getElementById('hint');

  function showMessage(title, text) {
    document.getElementById('loading').style.display = 'none';
    document.getElementById('message-title').textContent = title;
    document.getElementById('message-text').textContent = text;
    document.getElementById('message').style.display = 'flex';
    document.getElementById('canvas').style.display = 'none';
  }

  // Game log lines go to the console as the desktop game writes them to standard error, one
  // console line each, so that tools reading the console see the same lines.
  function logLine(text) { console.log(text); }

  if (!window.WebAssembly) {
    showMessage('This browser cannot run the game', 'It has no WebAssembly. A current Chrome, Firefox, Safari or Edge can.');
    return;
  }
  var probe = document.createElement('canvas').getContext('webgl2');
  if (!probe) {
    showMessage('This browser cannot show the game',
      'The game draws with WebGL 2, which this browser does not offer or has turned off. ' +
      'A current Chrome, Firefox, Safari or Edge offers it; where it is off, turning on hardware acceleration ' +
      'in the browser\'s settings brings it back.');
    return;
  }
  probe = null;

  // ---- Options: ?autopilot&ads=fill=0, ?demo, ?seed=N, ?script=PATH ... -----------------
  // Only the game's own options are passed on, each as "--name [value]".
  var FLAGS = { autopilot: 1, demo: 1 };
  var VALUES = { ads: 1, seed: 1, scene: 1, seconds: 1, 'log-level': 1, 'stats-every': 1, 'max-fps': 1, 'render-scale': 1,
                 'max-frame-ms': 1 };
  var args = [];
  var scriptPath = null;
  var query = new URLSearchParams(location.search);
  query.forEach(function (value, key) {
    if (key === 'script') scriptPath = value;
    else if (key === 'no-sw') return;  // the page's own: no service worker (tests of a fresh build)
    else if (FLAGS[key]) args.push('--' + key);
    else if (VALUES[key]) args.push('--' + key, value);
    else console.warn('page: unknown option "' + key + '" is ignored');
  });
  // The store lives in the browser profile; the demo plays on a folder of its own, as on the
  // desktop, so it never touches the player's progress.
  if (!query.has('demo')) args.push('--data-dir', '/data');

  // ---- Downloads with progress ----------------------------------------------------------
  var progress = {};
  function showProgress() {
    var got = 0, total = 0;
    Object.keys(progress).forEach(function (k) { got += progress[k].got; total += progress[k].total; });
    var share = total > 0 ? got / total : 0;
    fill.style.width = Math.round(share * 90) + '%';
  }
  function download(url, size) {
    progress[url] = { got: 0, total: size || 1 };
    return fetch(url).then(function (response) {
      if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
      var total = Number(response.headers.get('Content-Length')) || size || 0;
      progress[url].total = total || 1;
      if (!response.body || !response.body.getReader) return response.arrayBuffer();
      var reader = response.body.getReader(), parts = [], got = 0;
      function pump() {
        return reader.read().then(function (r) {
          if (r.done) {
            var out = new Uint8Array(got), at = 0;
            parts.forEach(function (p) { out.set(p, at); at += p.length; });
            progress[url].got = progress[url].total = got;
            showProgress();
            return out.buffer;
          }
          parts.push(r.value);
          got += r.value.length;
          progress[url].got = Math.min(got, progress[url].total);
          showProgress();
          return pump();
        });
      }
      return pump();
    });
  }

  // A script that cannot be fetched ends the run before it starts, as an unreadable --script
  // file does on the desktop (exit code 2).
  var script = scriptPath === null ? Promise.resolve(null) : fetch(new URL(scriptPath, location.href)).then(function (r) {
    if (!r.ok) throw new Error(r.status + ' ' + r.statusText);
    return r.text();
  }).catch(function (e) {
    logLine('quillmoor-parking: --script: ' + scriptPath + ' cannot be read (' + e.message + ')');
    logLine('exit 2');
    throw new Error('the script ' + scriptPath + ' could not be fetched');
  });

  Promise.all([download(GAME + '.wasm', 4e6), download(GAME + '.data', 4e6), script]).then(function (got) {
    var wasm = got[0], data = got[1], scriptText = got[2];
    hint.textContent = 'Starting...';
    fill.style.width = '95%';
    if (scriptText !== null) args.push('--script', '/tmp/' + scriptPath.replace(/[^A-Za-z0-9._-]/g, '_'));
    window.Module = {
      arguments: args,
      canvas: document.getElementById('canvas'),
      print: logLine,
      printErr: logLine,
      wasmBinary: wasm,
      // The packed content/ as downloaded above (the loader would fetch it again otherwise).
      getPreloadedPackage: function (name) { return name.indexOf(GAME + '.data') >= 0 ? data : null; },
      preRun: [function () {
        if (scriptText !== null) {
          FS.mkdirTree('/tmp');
          FS.writeFile(args[args.length - 1], scriptText);
        }
      }],
      onRuntimeInitialized: function () {
        // The game's launch scene draws its own loading bar from its first frame on.
        requestAnimationFrame(function () { requestAnimationFrame(function () {
          document.getElementById('loading').style.display = 'none';
        }); });
      },
      onAbort: function (what) {
        showMessage('The game stopped', 'Something went wrong inside the game (' + what + '). Reloading the page starts it again.');
      },
    };
    var tag = document.createElement('script');
    tag.src = GAME + '.js';
    tag.onerror = function () { showMessage('The game could not be loaded', 'Its program did not download. Check the connection and reload the page.'); };
    document.body.appendChild(tag);
  }).catch(function (e) {
    console.error('page: ' + e.message);
    showMessage('The game could not be loaded', e.message + '. Check the connection and reload the page.');
  });

  // ---- A phone's browser: full screen and landscape on the first touch ------------------
  var coarse = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
  if (coarse) {
    window.addEventListener('touchend', function goFull() {
      window.removeEventListener('touchend', goFull);
      var el = document.documentElement;
      var p = el.requestFullscreen ? el.requestFullscreen({ navigationUI: 'hide' }) : null;
      if (p && p.then) p.then(function () {
        if (screen.orientation && screen.orientation.lock) screen.orientation.lock('landscape').catch(function () {});
      }).catch(function () {});
    });
  }
  // No page gestures while driving: pinch zoom, double-tap zoom, pull-to-refresh, long-press menus.
  ['gesturestart', 'gesturechange', 'dblclick', 'contextmenu', 'selectstart'].forEach(function (t) {
    document.addEventListener(t, function (e) { e.preventDefault(); }, { passive: false });
  });
  document.addEventListener('touchmove', function (e) { e.preventDefault(); }, { passive: false });

  // ---- Offline play after the first visit ------------------------------------------------
  if ('serviceWorker' in navigator && location.protocol !== 'file:' && !query.has('no-sw')) {
    navigator.serviceWorker.register('sw.js').catch(function (e) { console.warn('page: no offline copy (' + e.message + ')'); });
  }
})();
