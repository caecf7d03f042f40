// Browser tests of the web build (scripts/web test): the real page in Debian's Chromium,
// headless, driven by touch. Every wait is on a console line or on the game's state (read
// through Module.qmInspect), with generous time-outs; none is a fixed sleep (the drive test
// holds the pedal for 5 s: that is the action, not a wait).
//   node run.mjs BUILD_WEB_DIR [NAME...]     (a test by its name below; default all)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { serve, launch, newProfile, watchConsole, open, inspect, waitObject, tapUntil, synced, intoLevel1, menuShown } from './lib.mjs';

const out = path.resolve(process.argv[2] || 'build-web');
const only = process.argv.slice(3);
const shots = path.join(out, 'test-shots');
// The player's car in level 1: the first car template, spawned as a copy.
const CAR = 'Hatchback(Clone)';
fs.mkdirSync(shots, { recursive: true });

async function garageState(page, con) {
  await con.waitFor(/scene 'Garage' activated/, 120);
  const coins = (await waitObject(page, 'CoinBalance', 30, (o) => o !== null && o.text !== undefined)).text;
  await menuShown(page);
  await page.screenshot({ path: path.join(shots, 'garage.png') });
  await tapUntil(page, 'PlayButton', 'CareerButton');
  await tapUntil(page, 'CareerButton', 'Level2');
  const level2 = await waitObject(page, 'Level2', 10);
  return { coins: Number(coins), level2Open: level2.interactable === true };
}

// ---- The tests ---------------------------------------------------------------------------

const tests = {
  // A first visit wins level 1 (taps into it, the autopilot from the page's options); the
  // progress is there after a reload and after the browser is closed and started again on the
  // same profile.
  async career(url) {
    const profile = newProfile('career');
    let ctx = await launch(profile);
    let { page, con } = await open(ctx, url + '?autopilot&ads=fill=0');
    await con.waitFor(/scene 'Garage' activated/, 120);
    const before = Number((await waitObject(page, 'CoinBalance', 30, (o) => o !== null && o.text !== undefined)).text);
    // Sound waits for the first gesture, as browsers ask; the first tap starts it.
    const audio = () => page.evaluate(() => Object.values(window.AL ? AL.contexts : {}).map((c) => c.audioCtx.state).join());
    assert.equal(await audio(), 'suspended', 'no sound before a gesture');
    await intoLevel1(page, con);
    await page.waitForFunction(() => Object.values(AL.contexts).every((c) => c.audioCtx.state === 'running'), null, { timeout: 30000 });
    await waitObject(page, 'FinishPanel', 240);
    // The garage and the level have compiled every variant of the lit shader ahead (each lamp
    // count, with and without shadow): the browser's own shader source compiled in all of them.
    assert.deepEqual(con.lines.filter((l) => /renderer: .*(shader|link)/i.test(l) && /error|fail/i.test(l)), [],
                     'no shader of the renderer failed in the browser');
    assert.ok(con.lines.some((l) => /renderer: \d+ shader variants compiled ahead/.test(l)), 'the variants were compiled ahead');
    await page.screenshot({ path: path.join(shots, 'win-panel.png') });
    await synced(page);

    await page.reload();
    const afterReload = await garageState(page, watchConsole(page));
    assert.ok(afterReload.coins > before, `coins after the win and a reload: ${afterReload.coins} (before ${before})`);
    assert.ok(afterReload.level2Open, 'level 2 is open after a reload');
    await ctx.close();

    ctx = await launch(profile);
    ({ page, con } = await open(ctx, url));
    const afterRestart = await garageState(page, con);
    await page.screenshot({ path: path.join(shots, 'garage-levels.png') });
    assert.deepEqual(afterRestart, afterReload, 'the same progress after the browser restarted');

    // Offline: the service worker serves the page and the game from its cache.
    await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller !== null, null,
                               { timeout: 60000 }).catch(async () => { await page.reload(); });
    await ctx.setOffline(true);
    const off = await open(ctx, url);
    await off.con.waitFor(/scene 'Garage' activated/, 120);
    await ctx.close();
  },

  // Level 1 driven by touch: one finger turns the steering wheel, another holds the gas pedal,
  // for 5 s of play; the car has moved and turned.
  // On a high-density screen (two pixels a CSS pixel), so the taps' mapping to the game's
  // pixels is held too; the canvas follows a resize of the window.
  async drive(url) {
    const ctx = await launch(newProfile('drive'), { width: 960, height: 540, scale: 2 });
    const { page, con } = await open(ctx, url + '?ads=fill=0');
    await con.waitFor(/scene 'Garage' activated/, 120);
    const canvasSize = () => page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
    assert.deepEqual(await canvasSize(), [1920, 1080], 'the drawing buffer is the window at the device pixel ratio');
    await page.setViewportSize({ width: 800, height: 450 });
    await page.waitForFunction(() => document.getElementById('canvas').width === 1600, null, { timeout: 30000 });
    assert.deepEqual(await canvasSize(), [1600, 900], 'the drawing buffer follows the window');
    await page.setViewportSize({ width: 960, height: 540 });
    await page.waitForFunction(() => document.getElementById('canvas').width === 1920, null, { timeout: 30000 });
    await intoLevel1(page, con);
    const wheel = await waitObject(page, 'SteeringWheelControl', 30, (o) => o !== null && !!o.rect);
    const gas = await waitObject(page, 'GasPedal', 30, (o) => o !== null && !!o.rect);
    const start = await waitObject(page, CAR, 30);
    const cdp = await ctx.newCDPSession(page);
    const [wx, wy, ww, wh] = wheel.rect;
    const cx = wx + ww / 2, cy = wy + wh / 2, r = Math.min(ww, wh) * 0.4;
    const [gx, gy, gw, gh] = gas.rect;
    const pedal = { x: gx + gw / 2, y: gy + gh / 2, id: 2 };
    const finger = (a) => ({ x: cx + r * Math.sin(a), y: cy - r * Math.cos(a), id: 1 });
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
    // The gas pedal held until the car rolls: a press while the level is still starting (its
    // camera coming round) may be swallowed, so it is pressed again until the car answers.
    const rolling = async () => {
      const t = Date.now();
      while (Date.now() - t < 4000) {
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
        const o = await inspect(page, CAR);
        if (Math.hypot(o.position[0] - start.position[0], o.position[2] - start.position[2]) > 0.3) return true;
      }
      return false;
    };
    let rolls = false;
    for (let i = 0; i < 4 && !rolls; ++i) {
      await touch('touchStart', [pedal]);
      rolls = await rolling();
      if (!rolls) await touch('touchEnd', []);
    }
    assert.ok(rolls, 'the car rolls while the gas pedal is held');
    await touch('touchStart', [pedal, finger(0)]);
    // The wheel turned a quarter to the right, in small steps as a finger drags it.
    for (let a = 0; a <= Math.PI / 2; a += Math.PI / 24) {
      await touch('touchMove', [pedal, finger(a)]);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
    }
    await page.screenshot({ path: path.join(shots, 'level1-driving.png') });
    // The path is summed sample by sample: held round, the wheel drives the car in a circle
    // that can close within the 5 s, so start and end alone say little.
    const heading = (o) => Math.atan2(o.forward[0], o.forward[2]);
    let moved = 0, turned = 0, last = start;
    const t0 = Date.now();
    while (Date.now() - t0 < 5000) {
      await touch('touchMove', [pedal, finger(Math.PI / 2)]);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
      const o = await inspect(page, CAR);
      moved += Math.hypot(o.position[0] - last.position[0], o.position[2] - last.position[2]);
      let d = heading(o) - heading(last);
      while (d > Math.PI) d -= 2 * Math.PI;
      while (d < -Math.PI) d += 2 * Math.PI;
      turned += (Math.abs(d) * 180) / Math.PI;
      last = o;
    }
    await touch('touchEnd', []);
    console.log(`  drive: ${moved.toFixed(1)} m driven, ${turned.toFixed(0)} degrees turned`);
    assert.ok(moved > 5, `the car drove ${moved.toFixed(2)} m`);
    assert.ok(turned > 20, `the car turned ${turned.toFixed(1)} degrees`);
    await ctx.close();
  },

  // ?script=PATH fetches a script beside the page; the run's end is the last console line,
  // "exit N" with the desktop's exit code: 0 for a script that passes, 1 for a failed
  // expectation (after the line that says which).
  async script(url) {
    const dir = path.join(out, 'test-scripts');
    fs.mkdirSync(dir, { recursive: true });
    fs.writeFileSync(path.join(dir, 'pass.script'), 'wait-scene Garage 60\nexpect-text CoinBalance 0\nquit\n');
    fs.writeFileSync(path.join(dir, 'fail.script'), 'wait-scene Garage 60\nexpect-text CoinBalance 12345\nquit\n');
    for (const [file, code] of [['pass.script', 0], ['fail.script', 1]]) {
      const ctx = await launch(newProfile('script'));
      const { con } = await open(ctx, url + '?ads=fill=0&script=test-scripts/' + file);
      assert.equal(await con.waitFor(/^exit \d+$/, 180), 'exit ' + code, file);
      if (code) assert.ok(con.lines.some((l) => /fail\.script:2: expect-text/.test(l)), 'the failed line is named');
      assert.equal(con.lines[con.lines.length - 1], 'exit ' + code, '"exit N" is the last console line');
      await ctx.close();
    }
    const ctx = await launch(newProfile('script'));
    const { con } = await open(ctx, url + '?script=test-scripts/missing.script');
    assert.equal(await con.waitFor(/^exit \d+$/, 60), 'exit 2', 'a script that is not there');
    await ctx.close();
  },

  // A hidden tab pauses the game (the browser's signal is stood in for: headless Chromium
  // keeps every tab visible); shown again, the game goes on and takes taps.
  async hidden(url) {
    const ctx = await launch(newProfile('hidden'));
    const { page, con } = await open(ctx, url + '?ads=fill=0');
    await con.waitFor(/scene 'Garage' activated/, 120);
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    let mark = con.mark();
    await setHidden(true);
    await con.waitFor(/page hidden: the game is paused/, 30, mark);
    mark = con.mark();
    await setHidden(false);
    await con.waitFor(/page shown: the game goes on/, 30, mark);
    await tapUntil(page, 'PlayButton', 'CareerButton');
    await ctx.close();
  },

  // While the data downloads the page shows the launch screen's loading bar, never a blank
  // page. The data file is held back until the bar has been seen.
  async loading(url) {
    const ctx = await launch(newProfile('loading'));
    const page = ctx.pages()[0] || (await ctx.newPage());
    let release;
    const held = new Promise((r) => { release = r; });
    await page.route('**/quillmoor-parking.data', async (route) => { await held; await route.continue(); });
    const con = watchConsole(page);
    await page.goto(url + '?ads=fill=0', { waitUntil: 'commit' });
    await page.waitForSelector('#loading', { state: 'visible', timeout: 30000 });
    await page.waitForFunction(() => parseFloat(document.getElementById('fill').style.width) > 0, null, { timeout: 60000 });
    await page.screenshot({ path: path.join(shots, 'loading.png') });
    release();
    await con.waitFor(/scene 'Launch' activated/, 120);
    await page.waitForSelector('#loading', { state: 'hidden', timeout: 30000 });
    await ctx.close();
  },

  // A phone held upright is asked to turn; held sideways it shows the game. A long press
  // selects nothing.
  async phone(url) {
    const ctx = await launch(newProfile('phone'), { width: 390, height: 844, scale: 3 });
    const { page, con } = await open(ctx, url + '?ads=fill=0');
    await page.waitForSelector('#rotate', { state: 'visible', timeout: 30000 });
    await con.waitFor(/scene 'Garage' activated/, 120);
    await page.screenshot({ path: path.join(shots, 'phone-portrait.png') });
    await page.setViewportSize({ width: 844, height: 390 });
    await page.waitForSelector('#rotate', { state: 'hidden', timeout: 30000 });
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).userSelect), 'none');
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('canvas')).touchAction), 'none');
    await ctx.close();
  },

  // A browser without WebGL2 gets a message that says so instead of a blank canvas.
  async nowebgl(url) {
    const ctx = await launch(newProfile('nowebgl'), { extraArgs: ['--disable-webgl', '--disable-webgl2'] });
    const page = ctx.pages()[0] || (await ctx.newPage());
    await page.goto(url);
    await page.waitForSelector('#message', { state: 'visible', timeout: 30000 });
    assert.match(await page.textContent('#message'), /WebGL 2/);
    await page.screenshot({ path: path.join(shots, 'no-webgl2.png') });
    assert.equal(await page.evaluate(() => typeof window.Module), 'undefined', 'the game is not started');
    await ctx.close();
  },

  // The built-in demo plays the whole career in the page: a line per level, every one won,
  // then the page's "exit 0".
  async demo(url) {
    const ctx = await launch(newProfile('demo'), { width: 960, height: 540 });
    const { page, con } = await open(ctx, url + '?demo&ads=fill=0');
    const exit = await con.waitFor(/^exit \d+$/, 1800);
    const levels = con.lines.filter((l) => /^level \d+: /.test(l));
    console.log('  ' + levels.join('\n  '));
    const summary = con.lines.find((l) => /^career: /.test(l));
    assert.equal(levels.length, 12, 'a line for each of the twelve levels');
    assert.ok(levels.every((l) => / won,/.test(l)), 'every level won');
    assert.match(summary || '', /career: 12 of 12 levels won/);
    assert.equal(exit, 'exit 0');
    assert.equal(con.lines[con.lines.length - 1], 'exit 0', '"exit N" is the last console line');
    await ctx.close();
  },
};

const server = await serve(out);
let failed = 0;
try {
  for (const [name, test] of Object.entries(tests)) {
    if (only.length && !only.includes(name)) continue;
    const t0 = Date.now();
    try {
      await test(server.url);
      console.log(`ok   ${name} (${((Date.now() - t0) / 1000).toFixed(0)} s)`);
    } catch (e) {
      ++failed;
      console.log(`FAIL ${name} (${((Date.now() - t0) / 1000).toFixed(0)} s): ${e.stack || e}`);
    }
  }
} finally {
  server.close();
}
console.log(failed ? `${failed} browser test(s) failed` : 'all browser tests passed; screenshots in ' + shots);
process.exit(failed ? 1 : 0);
