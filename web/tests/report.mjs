// Figures of the web build (scripts/web report), not tests: what a player downloads, how long
// the page takes to the garage, frames a second of the garage and of level 1 at 1280x720 in
// headless Chromium, and the 100-car physics step in the browser against the desktop build.
//   node report.mjs BUILD_WEB_DIR PROJECT_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { serve, launch, newProfile, watchConsole, open, waitObject, intoLevel1 } from './lib.mjs';

const out = path.resolve(process.argv[2] || 'build-web');
const root = path.resolve(process.argv[3] || '.');
const GOALS = { downloadMB: 12, garageSeconds: 8, physicsRatio: 2.5 };
const MB = 1024 * 1024;

// ---- Download size -----------------------------------------------------------------------
const files = ['quillmoor-parking.wasm', 'quillmoor-parking.data', 'quillmoor-parking.js', 'index.html', 'page.js',
               'manifest.webmanifest', 'icon-192.png', 'sw.js'];
let raw = 0, gz = 0;
console.log('download (bytes; gzip -9 as a server would send them):');
for (const f of files) {
  const bytes = fs.readFileSync(path.join(out, f));
  const z = zlib.gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  gz += z;
  console.log(`  ${f.padEnd(26)} ${String(bytes.length).padStart(10)}  gzipped ${String(z).padStart(10)}`);
}
console.log(`  ${'total'.padEnd(26)} ${String(raw).padStart(10)}  gzipped ${String(gz).padStart(10)}` +
            `  (${(gz / MB).toFixed(2)} MB; goal < ${GOALS.downloadMB} MB)`);

// Frames a second over `seconds` of the page's animation frames (the game draws one frame
// per animation frame).
function fps(page, seconds = 5) {
  return page.evaluate((ms) => new Promise((resolve) => {
    let n = 0;
    const t0 = performance.now();
    const step = () => {
      ++n;
      if (performance.now() - t0 < ms) requestAnimationFrame(step);
      else resolve((n * 1000) / (performance.now() - t0));
    };
    requestAnimationFrame(step);
  }), seconds * 1000);
}

const server = await serve(out);
try {
  // ---- Start-up: page load to the garage, first visit and second (cached) visit ------------
  const profile = newProfile('report');
  const ctx = await launch(profile);
  const page = ctx.pages()[0] || (await ctx.newPage());
  const con = watchConsole(page);
  const starts = [];
  for (const visit of ['first visit', 'second visit (offline cache)']) {
    const mark = con.mark();
    const t0 = Date.now();
    await page.goto(server.url + '?ads=fill=0');
    await con.waitFor(/scene 'Garage' activated/, 120, mark);
    const s = (Date.now() - t0) / 1000;
    starts.push(s);
    console.log(`page load to the garage, ${visit}: ${s.toFixed(2)} s (goal < ${GOALS.garageSeconds} s)`);
    await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller !== null, null,
                               { timeout: 60000 }).catch(() => {});
  }

  // ---- Frame rates at 1280x720 ------------------------------------------------------------
  await waitObject(page, 'PlayButton', 60, (o) => o !== null && o.interactable === true);
  console.log(`garage at 1280x720: ${(await fps(page)).toFixed(1)} frames a second`);
  await page.goto(server.url + '?ads=fill=0');
  const con2 = watchConsole(page);
  await intoLevel1(page, con2);
  await waitObject(page, 'SteeringWheelControl', 30);
  console.log(`level 1 at 1280x720: ${(await fps(page)).toFixed(1)} frames a second`);
  await ctx.close();

  // ---- Physics: the 100-car benchmark in Chromium and on the desktop --------------------------
  const filter = '^BM_Physics_100Cars$';
  fs.writeFileSync(path.join(out, 'bench', 'index.html'), `<!doctype html><meta charset="utf-8"><body><script>
var lines = [];
window.Module = { arguments: ['--benchmark_filter=${filter}', '--benchmark_format=json', '--benchmark_min_time=2'],
  print: function (t) { lines.push(t); }, printErr: function (t) { console.log(t); },
  onExit: function () { console.log('BENCH ' + lines.join('\\n')); }, noExitRuntime: false };
</script><script src="quillmoor-bench-web.js"></script>`);
  const bctx = await launch(newProfile('bench'), { touch: false });
  const bpage = bctx.pages()[0] || (await bctx.newPage());
  const bcon = watchConsole(bpage);
  await bpage.goto(server.url + 'bench/index.html');
  const line = await bcon.waitFor(/^BENCH /, 600);
  await bctx.close();
  const perStep = (json) => {
    const b = JSON.parse(json).benchmarks.find((x) => x.name === 'BM_Physics_100Cars');
    return b.real_time * ({ ns: 1e-3, us: 1, ms: 1e3 }[b.time_unit] || 1);
  };
  const web = perStep(line.slice(6));
  let desktop = null, binary = null;
  for (const dir of ['build-release', 'build']) {
    const b = path.join(root, dir, 'quillmoor-bench');
    if (fs.existsSync(b)) { binary = b; break; }
  }
  if (binary) {
    desktop = perStep(execFileSync(binary, ['--benchmark_filter=' + filter, '--benchmark_format=json', '--benchmark_min_time=2'],
                                   { maxBuffer: 64 * MB, stdio: ['ignore', 'pipe', 'ignore'] }).toString());
  }
  console.log(`physics step of 100 cars: browser ${web.toFixed(0)} us` +
              (desktop ? `, desktop ${desktop.toFixed(0)} us (${path.relative(root, binary)}): ${(web / desktop).toFixed(2)}x ` +
                         `(goal < ${GOALS.physicsRatio}x)` : ' (no desktop benchmark binary: build it with scripts/bench)'));
} finally {
  server.close();
}
