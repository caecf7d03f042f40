// Shared pieces of the browser tests and the figures: the page's server, Chromium on a
// profile of its own, and waits on the game's console lines (never on fixed sleeps).
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const here = path.dirname(new URL(import.meta.url).pathname);

// Serves `folder` on a free localhost port; resolves to { url, close }.
export function serve(folder) {
  return new Promise((resolve, reject) => {
    const p = spawn('python3', [path.join(here, '..', 'serve.py'), folder, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    p.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/at (http:\/\/\S+)/);
      if (m) resolve({ url: m[1], close: () => p.kill() });
    });
    p.on('exit', (code) => reject(new Error('the page server ended (' + code + ')')));
  });
}

export function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', 'command -v ' + name]).toString().trim();
    } catch { /* next */ }
  }
  throw new Error('no chromium on PATH (scripts/web installs Debian\'s)');
}

export function newProfile(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'qp-web-' + name + '-'));
}

// Chromium on a profile folder (kept across launches: the store lives in it), headless, with
// touch, WebGL2 on SwiftShader. The sandbox is off only for root, which Chromium refuses it to.
export async function launch(profile, { width = 1280, height = 720, touch = true, scale = 1, extraArgs = [] } = {}) {
  const args = [...extraArgs, '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(), headless: true, args,
    viewport: { width, height }, deviceScaleFactor: scale, hasTouch: touch, isMobile: false,
  });
}

// Collects the page's console lines; waitFor(pattern, seconds) resolves with the first line
// (seen before or after the call) that matches, or fails after the time-out with the tail.
export function watchConsole(page, echo = process.env.QM_WEB_ECHO === '1') {
  const lines = [];
  const waiters = [];
  page.on('console', (msg) => {
    const text = msg.text();
    lines.push(text);
    if (echo) console.log('  | ' + text);
    for (const w of waiters.slice()) {
      if (w.pattern.test(text)) {
        waiters.splice(waiters.indexOf(w), 1);
        clearTimeout(w.timer);
        w.resolve(text);
      }
    }
  });
  page.on('pageerror', (e) => { lines.push('pageerror: ' + e.message); if (echo) console.log(e.stack); });
  return {
    lines,
    waitFor(pattern, seconds = 120, from = 0) {
      const seen = lines.slice(from).find((l) => pattern.test(l));
      if (seen) return Promise.resolve(seen);
      return new Promise((resolve, reject) => {
        const w = { pattern, resolve };
        w.timer = setTimeout(() => {
          waiters.splice(waiters.indexOf(w), 1);
          reject(new Error('no console line ' + pattern + ' within ' + seconds + ' s; last lines:\n' + lines.slice(-25).join('\n')));
        }, seconds * 1000);
        waiters.push(w);
      });
    },
    mark() { return lines.length; },
  };
}

// ---- Helpers on a page running the game --------------------------------------------------

export async function open(ctx, url) {
  const page = ctx.pages()[0] || (await ctx.newPage());
  const con = watchConsole(page);
  await page.goto(url);
  return { page, con };
}

export function inspect(page, name) {
  return page.evaluate((n) => (window.Module && Module.qmInspect ? Module.qmInspect(n) : null), name);
}

// Until the active object NAME satisfies `test` (default: it exists); resolves to its state.
export async function waitObject(page, name, seconds = 60, test = (o) => o !== null) {
  const handle = await page.waitForFunction(
    ({ n, t }) => {
      if (!window.Module || !Module.qmInspect) return false;
      const o = Module.qmInspect(n);
      return new Function('o', 'return (' + t + ')(o)')(o) ? o : false;
    },
    { n: name, t: test.toString() },
    { timeout: seconds * 1000, polling: 'raf' },
  );
  return handle.jsonValue();
}

// A finger's tap (touch start and end) at the centre of the on-screen control NAME.
export async function tap(page, name) {
  const o = await waitObject(page, name, 30, (x) => x !== null && !!x.rect && x.interactable !== false);
  const [x, y, w, h] = o.rect;
  await page.touchscreen.tap(x + w / 2, y + h / 2);
}

// Taps NAME until `next` is active: a tap during a window's fade is swallowed, so a try may
// find nothing; each try waits for the game's answer, not for a time.
export async function tapUntil(page, name, next, tries = 5, seconds = 8) {
  for (let i = 0; i < tries; ++i) {
    await tap(page, name);
    try {
      return await waitObject(page, next, seconds);
    } catch { /* the tap came too early: again */ }
  }
  throw new Error('tapping ' + name + ' never showed ' + next);
}

// The garage's menu takes taps once its opening has faded it in.
export function menuShown(page) {
  return waitObject(page, 'MenuHud', 60, (o) => o !== null && o.alpha === 1);
}

// Everything the store wrote so far is in IndexedDB (the page's sync of the data folder).
export function synced(page) {
  return page.evaluate(() => new Promise((resolve) => Module.qmSyncStorage(resolve)));
}

export async function intoLevel1(page, con) {
  await con.waitFor(/scene 'Garage' activated/, 120);
  await menuShown(page);
  await tapUntil(page, 'PlayButton', 'CareerButton');
  await tapUntil(page, 'CareerButton', 'Level1');
  // The level starts after the garage's launch delay and the city's load: a longer answer.
  await tapUntil(page, 'Level1', 'SteeringWheelControl', 3, 60);
  await con.waitFor(/scene 'City' activated/, 60);
}
