// Frame cost of the deterministic autoplay run in headless Chromium against the native
// runner, side by side: a timed run, not a test (tools/web.sh bench).
//   node frame_cost.mjs NATIVE_EVOLVE [REPEATS]
// Both sides time every frame of the run (--stats: the whole run's mean and its median, with
// the first frames left out); the page is cross-origin isolated, so the browser's clock has
// its fine 5 us step. The browser's figure also comes as the wall time of the whole run
// divided by its frames, which adds the page's scheduling between frames.
// A single run also pays for what happens once in a page: the browser compiles the wasm code
// in a quick tier first and optimises it while the run goes on. A session of several runs
// gives the later runs' cost too (the longer session's frames minus the single run's).
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from './server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const pageDir = resolve(here, '../../build/web');
const RUN = '--headless --autoplay --fixed-dt 0.0166667 --seed 11 --stats --runs ';
const LONG = 4;
const [native, repeatsText = '5'] = process.argv.slice(2);
const repeats = Number(repeatsText);
if (!native || !existsSync(native) || !(repeats >= 1)) {
  console.error('usage: node frame_cost.mjs NATIVE_EVOLVE [REPEATS]  (a release build of the runner)');
  process.exit(2);
}
if (!existsSync(join(pageDir, 'evolve.wasm'))) {
  console.error(`${pageDir} has no web build: run tools/web.sh build`);
  process.exit(2);
}

const field = (line, name) => Number(new RegExp(`${name}=([\\d.]+)`).exec(line)[1]);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function nativeRun(runs) {
  const data = mkdtempSync(join(tmpdir(), 'evolve-frame-cost-'));
  try {
    const lines = execFileSync(native, [...(RUN + runs).split(' '), '--data-dir', data], { encoding: 'utf8' }).trim().split('\n');
    return lines[lines.length - 1];
  } finally {
    rmSync(data, { recursive: true, force: true });
  }
}

const { server, port } = await serve(pageDir, 0);
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
  args: ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--disable-background-networking', 
         '--disable-component-update', '--disable-sync', '--no-first-run'],
});
async function webRun(runs) {
  const context = await browser.newContext({
    hasTouch: true, isMobile: true, viewport: { width: 360, height: 640 }, deviceScaleFactor: 1.5 });
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${port}/index.html?args=${encodeURIComponent(RUN + runs)}`);
  await page.waitForFunction(() => window.evolve && window.evolve.ended !== null, null, { timeout: 300000, polling: 50 });
  const result = await page.evaluate(() => ({
    summary: window.evolve.lines.find((l) => l.startsWith('runs=')),
    isolated: window.crossOriginIsolated,
    wallMs: window.evolve.lastLineMs - window.evolve.firstLineMs,
  }));
  await context.close();
  return result;
}

const rows = [];
try {
  for (let i = 0; i < repeats; ++i) {
    const row = {};
    for (const runs of [1, LONG]) {
      const n = nativeRun(runs);
      const w = await webRun(runs);
      if (!w.isolated) throw new Error('the page is not cross-origin isolated: its clock is too coarse');
      if (n.replace(/ frame_ms.*$/, '') !== w.summary.replace(/ frame_ms.*$/, ''))
        throw new Error(`the runs differ:\n  native ${n}\n  web    ${w.summary}`);
      row[runs] = { frames: field(n, 'frames'),
                    nativeMean: field(n, 'frame_ms_mean'), nativeP50: field(n, 'frame_ms_p50'),
                    webMean: field(w.summary, 'frame_ms_mean'), webP50: field(w.summary, 'frame_ms_p50'),
                    webWall: w.wallMs / field(n, 'frames') };
    }
    const one = row[1], long = row[LONG];
    const later = (key) => (long[key] * long.frames - one[key] * one.frames) / (long.frames - one.frames);
    rows.push({ ...one, laterNative: later('nativeMean'), laterWeb: later('webMean'), laterFrames: long.frames - one.frames });
  }
} finally {
  await browser.close();
  server.close();
}

const m = (key) => median(rows.map((r) => r[key]));
// Each pair of runs ran back to back: the ratio within a pair is the least disturbed by the
// machine's other work.
const ratio = (a, b) => median(rows.map((r) => r[a] / r[b])).toFixed(2);
const f = (x) => x.toFixed(4);
console.log(`deterministic autoplay run (${rows[0].frames} frames), median of ${repeats}:`);
console.log(`  native  mean ${f(m('nativeMean'))} ms  p50 ${f(m('nativeP50'))} ms`);
console.log(`  web     mean ${f(m('webMean'))} ms  p50 ${f(m('webP50'))} ms  whole run ${f(m('webWall'))} ms a frame`);
console.log(`  web / native: mean ${ratio('webMean', 'nativeMean')}x, p50 ${ratio('webP50', 'nativeP50')}x, ` +
            `whole run ${ratio('webWall', 'nativeMean')}x`);
console.log(`runs 2 to ${LONG} of a session (${rows[0].laterFrames} frames): native mean ${f(m('laterNative'))} ms, ` +
            `web mean ${f(m('laterWeb'))} ms, web / native ${ratio('laterWeb', 'laterNative')}x`);
