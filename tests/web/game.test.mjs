// The web build in headless Chromium, in a touch phone's context (360x640 at 1.5x), against
// the page served on a free local port. Needs build/web (tools/web.sh build) and, for the
// comparison with the native runner, EVOLVE_NATIVE (the native evolve; skipped without it).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, statSync, readFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from './server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '../..');
const page_dir = join(repo, 'build/web');
const DETERMINISTIC = '--headless --autoplay --fixed-dt 0.0166667 --seed 11 --runs 1';

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) if (existsSync(join(dir, name))) return join(dir, name);
  }
  return '/usr/bin/chromium';
}

let server, base, browser;

before(async () => {
  assert.ok(existsSync(join(page_dir, 'evolve.wasm')), 'build/web is missing: run tools/web.sh build');
  const started = await serve(page_dir, 0);
  server = started.server;
  base = `http://127.0.0.1:${started.port}/`;
  browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    // SwiftShader draws WebGL2 without a GPU; the rest keeps Chromium off the network.
    args: ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic',
           '--autoplay-policy=user-gesture-required'],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
});

async function phone() {
  const context = await browser.newContext({
    hasTouch: true, isMobile: true, viewport: { width: 360, height: 640 }, deviceScaleFactor: 1.5,
  });
  const page = await context.newPage();
  const errors = [];
  // The runner's own warnings (stderr) come as console warnings "[Warning] ...".
  const warnings = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'warning' && /^\[Warning\]/.test(m.text())) warnings.push(m.text()); });
  page.on('console', (m) => { if (m.type() === 'error' && !/^Failed to load resource/.test(m.text())) errors.push(m.text()); });
  page.on('response', (r) => { if (r.status() >= 400) errors.push(`${r.status()} ${r.url()}`); });
  return { context, page, errors, warnings };
}

function args(text) { return `${base}index.html?args=${encodeURIComponent(text)}`; }

async function waitForLine(page, pattern, timeout = 120000) {
  await page.waitForFunction((source) => window.evolve && window.evolve.lines.some((l) => new RegExp(source).test(l)),
                             pattern.source, { timeout, polling: 100 });
  return page.evaluate((source) => window.evolve.lines.find((l) => new RegExp(source).test(l)), pattern.source);
}

// Where the vehicle (the bluest pixels below the sky) is across the
// screen, in pixels; NaN when it is out of sight.
async function vehicleX(page) {
  const png = (await page.screenshot()).toString('base64');
  return page.evaluate(async (data) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const top = Math.floor(img.height * 0.3);
    const px = g.getImageData(0, top, img.width, img.height - top).data;
    let sum = 0, n = 0;
    for (let i = 0; i < px.length; i += 4) {
      if (px[i + 2] > px[i] + 80 && px[i + 2] > px[i + 1] + 40) { sum += (i / 4) % img.width; ++n; }
    }
    return n > 50 ? sum / n : NaN;
  }, png);
}

const lines = (page) => page.evaluate(() => window.evolve.lines.slice());

test('a deterministic autoplay run prints the native result line', async (t) => {
  const { context, page, errors } = await phone();
  await page.goto(args(`${DETERMINISTIC} --stats`));
  const summary = await waitForLine(page, /^runs=/, 180000);
  const all = await lines(page);
  assert.match(summary, /^runs=1 wins=1 losses=0 level=2 gems=\d+ frames=\d+ sim_s=[\d.]+ frame_ms_p50=/);
  assert.ok(all.some((l) => /state=FRONT_END/.test(l)) && all.some((l) => /result=win/.test(l)), all.join('\n'));
  assert.equal(await page.evaluate(() => window.evolve.ended), 0);
  const web = summary.replace(/ frame_ms.*$/, '');
  const native = process.env.EVOLVE_NATIVE;
  if (!native || !existsSync(native)) {
    t.diagnostic(`no native runner to compare with; web: ${summary}`);
  } else {
    const data = mkdtempSync(join(tmpdir(), 'evolve-native-'));
    try {
      const out = execFileSync(native, [...`${DETERMINISTIC} --stats`.split(' '), '--data-dir', data],
                               { encoding: 'utf8' });
      const nativeLines = out.trim().split('\n');
      const nativeSummary = nativeLines[nativeLines.length - 1];
      // Every progress line and the result are the same; the frame cost is reported.
      assert.deepEqual(all.filter((l) => /^level=/.test(l)), nativeLines.filter((l) => /^level=/.test(l)));
      assert.equal(web, nativeSummary.replace(/ frame_ms.*$/, ''));
      // The browser's clock is coarse (0.1 ms): the mean over the whole run says more.
      const p50 = (s) => Number(/frame_ms_p50=([\d.]+)/.exec(s)[1]);
      const frames = Number(/frames=(\d+)/.exec(summary)[1]);
      const runMs = await page.evaluate(() => window.evolve.lastLineMs - window.evolve.firstLineMs);
      t.diagnostic(`frame cost p50: web ${p50(summary)} ms, native ${p50(nativeSummary)} ms; ` +
                   `web mean ${(runMs / frames).toFixed(3)} ms over ${frames} frames`);
    } finally {
      rmSync(data, { recursive: true, force: true });
    }
  }
  assert.deepEqual(errors, []);
  await context.close();
});

// A window (not headless) on the phone's screen: the canvas fills it at the device's pixel
// ratio, a tap starts the run and a drag moves the vehicle.
test('touch: a tap starts the run and a drag steers the vehicle', async (t) => {
  const { context, page, errors, warnings } = await phone();
  const navigated = Date.now();
  await page.goto(args('--fixed-dt 0.0166667 --seed 11 --runs 1 --time-server off'));
  await waitForLine(page, /state=FRONT_END/);
  await page.waitForFunction(() => window.evolve.frontEndMs !== null);
  const frontEndMs = await page.evaluate(() => window.evolve.frontEndMs);
  t.diagnostic(`navigation to the front end's first frame: ${frontEndMs.toFixed(0)} ms ` +
               `(wall ${Date.now() - navigated} ms)`);
  const canvas = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { w: c.width, h: c.height, cssW: c.clientWidth, cssH: c.clientHeight,
             scroll: document.scrollingElement.scrollHeight > innerHeight };
  });
  assert.deepEqual(canvas, { w: 540, h: 960, cssW: 360, cssH: 640, scroll: false });

  // The front end's start button ("TAP TO PLAY", low in the middle of the screen) takes taps
  // once the screen has settled.
  await page.waitForTimeout(1500);
  await page.touchscreen.tap(180, 505);
  await waitForLine(page, /state=FOLLOW_PLAYER/, 30000);

  // Drag sideways with CDP touches (a press, moves, a release): the vehicle moves over to
  // another line of the road, as the picture shows.
  // The camera moves in behind the vehicle first: the drag starts once the vehicle has come
  // into sight and stays put on the screen (two looks in a row within 2 px).
  let before = NaN;
  for (let i = 0, last = NaN; i < 30; ++i) {
    await page.waitForTimeout(200);
    before = await vehicleX(page);
    if (Math.abs(before - last) <= 2) break;
    last = before;
  }
  const cdp = await context.newCDPSession(page);
  const touch = (type, x, y) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1 }] });
  await touch('touchStart', 200, 450);
  for (let i = 1; i <= 6; ++i) {
    await touch('touchMove', 200 - i * 5, 450);
    await page.waitForTimeout(40);
  }
  let after = NaN;
  for (let i = 0; i < 10 && Number.isNaN(after); ++i) {
    await page.waitForTimeout(150);
    after = await vehicleX(page);  // out of sight while it evolves
  }
  // And back to the middle of the road, which runs clear to the ramp.
  for (let i = 5; i >= 0; --i) {
    await touch('touchMove', 200 - i * 5, 450);
    await page.waitForTimeout(40);
  }
  await touch('touchEnd');
  // The follow camera turns with the road, so only the move itself is certain.
  assert.ok(Math.abs(after - before) > 8, `the vehicle was at x=${before.toFixed(0)}, then at x=${after.toFixed(0)}`);

  mkdirSync(join(repo, 'docs'), { recursive: true });
  await page.waitForTimeout(1000);
  await page.screenshot({ path: join(repo, 'docs/web-phone.png') });
  assert.deepEqual(errors, []);
  // Among them: every sound of the start and the pickups had a voice to play on.
  assert.deepEqual(warnings, []);
  await context.close();
});

// Nobody but the test plays: every tap the launch line counts is one of the test's own.
test('touch: taps on the ramp raise the gauge', async () => {
  const { context, page, errors, warnings } = await phone();
  // Frames of 1/20 s reach the ramp in a third of the frames of 1/60 s; the ramp still
  // lasts about twenty frames, however slowly the machine draws them.
  await page.goto(args('--fixed-dt 0.05 --seed 11 --runs 1 --time-server off'));
  await waitForLine(page, /state=FRONT_END/);
  await page.waitForTimeout(1500);
  await page.touchscreen.tap(180, 505);  // the start button
  await waitForLine(page, /state=FOLLOW_PLAYER/, 30000);
  // The vehicle runs down the middle of the road to the ramp by itself.
  const ramp = await waitForLine(page, /state=(RAMP|GAME_OVER)/, 240000);
  assert.match(ramp, /state=RAMP taps=0 /);
  // One tap per frame at most counts (a press is a frame's news): wait two frames after each.
  const frames = (n) => page.evaluate((count) => new Promise((ok) => {
    const next = (left) => (left === 0 ? ok() : requestAnimationFrame(() => next(left - 1)));
    next(count);
  }), n);
  const TAPS = 4;
  for (let i = 0; i < TAPS; ++i) {
    await page.touchscreen.tap(180, 400);
    await frames(2);
  }
  const tappedInTime = !(await lines(page)).some((l) => /state=LAUNCH/.test(l));
  const launch = await waitForLine(page, /state=LAUNCH/, 30000);
  assert.ok(tappedInTime, 'the ramp was over before the taps were');
  assert.match(launch, new RegExp(`state=LAUNCH taps=${TAPS} `));
  assert.deepEqual(errors, []);
  assert.deepEqual(warnings, []);
  await context.close();
});

test('saves: a won level survives a reload', async () => {
  const { context, page, errors } = await phone();
  const run = '--headless --autoplay --fixed-dt 0.0166667 --seed 11 --runs 1';
  await page.goto(args(run));
  const first = await waitForLine(page, /^runs=/, 180000);
  assert.match(first, /^runs=1 wins=1 .*level=2 gems=(\d+)/);
  const gems = Number(/gems=(\d+)/.exec(first)[1]);
  assert.ok(gems > 0);
  // Stored in IndexedDB before the page goes.
  await page.waitForFunction(() => window.evolve.saves > 0);
  await page.reload();
  const second = await waitForLine(page, /^runs=/, 180000);
  const all = await lines(page);
  // The next session starts on level 2.
  assert.ok(all[0].startsWith('level=2 state=FRONT_END'), all.join('\n'));
  assert.match(second, /^runs=1 wins=\d+ .*level=[23] /);
  // The wallet came back too: the second session's gems count on from the first's.
  const gemsAfter = Number(/gems=(\d+)/.exec(second)[1]);
  assert.ok(gemsAfter >= gems, `gems ${gems} before the reload, ${gemsAfter} after`);
  if (/wins=1/.test(second)) assert.ok(gemsAfter > gems, second);
  const stored = await page.evaluate(() => new Promise((ok) => {
    const r = indexedDB.open('/persistent');
    r.onsuccess = () => ok(r.result.objectStoreNames.length > 0);
    r.onerror = () => ok(false);
  }));
  assert.ok(stored);
  assert.deepEqual(errors, []);
  await context.close();
});

test('download size of the page', (t) => {
  let total = 0;
  const parts = [];
  for (const name of ['index.html', 'evolve.js', 'evolve.wasm', 'evolve.data']) {
    const bytes = readFileSync(join(page_dir, name));
    const gz = gzipSync(bytes, { level: 9 }).length;
    total += gz;
    parts.push(`${name} ${(statSync(join(page_dir, name)).size / 1e6).toFixed(2)} MB (${(gz / 1e6).toFixed(2)} gz)`);
  }
  t.diagnostic(`${parts.join(', ')}; ${(total / 1e6).toFixed(2)} MB gzipped in all`);
  assert.ok(total < 5e6, `the page downloads ${total} bytes gzipped`);
});
