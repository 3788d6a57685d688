import { chromium } from 'playwright-core';
import { serve } from './server.mjs';
import { writeFileSync } from 'node:fs';
const { server, port } = await serve(process.argv[2], 0);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--enable-unsafe-swiftshader', '--use-angle=swiftshader'] });
const context = await browser.newContext({ viewport: { width: 360, height: 640 } });
const page = await context.newPage();
const cdp = await context.newCDPSession(page);
await cdp.send('Profiler.enable');
await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
await cdp.send('Profiler.start');
await page.goto(`http://127.0.0.1:${port}/index.html?args=${encodeURIComponent('--headless --autoplay --fixed-dt 0.0166667 --seed 11 --runs 1 --stats')}`);
await page.waitForFunction(() => window.evolve && window.evolve.ended !== null, null, { timeout: 300000 });
const { profile } = await cdp.send('Profiler.stop');
console.log(await page.evaluate(() => window.evolve.lines.find((l) => l.startsWith('runs='))));

const byId = new Map(profile.nodes.map((n) => [n.id, n]));
const parent = new Map(); for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
const inFrame = (id) => { for (let x = id; x !== undefined; x = parent.get(x)) if (/Frame\(\)/.test(byId.get(x).callFrame.functionName)) return true; return false; };
const self = {}; const incl = {}; let total = 0;
for (const s of profile.samples) {
  if (!inFrame(s)) continue; total++;
  const k = byId.get(s).callFrame.functionName; self[k] = (self[k] || 0) + 1;
  const seen = new Set();
  for (let x = s; x !== undefined; x = parent.get(x)) { const f = byId.get(x).callFrame.functionName; if (!seen.has(f)) { seen.add(f); incl[f] = (incl[f] || 0) + 1; } }
}
console.log('frame samples', total, 'of', profile.samples.length);
console.log('--- self'); for (const [k, c] of Object.entries(self).sort((a, b) => b[1] - a[1]).slice(0, 30)) console.log((100 * c / total).toFixed(1).padStart(5), k.slice(0, 140));
console.log('--- inclusive'); for (const [k, c] of Object.entries(incl).sort((a, b) => b[1] - a[1]).slice(0, 60)) console.log((100 * c / total).toFixed(1).padStart(5), k.slice(0, 140));
await browser.close(); server.close();
