// node check-page.cjs PAGE SHOT.png WIDTH HEIGHT: opens the page in Debian's Chromium, headless, in
// a window whose view of the scene is WIDTH x HEIGHT, waits until the scene is drawn and takes a
// screenshot. Prints "view X Y W H" (where the scene's canvas lies in the shot), then every error
// or warning the console shows, every page error and every request for anything but the page
// itself (a page that reaches out is a fault); exits 1 when there is any, or when nothing was drawn.
'use strict';
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { chromium } = require('playwright-core');

const kSide = 240; // the list beside the view (the page's #side)

(async () => {
  const [page, shot, width, height] = process.argv.slice(2);
  if (!shot || !(Number(width) > 0) || !(Number(height) > 0)) {
    console.error('usage: node check-page.cjs PAGE SHOT.png WIDTH HEIGHT');
    process.exit(2);
  }
  const problems = [];
  const browser = await chromium.launch({
    executablePath: process.env.PLOVERA_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
    ],
  });
  try {
    const context = await browser.newContext({
      viewport: { width: Number(width) + kSide, height: Number(height) },
      deviceScaleFactor: 1,
    });
    const tab = await context.newPage();
    const url = pathToFileURL(path.resolve(page)).href;
    tab.on('console', (m) => {
      // Chromium's own note that the screenshot read the software GL's pixels back is no fault.
      if (m.type() === 'warning' && /GL Driver Message \(OpenGL, Performance, .*ReadPixels/.test(m.text())) return;
      if (m.type() === 'error' || m.type() === 'warning') problems.push(`console ${m.type()}: ${m.text()}`);
    });
    tab.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    tab.on('request', (r) => {
      const u = r.url();
      if (u !== url && !u.startsWith('data:') && !u.startsWith('blob:')) problems.push(`request: ${u}`);
    });
    await tab.goto(url);
    await tab.waitForFunction(() => document.body.dataset.drawn, null, { timeout: 120000 });
    const drawn = await tab.evaluate(() => document.body.dataset.drawn);
    if (drawn !== 'true') problems.push(`not drawn: ${drawn}`);
    // Two frames more, so that what was drawn is on the screen.
    await tab.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    const box = await tab.evaluate(() => {
      const r = document.querySelector('#view canvas').getBoundingClientRect();
      return [r.x, r.y, r.width, r.height].map(Math.round);
    });
    console.log(`view ${box.join(' ')}`);
    await tab.screenshot({ path: shot });
  } catch (e) {
    problems.push(`cannot check the page: ${e.message}`);
  } finally {
    await browser.close();
  }
  for (const p of problems) console.log(p);
  process.exit(problems.length ? 1 : 0);
})();
