// Frame times of the same scenes in the browser build and on the desktop, measured the same
// way on both sides (scripts/web frames): the same scripted run into each scene, the game's
// own "stats:" line every second, the first seconds after the scene opened left out, at
// 1280x720 with software GL (SwiftShader in headless Chromium, llvmpipe under Xvfb on the
// desktop), each side under the caller's CPU affinity (run it under `taskset -c 0,1`: every
// child, the browser's GPU process and the X server included, inherits it).
//
//   node frames.mjs BUILD_WEB_DIR DESKTOP_BINARY [options]
//     --scenes a,b     garage, level1, city (default all three)
//     --side S         web, desktop or both (default both)
//     --seconds S      seconds measured in each scene (default 20)
//     --uncapped       the browser's animation frames not held to the display's 60 Hz (the
//                      desktop always runs with --max-fps 0); without it the page runs as a
//                      player's does
//     --gl             WebGL calls a frame, by name (the busiest ones)
//     --profile        the page's JavaScript/wasm CPU profile, self time by function
//     --processes      CPU time of each browser process over the measured seconds
//     --render-scale S the 3D resolution's share of the window on both sides (default automatic)
//     --shots DIR      a screenshot of the page at the end of each scene's measured seconds
//     --viewport WxH   the browser's window (default 1280x720): how the cost follows the pixels
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serve, launch, newProfile, watchConsole } from './lib.mjs';

const argv = process.argv.slice(2);
const out = path.resolve(argv[0] || 'build-web');
const desktop = path.resolve(argv[1] || 'build/quillmoor-parking');
const opt = (name, fallback) => {
  const i = argv.indexOf('--' + name);
  return i >= 0 ? argv[i + 1] : fallback;
};
const has = (name) => argv.includes('--' + name);
const scenes = opt('scenes', 'garage,level1,city').split(',');
const side = opt('side', 'both');
const seconds = Number(opt('seconds', '20'));
const SETTLE = 3;  // stats lines (seconds) left out after the scene opened: loading, warm-up, the scale's choice

// Into each scene by the same taps a player makes; then `seconds` of standing still there.
const INTO = {
  garage: { scene: 'Garage', script: ['wait-scene Garage 60', 'wait 1'] },
  level1: {
    scene: 'City',
    script: ['wait-scene Garage 60', 'wait 1', 'click PlayButton', 'wait-active CareerButton 5', 'click CareerButton',
             'wait-active Level1 5', 'wait 0.1', 'click Level1', 'wait-scene City 60', 'wait-active SteeringWheelControl 30'],
  },
  city: {
    scene: 'City',
    script: ['wait-scene Garage 60', 'wait 1', 'click PlayButton', 'wait-active FreeDriveButton 5', 'click FreeDriveButton',
             'wait-scene City 60', 'wait-active DriveTimer 30'],
  },
};

const scriptDir = path.join(out, 'frames');
fs.mkdirSync(scriptDir, { recursive: true });
function writeScript(name) {
  const lines = [...INTO[name].script, `wait ${seconds + SETTLE + 5}`, 'quit'];
  const file = path.join(scriptDir, name + '.script');
  fs.writeFileSync(file, lines.join('\n') + '\n');
  return file;
}

// Folds the stats lines after the scene's activation (less SETTLE) into one figure:
// frames, mean frame time weighted by frames, the longest frame.
function summarise(lines, sceneName) {
  const at = lines.findIndex((l) => l.includes(`scene '${sceneName}' activated`));
  const stats = [];
  for (const l of lines.slice(at < 0 ? 0 : at)) {
    const m = l.match(/stats: t=(\d+) s frames=(\d+) frame_ms_mean=([\d.]+) frame_ms_max=([\d.]+).*render_scale=([\d.]+)/);
    if (m) stats.push({ t: +m[1], frames: +m[2], mean: +m[3], max: +m[4], scale: +m[5] });
  }
  const kept = stats.slice(SETTLE, SETTLE + seconds);
  if (kept.length === 0) return null;
  const frames = kept.reduce((s, x) => s + x.frames, 0);
  const mean = kept.reduce((s, x) => s + x.frames * x.mean, 0) / frames;
  const max = Math.max(...kept.map((x) => x.max));
  return { frames, mean, fps: 1000 / mean, max, scale: kept[kept.length - 1].scale, periods: kept.length };
}

function runDesktop(name) {
  const script = writeScript(name);
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'qp-frames-desktop-'));
  return new Promise((resolve) => {
    const scale = opt('render-scale', null);
    const p = spawn('xvfb-run', ['-a', '-s', '-screen 0 1280x720x24', desktop, '--size', '1280x720', '--max-fps', '0',
                                 ...(scale ? ['--render-scale', scale] : []),
                                 '--stats-every', '1', '--ads', 'fill=0', '--data-dir', data, '--script', script],
                    { stdio: ['ignore', 'pipe', 'pipe'] });
    const lines = [];
    const take = (d) => lines.push(...d.toString().split('\n').filter(Boolean));
    p.stdout.on('data', take);
    p.stderr.on('data', take);
    p.on('exit', (code) => {
      fs.rmSync(data, { recursive: true, force: true });
      if (code !== 0) console.log(`  desktop ${name}: exit ${code}\n    ` + lines.slice(-8).join('\n    '));
      resolve(summarise(lines, INTO[name].scene));
    });
  });
}

// Counts every WebGL2 call by name (installed before the page's scripts run).
function countGl() {
  const counts = (window.__qmGlCounts = {});
  const proto = WebGL2RenderingContext.prototype;
  for (const key of Object.getOwnPropertyNames(proto)) {
    const d = Object.getOwnPropertyDescriptor(proto, key);
    if (!d || typeof d.value !== 'function' || key === 'constructor') continue;
    const f = d.value;
    proto[key] = function (...a) {
      counts[key] = (counts[key] || 0) + 1;
      return f.apply(this, a);
    };
  }
}

// CPU seconds (user + system) of the Chromium processes under `rootPid`, by process type.
function processTimes(rootPid) {
  const tick = 100;  // USER_HZ
  const byType = {};
  const children = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      children.set(+pid, { ppid: +f[1], cpu: (+f[11] + +f[12]) / tick });
    } catch { /* gone */ }
  }
  const under = (pid) => { for (let p = pid; p > 1; p = children.get(p)?.ppid ?? 0) if (p === rootPid) return true; return false; };
  for (const [pid, info] of children) {
    if (!under(pid)) continue;
    let type = 'other';
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (!cmd.includes('chrom')) continue;
      const m = cmd.match(/--type=([a-z-]+)/);
      type = m ? m[1] : 'browser';
      if (type === 'utility' && cmd.includes('NetworkService')) type = 'network';
    } catch { continue; }
    byType[type] = (byType[type] || 0) + info.cpu;
  }
  return byType;
}

async function runWeb(server, name) {
  const script = path.relative(out, writeScript(name));
  const extraArgs = has('uncapped') ? ['--disable-frame-rate-limit', '--disable-gpu-vsync'] : [];
  const [width, height] = opt('viewport', '1280x720').split('x').map(Number);
  const ctx = await launch(newProfile('frames'), { touch: false, extraArgs, width, height });
  const page = ctx.pages()[0] || (await ctx.newPage());
  if (has('gl')) await page.addInitScript(countGl);
  const con = watchConsole(page);
  const scale = opt('render-scale', null);
  await page.goto(`${server.url}?ads=fill=0&stats-every=1&max-fps=0${scale ? '&render-scale=' + scale : ''}` +
                  `&script=${encodeURIComponent(script)}`);
  const sceneName = INTO[name].scene;
  const scenePattern = new RegExp(`scene '${sceneName}' activated`);
  await con.waitFor(scenePattern, 180);
  // The measured window: from SETTLE stats lines after the activation to `seconds` more.
  const from = con.lines.findIndex((l) => scenePattern.test(l));
  const statsAfter = (n) => con.waitFor({ test: () => con.lines.slice(from).filter((l) => l.includes('stats: t=')).length >= n },
                                        seconds + 60);
  await statsAfter(SETTLE);
  const extra = {};
  let cdp = null;
  if (has('profile')) {
    cdp = await ctx.newCDPSession(page);
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 250 });
    await cdp.send('Profiler.start');
  }
  const gl0 = has('gl') ? await page.evaluate(() => ({ ...window.__qmGlCounts })) : null;
  // Chromium is this process's child (through Playwright).
  const cpu0 = has('processes') ? processTimes(process.pid) : null;
  const frames0 = await page.evaluate(() => (window.__qmFrames = 0, new Promise((r) => {
    const step = () => { ++window.__qmFrames; requestAnimationFrame(step); };
    requestAnimationFrame(step);
    r(performance.now());
  })));
  await statsAfter(SETTLE + seconds);
  if (opt('shots', null)) {
    fs.mkdirSync(opt('shots'), { recursive: true });
    await page.screenshot({ path: path.join(opt('shots'), `${name}-web.png`) });
  }
  const [frames1, rafFrames] = await page.evaluate(() => [performance.now(), window.__qmFrames]);
  const wall = (frames1 - frames0) / 1000;
  if (cpu0) {
    const cpu1 = processTimes(process.pid);
    extra.processes = Object.fromEntries(Object.keys(cpu1).map((k) => [k, (cpu1[k] - (cpu0[k] || 0)) / wall]));
  }
  if (gl0) {
    const gl1 = await page.evaluate(() => ({ ...window.__qmGlCounts }));
    const perFrame = {};
    for (const k of Object.keys(gl1)) perFrame[k] = (gl1[k] - (gl0[k] || 0)) / rafFrames;
    extra.gl = perFrame;
  }
  if (cdp) {
    const { profile } = await cdp.send('Profiler.stop');
    extra.profile = selfTimes(profile);
  }
  await ctx.close();
  const s = summarise(con.lines, sceneName);
  if (!s) console.log(`  web ${name}: no stats lines\n    ` + con.lines.slice(-8).join('\n    '));
  return s && { ...s, ...extra };
}

// Self time of each function in a CDP CPU profile, as shares of the sampled time.
function selfTimes(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const hits = new Map();
  for (const id of profile.samples) hits.set(id, (hits.get(id) || 0) + 1);
  const total = profile.samples.length;
  const byName = {};
  for (const [id, n] of hits) {
    const node = byId.get(id);
    const name = node.callFrame.functionName || `(anonymous ${path.basename(node.callFrame.url || '')})`;
    byName[name] = (byName[name] || 0) + n;
  }
  const top = Object.entries(byName).sort((a, b) => b[1] - a[1]).slice(0, 40).map(([k, v]) => [k, v / total]);
  // Who calls the busiest JavaScript functions (the GL layer's glue): the nearest wasm caller
  // of each sample, so a WebGL call that stalls is traced to the game's code that made it.
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const callers = {};
  for (const [name] of top.slice(0, 3)) {
    const by = {};
    for (const [id, n] of hits) {
      const node = byId.get(id);
      if ((node.callFrame.functionName || '') !== name) continue;
      const chain = [];
      for (let p = parent.get(id); p !== undefined && chain.length < 4; p = parent.get(p)) {
        const f = byId.get(p).callFrame;
        if (f.url === '' || f.url.endsWith('.wasm') || f.functionName.includes('::') || /^[A-Z]|^_Z|^Im|^SDL/.test(f.functionName))
          chain.push(f.functionName);
      }
      const key = chain.join(' < ') || '(no wasm caller)';
      by[key] = (by[key] || 0) + n;
    }
    callers[name] = Object.entries(by).sort((a, b) => b[1] - a[1]).slice(0, 6).map(([k, v]) => [k, v / total]);
  }
  return { top, callers };
}

const fmt = (s) => (s ? `${s.mean.toFixed(2)} ms (${s.fps.toFixed(1)} fps, worst ${s.max.toFixed(1)} ms, scale ${s.scale})` : 'n/a');
const load = () => os.loadavg()[0].toFixed(1);

const server = side === 'desktop' ? null : await serve(out);
const rows = [];
try {
  for (const name of scenes) {
    const row = { name };
    if (side !== 'web') {
      row.loadDesktop = load();
      row.desktop = await runDesktop(name);
      console.log(`${name.padEnd(7)} desktop: ${fmt(row.desktop)}  (load ${row.loadDesktop})`);
    }
    if (side !== 'desktop') {
      row.loadWeb = load();
      row.web = await runWeb(server, name);
      console.log(`${name.padEnd(7)} browser: ${fmt(row.web)}  (load ${row.loadWeb})`);
      if (row.web?.processes) {
        console.log('  CPU cores busy by process: ' + Object.entries(row.web.processes).map(([k, v]) => `${k} ${v.toFixed(2)}`).join(', '));
      }
      if (row.web?.gl) {
        const calls = Object.entries(row.web.gl).filter(([, v]) => v > 0).sort((a, b) => b[1] - a[1]);
        const total = calls.reduce((s, [, v]) => s + v, 0);
        console.log(`  WebGL calls a frame: ${total.toFixed(0)}; ` + calls.slice(0, 25).map(([k, v]) => `${k} ${v.toFixed(1)}`).join(', '));
      }
      if (row.web?.profile) {
        console.log('  self time (share of samples):');
        for (const [k, v] of row.web.profile.top) console.log(`    ${(100 * v).toFixed(1).padStart(5)} %  ${k}`);
        for (const [f, list] of Object.entries(row.web.profile.callers)) {
          console.log(`  callers of ${f}:`);
          for (const [k, v] of list) console.log(`    ${(100 * v).toFixed(1).padStart(5)} %  ${k}`);
        }
      }
    }
    rows.push(row);
  }
} finally {
  server?.close();
}

if (side === 'both') {
  console.log('\n| Scene | Desktop ms (fps) | Browser ms (fps) | Ratio |\n|---|---|---|---|');
  for (const r of rows) {
    const ratio = r.desktop && r.web ? (r.web.mean / r.desktop.mean).toFixed(2) + '×' : 'n/a';
    console.log(`| ${r.name} | ${r.desktop ? `${r.desktop.mean.toFixed(2)} (${r.desktop.fps.toFixed(1)})` : 'n/a'} | ` +
                `${r.web ? `${r.web.mean.toFixed(2)} (${r.web.fps.toFixed(1)})` : 'n/a'} | ${ratio} |`);
  }
}
