// Keeps the game for offline play: every file of the page is cached at the first visit and
// served from the cache afterwards. A new build changes BUILD (stamped in when the page is
// built), which installs a fresh cache and drops the old one.
'use strict';
var BUILD = '@BUILD@';
var CACHE = 'quillmoor-parking-' + BUILD;
var FILES = ['./', 'index.html', 'page.js', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png',
             'quillmoor-parking.js', 'quillmoor-parking.wasm', 'quillmoor-parking.data'];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (c) { return c.addAll(FILES); }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) { return k.indexOf('quillmoor-parking-') === 0 && k !== CACHE; })
      .map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  var req = event.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== location.origin) return;
  // The page with any options (?demo, ?seed=3) is the one cached page; other files are
  // matched as they are, and anything not cached (a test's script) goes to the network.
  var key = req.mode === 'navigate' ? 'index.html' : req;
  event.respondWith(caches.open(CACHE).then(function (c) {
    return c.match(key, { ignoreSearch: req.mode === 'navigate' }).then(function (hit) {
      return hit || fetch(req);
    });
  }));
});
