// The browser build in Debian's Chromium, driven as a player would drive it:
// the page served on 127.0.0.1, the demo cartridge played and skipped, every
// key read back from the key register, the chooser cancelled, refused files
// with their exact messages, the window resized and closed. Prints the page's
// sizes, the frame pacing and the cost of a frame's work.
//
// usage: node web_test.mjs --web-dir build/web --release-dir build/release [--shots DIR] [--only NAME]
//        node web_test.mjs --list   (the names of the cases, one a line)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { Failure, expect, loadReference as captureReference, pageFacts, serve as serveDir, sleep,
         waitFor, words } from './support.mjs';

const listing = process.argv.includes('--list');
const args = Object.fromEntries(
  process.argv.slice(2).filter((a) => a !== '--list')
    .reduce((pairs, value, i, all) => (i % 2 ? pairs : [...pairs, [value.slice(2), all[i + 1]]]), []));
const webDir = path.resolve(args['web-dir'] || 'build/web');
const releaseDir = path.resolve(args['release-dir'] || 'build/release');
const shots = args.shots ? path.resolve(args.shots) : null;
let work;

const serve = (root = webDir, ...more) => serveDir(root, ...more);
let server;
let pageUrl;
// (Listing the cases needs no build.)
const { black, imageSize, canvasDigestScript } = listing ? {} : pageFacts(webDir);
const loadReference = () => captureReference(releaseDir, path.join(webDir, 'orvalis-demo.gba'), work, black);
let reference;
let browser;

// Every page the tests open carries the tests' measurements (page_probes.js),
// brought in before the page's own script: the shipped page has none.
const probesScript = { path: new URL('./page_probes.js', import.meta.url).pathname };
async function newContext(options) {
  const context = await browser.newContext(options);
  await context.addInitScript(probesScript);
  return context;
}

async function openPage(prepare) {
  const context = await newContext({ viewport: { width: 1100, height: 800 } });
  if (prepare) await prepare(context);
  const page = await context.newPage();
  const problems = [];
  page.on('console', (message) => { if (message.type() === 'error') problems.push(`console: ${message.text()}`); });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('crash', () => problems.push('the tab crashed'));
  page.problems = problems;
  await page.goto(pageUrl);
  await page.waitForSelector('#chooser[open]', { timeout: 15000 });
  return page;
}

async function closePage(page) {
  expect(page.problems.length === 0, page.problems.join('; '));
  await page.context().close();
}

const shot = async (page, name) => { if (shots) await page.screenshot({ path: path.join(shots, `${name}.png`) }); };
const keyinput = (page) => page.evaluate(() => Module._web_keyinput());
const exitCode = (page) => page.evaluate(() => document.body.dataset.exitCode);

// The canvas as the capture logs a frame.
const canvasDigest = (page) => page.evaluate(`(() => { ${canvasDigestScript} })()`)
  .then((hex) => BigInt('0x' + hex));

async function chooseFile(page, file) {
  await page.setInputFiles('#rom-input', file);
}

async function expectMessage(page, caption, text, icon) {
  await page.waitForSelector('#message[open]', { timeout: 10000 });
  const shown = await page.evaluate(() => ({
    caption: document.getElementById('message-title').textContent,
    text: document.getElementById('message-text').textContent,
    icon: document.getElementById('message-icon').className,
    role: document.getElementById('message').getAttribute('role'),
    focused: document.activeElement && document.activeElement.id,
  }));
  expect(shown.caption === caption, `caption ${JSON.stringify(shown.caption)}, expected ${JSON.stringify(caption)}`);
  expect(shown.text === text, `text ${JSON.stringify(shown.text)}, expected ${JSON.stringify(text)}`);
  expect(shown.icon === `icon ${icon}`, `icon ${shown.icon}, expected ${icon}`);
  expect(shown.role === 'alertdialog' && shown.focused === 'message-ok', 'the box is no alert dialog with OK focused');
}

async function dismiss(page, key = 'Enter') {
  const closed = await page.evaluate(() => orvalisProbes.boxesClosed);
  await page.keyboard.press(key);
  await waitFor(`the box to close on ${key}`,
                async () => (await page.evaluate(() => orvalisProbes.boxesClosed)) === closed + 1);
}

const noticeText = words.product_no_image_text;
const noticeCaption = words.product_no_image_caption;
async function expectNoticeAndEnd(page) {
  await expectMessage(page, noticeCaption, noticeText, 'information');
  await dismiss(page);
  const code = await waitFor('the ended state', () => exitCode(page));
  expect(code === '0', `exit code ${code}, expected 0`);
}

// ---- the cases
const cases = {};

cases.play = async () => {
  const page = await openPage();
  await shot(page, 'prompt');
  await chooseFile(page, path.join(webDir, 'orvalis-demo.gba'));
  const heapAtStart = await waitFor('the first frames', async () =>
    (await page.evaluate(() => orvalisProbes.frames)) > 3 && page.evaluate(() => Module._web_heap_in_use()));
  const firstFrame = await page.evaluate(() => {
    const s = orvalisProbes;
    return { total: s.firstFrameAt - s.chosenAt, read: s.readAt - s.chosenAt, rest: s.firstFrameAt - s.readAt };
  });
  console.log(`demo cartridge chosen to its first frame: ${firstFrame.total.toFixed(1)} ms (the browser reading ` +
              `the file ${firstFrame.read.toFixed(1)} ms, then loading, checking and booting ` +
              `${firstFrame.rest.toFixed(1)} ms)`);
  expect(await canvasDigest(page) === black, 'the boot frames are not black');
  expect(!(await page.locator('#touch').isVisible()) && !(await touchControl(page, 'A').isVisible()),
         'touch controls are shown on a desktop with a mouse');

  await waitFor('a frame of the first text scene, pixel for pixel',
                async () => reference.firstScene.has(await canvasDigest(page)), 15000, 10);
  await shot(page, 'playing');

  // Pacing and cost over 300 frames of the intro.
  const from = await page.evaluate(() => orvalisProbes.frames);
  await waitFor('300 more frames', async () => (await page.evaluate(() => orvalisProbes.frames)) >= from + 301,
                20000, 100);
  const timing = await page.evaluate((start) => {
    const starts = orvalisProbes.frameStarts.slice(start, start + 301);
    const work = orvalisProbes.workTimes.slice(start, start + 300).sort((a, b) => a - b);
    return { period: (starts[300] - starts[0]) / 300, median: work[150] };
  }, from);
  console.log(`mean frame period over 300 frames: ${timing.period.toFixed(2)} ms; ` +
              `median frame work (step, render, present): ${timing.median.toFixed(3)} ms`);
  const heapNow = await page.evaluate(() => Module._web_heap_in_use());
  console.log(`heap in use after ${from} frames: ${heapAtStart} bytes; 300 frames later: ${heapNow} bytes`);
  expect(heapNow === heapAtStart, 'frames changed the heap in use');

  // Resized, the picture fills the new client area.
  await page.evaluate(() => { const c = document.getElementById('client'); c.style.width = '600px'; c.style.height = '250px'; });
  const boxes = await page.evaluate(() => [document.getElementById('client'), document.getElementById('screen')]
    .map((e) => { const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; }));
  expect(JSON.stringify(boxes[0]) === JSON.stringify(boxes[1]) && boxes[0][2] === 600 && boxes[0][3] === 250,
         `the canvas covers ${boxes[1]} of the client area ${boxes[0]}`);
  await shot(page, 'resized');
  await page.evaluate(([w, h]) => { const c = document.getElementById('client'); c.style.width = `${w}px`; c.style.height = `${h}px`; },
                      [words.product_client_width, words.product_client_height]);

  // Enter held for a few frames during a text scene skips the intro: black, and it stays black.
  await waitFor('a text scene again', async () => (await canvasDigest(page)) !== black, 20000, 10);
  await page.keyboard.down('Enter');
  await sleep(120);
  await page.keyboard.up('Enter');
  await waitFor('a black picture after Enter', async () => (await canvasDigest(page)) === black, 2000, 10);
  for (let i = 0; i < 20; ++i) {
    expect(await canvasDigest(page) === black, 'the picture showed sprites again after the skip');
    await sleep(50);
  }
  await page.click('#close');
  const code = await waitFor('the ended state', () => exitCode(page));
  expect(code === '0', `exit code ${code} after closing, expected 0`);
  const note = await page.evaluate(() => document.getElementById('ended').textContent);
  expect(note === words.product_web_ended_text.replace('%d', '0'), `the page says "${note}" once it has ended`);
  await shot(page, 'ended');
  await closePage(page);
};

cases.keys = async () => {
  const page = await openPage();
  await chooseFile(page, path.join(webDir, 'orvalis-demo.gba'));
  await waitFor('the first keyboard poll', async () => (await keyinput(page)) === 0x03FF);
  const pressed = [['x', 0x03FE], ['X', 0x03FE], ['z', 0x03FD], ['Backspace', 0x03FB], ['Enter', 0x03F7],
                   ['ArrowRight', 0x03EF], ['ArrowLeft', 0x03DF], ['ArrowUp', 0x03BF], ['ArrowDown', 0x037F],
                   ['s', 0x02FF], ['a', 0x01FF], ['NumpadEnter', 0x03F7], ['q', 0x03FF],
                   ['F2', 0x03FF]];  // the picture switch: not a handheld button
  for (const [key, expected] of pressed) {
    await page.keyboard.down(key);
    try {
      if (expected === 0x03FF) await sleep(100);
      else await waitFor(`KEYINPUT ${expected.toString(16)} while ${key} is held`, async () => (await keyinput(page)) === expected, 2000);
      expect(await keyinput(page) === expected, `holding ${key}: KEYINPUT ${(await keyinput(page)).toString(16)}`);
    } finally {
      await page.keyboard.up(key);
    }
    await waitFor('all keys released', async () => (await keyinput(page)) === 0x03FF, 2000);
  }
  // The keypad's arrows with NumLock off: the arrow keys, from the keypad's codes.
  for (const [key, code, expected] of [['ArrowRight', 'Numpad6', 0x03EF], ['ArrowLeft', 'Numpad4', 0x03DF],
                                       ['ArrowUp', 'Numpad8', 0x03BF], ['ArrowDown', 'Numpad2', 0x037F]]) {
    const send = (type) => page.evaluate(([t, k, c]) => window.dispatchEvent(
      new KeyboardEvent(t, { key: k, code: c, location: 3, bubbles: true, cancelable: true })), [type, key, code]);
    await send('keydown');
    await waitFor(`KEYINPUT ${expected.toString(16)} from ${code}`, async () => (await keyinput(page)) === expected, 2000);
    await send('keyup');
    await waitFor('the keypad key released', async () => (await keyinput(page)) === 0x03FF, 2000);
  }
  // Held keys are released when the page loses focus. While the program
  // runs, its keys do nothing else: their default actions (Backspace's going
  // back, the arrows' scrolling) are prevented, as a listener after the
  // page's own sees; a key that is not the program's keeps its default.
  await page.evaluate(() => {
    window.keyDefaults = {};
    window.addEventListener('keydown', (e) => { window.keyDefaults[e.key] = e.defaultPrevented; });
  });
  await page.keyboard.down('x');
  await page.keyboard.down('Backspace');
  await waitFor('x and Backspace held', async () => (await keyinput(page)) === 0x03FA, 2000);
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  await waitFor('every key released on blur', async () => (await keyinput(page)) === 0x03FF, 2000);
  await page.keyboard.up('x');
  await page.keyboard.up('Backspace');
  for (const key of ['ArrowDown', 'q']) {
    await page.keyboard.down(key);
    await page.keyboard.up(key);
  }
  const defaults = await page.evaluate(() => window.keyDefaults);
  expect(defaults.Backspace === true && defaults.ArrowDown === true && defaults.x === true && defaults.q === false,
         `default actions prevented: ${JSON.stringify(defaults)}`);
  await page.click('#close');
  await waitFor('the ended state', () => exitCode(page));
  await closePage(page);
};

// Keys on other layouts, as Windows' virtual-key codes behave, sent through
// Chromium's own key pipeline with `key` and `code` apart: a key that types a
// Latin letter is that letter, one that types none is the letter of its US
// position.
cases.layouts = async () => {
  const page = await openPage();
  await chooseFile(page, path.join(webDir, 'orvalis-demo.gba'));
  await waitFor('the first keyboard poll', async () => (await keyinput(page)) === 0x03FF);
  const cdp = await page.context().newCDPSession(page);
  const send = (type, key, code) => cdp.send('Input.dispatchKeyEvent', {
    type, key, code, text: type === 'keyDown' ? key : undefined,
    windowsVirtualKeyCode: key.toUpperCase().charCodeAt(0) });
  const rows = [
    ['AZERTY: the key that types a is L', 'a', 'KeyQ', 0x01FF],
    ['AZERTY: the key that types q is nothing', 'q', 'KeyA', 0x03FF],
    ['AZERTY: the key that types z is B', 'z', 'KeyW', 0x03FD],
    ['AZERTY: the key that types w is nothing', 'w', 'KeyZ', 0x03FF],
    ['Shift held: X is A', 'X', 'KeyX', 0x03FE],
    ['Russian: the key at X is A', '\u0447', 'KeyX', 0x03FE],
    ['Russian: the key at Z is B', '\u044f', 'KeyZ', 0x03FD],
    ['Russian: the key at S is R', '\u044b', 'KeyS', 0x02FF],
    ['Russian: the key at A is L', '\u0444', 'KeyA', 0x01FF],
    ['Greek: the key at X is A', '\u03c7', 'KeyX', 0x03FE],
    ['Greek: the key at Z is B', '\u03b6', 'KeyZ', 0x03FD],
    ['Greek: the key at S is R', '\u03c3', 'KeyS', 0x02FF],
    ['Greek: the key at A is L', '\u03b1', 'KeyA', 0x01FF],
    ['Russian: the key at Q is nothing', '\u0439', 'KeyQ', 0x03FF],
  ];
  for (const [what, key, code, expected] of rows) {
    await send('keyDown', key, code);
    try {
      if (expected === 0x03FF) await sleep(100);
      else await waitFor(what, async () => (await keyinput(page)) === expected, 2000);
      const got = await keyinput(page);
      expect(got === expected, `${what}: KEYINPUT ${got.toString(16)}, expected ${expected.toString(16)}`);
    } finally {
      await send('keyUp', key, code);
    }
    await waitFor(`${what}: released`, async () => (await keyinput(page)) === 0x03FF, 2000);
  }
  await page.click('#close');
  await waitFor('the ended state', () => exitCode(page));
  await closePage(page);
};

// Game controllers through the Gamepad API. Chromium offers no honest way to
// plug in a pad, so navigator.getGamepads is a stand-in that returns the
// standard-mapped pads this test describes; the page hands them to the
// program, which maps them as every host does.
cases.gamepad = async () => {
  const page = await openPage(async (context) => context.addInitScript(() => {
    const pad = (index) => ({ index, id: 'stand-in pad', connected: true, mapping: 'standard', timestamp: 0,
      buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
      axes: [0, 0, 0, 0] });
    window.standInPads = [pad(0), null, null, null];
    navigator.getGamepads = () => window.standInPads;
    window.standInPad = (index, buttons, axes) => {
      if (!window.standInPads[index]) window.standInPads[index] = pad(index);
      const p = window.standInPads[index];
      p.buttons.forEach((b, i) => { b.pressed = buttons.includes(i); b.value = b.pressed ? 1 : 0; });
      p.axes = axes;
      window.dispatchEvent(new Event('gamepadconnected'));
    };
    window.unplugPad = (index) => { window.standInPads[index] = null; };
  }));
  await chooseFile(page, path.join(webDir, 'orvalis-demo.gba'));
  await waitFor('the first keyboard poll', async () => (await keyinput(page)) === 0x03FF);
  const set = (index, buttons, axes = [0, 0, 0, 0]) =>
    page.evaluate(([i, b, a]) => window.standInPad(i, b, a), [index, buttons, axes]);
  // (what, standard buttons pressed, axes, KEYINPUT)
  const rows = [
    ['south', [0], [0, 0, 0, 0], 0x03FE], ['east', [1], [0, 0, 0, 0], 0x03FD],
    ['back', [8], [0, 0, 0, 0], 0x03FB], ['start', [9], [0, 0, 0, 0], 0x03F7],
    ['D-pad up', [12], [0, 0, 0, 0], 0x03BF], ['D-pad down', [13], [0, 0, 0, 0], 0x037F],
    ['D-pad left', [14], [0, 0, 0, 0], 0x03DF], ['D-pad right', [15], [0, 0, 0, 0], 0x03EF],
    ['left shoulder', [4], [0, 0, 0, 0], 0x01FF], ['right shoulder', [5], [0, 0, 0, 0], 0x02FF],
    ['left trigger', [6], [0, 0, 0, 0], 0x01FF], ['right trigger', [7], [0, 0, 0, 0], 0x02FF],
    ['left stick right', [], [1, 0, 0, 0], 0x03EF], ['left stick up and left', [], [-0.9, -0.9, 0, 0], 0x039F],
    ['the dead half', [], [0.4, -0.4, 0, 0], 0x03FF],
    ['west, north, guide, the right stick', [2, 3, 16], [0, 0, 1, 1], 0x03FF],
    ['the right stick pressed: the picture switch', [11], [0, 0, 0, 0], 0x03FF],
  ];
  for (const [what, buttons, axes, expected] of rows) {
    await set(0, buttons, axes);
    if (expected === 0x03FF) await sleep(100);
    else await waitFor(what, async () => (await keyinput(page)) === expected, 2000);
    const got = await keyinput(page);
    expect(got === expected, `pad ${what}: KEYINPUT ${got.toString(16)}, expected ${expected.toString(16)}`);
    await set(0, []);
    await waitFor(`${what}: released`, async () => (await keyinput(page)) === 0x03FF, 2000);
  }
  // Two pads and a key together, then a pad unplugged while held.
  await set(0, [0]);
  await set(2, [9]);
  await page.keyboard.down('z');
  await waitFor('two pads and a key', async () => (await keyinput(page)) === 0x03F4, 2000);
  await page.keyboard.up('z');
  await page.evaluate(() => { window.unplugPad(0); window.unplugPad(2); });
  await waitFor('the unplugged pads release', async () => (await keyinput(page)) === 0x03FF, 2000);
  await page.click('#close');
  await waitFor('the ended state', () => exitCode(page));
  await closePage(page);
};

// ---- touch screens: a phone in portrait and landscape and a tablet, with
// real touch input through Chromium's own touch pipeline (CDP).
const touchScreens = { phone_portrait: [390, 844, 3], phone_landscape: [844, 390, 3], tablet: [820, 1180, 2],
                       small_portrait: [320, 480, 2], small_landscape: [480, 320, 2] };
const controlNames = ['A', 'B', 'L', 'R', 'Start', 'Select', 'Up', 'Down', 'Left', 'Right'];

async function openTouchPage([width, height, scale]) {
  const context = await newContext({ viewport: { width, height }, deviceScaleFactor: scale, isMobile: true,
                                     hasTouch: true });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.problems = problems;
  await page.goto(pageUrl);
  await page.waitForSelector('#chooser[open]', { timeout: 15000 });
  return page;
}

// A touch control by the name it shows. They are for fingers only, hidden
// from assistive technology (screen readers and the keyboard use the keys),
// so they are found by their place in #touch, not by their role.
const touchControl = (page, name) => page.locator('#touch .control', { hasText: new RegExp(`^${name}$`) });

// Every touch control by its name, with its box on the page.
async function controlBoxes(page) {
  const boxes = {};
  for (const name of controlNames) {
    const control = touchControl(page, name);
    expect(await control.count() === 1, `no single button named ${name}`);
    boxes[name] = await control.boundingBox();
  }
  return boxes;
}

async function expectLaidOut(page, [width, height], what) {
  const sizes = await page.evaluate(() => ({ w: document.documentElement.scrollWidth,
                                              h: document.documentElement.scrollHeight }));
  expect(sizes.w <= width && sizes.h <= height, `${what}: the page is ${sizes.w} x ${sizes.h} in a ${width} x ${height} viewport`);
  const picture = await page.locator('#client').boundingBox();
  const boxes = { picture, ...(await controlBoxes(page)) };
  const inside = (b) => b.x >= 0 && b.y >= 0 && b.x + b.width <= width + 0.5 && b.y + b.height <= height + 0.5;
  const overlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  for (const [name, box] of Object.entries(boxes)) {
    expect(box && inside(box), `${what}: ${name} is not wholly on screen (${JSON.stringify(box)})`);
  }
  const names = Object.keys(boxes);
  for (let i = 0; i < names.length; ++i) {
    for (let j = i + 1; j < names.length; ++j) {
      expect(!overlap(boxes[names[i]], boxes[names[j]]), `${what}: ${names[i]} overlaps ${names[j]}`);
    }
  }
  const ratio = picture.width / picture.height;
  expect(Math.abs(ratio - 1.5) < 0.01, `${what}: the picture is ${picture.width} x ${picture.height}, not 3:2`);
  return boxes;
}

for (const [name, screenSize] of Object.entries(touchScreens)) {
  cases[`layout_${name}`] = async () => {
    const page = await openTouchPage(screenSize);
    await shot(page, `${name}-chooser`);
    const dialog = await page.locator('#chooser').boundingBox();
    expect(dialog.x >= 0 && dialog.x + dialog.width <= screenSize[0], `the chooser does not fit: ${JSON.stringify(dialog)}`);
    await chooseFile(page, path.join(webDir, 'orvalis-demo.gba'));
    await waitFor('a frame of the first text scene, pixel for pixel',
                  async () => reference.firstScene.has(await canvasDigest(page)), 15000, 10);
    await expectLaidOut(page, screenSize, name);
    await shot(page, `${name}-playing`);
    // The cost of a frame with the touch controls shown, over 120 frames.
    const from = await page.evaluate(() => orvalisProbes.frames);
    await waitFor('120 more frames', async () => (await page.evaluate(() => orvalisProbes.frames)) >= from + 120,
                  10000, 100);
    const median = await page.evaluate((start) => {
      const work = orvalisProbes.workTimes.slice(start, start + 120).sort((a, b) => a - b);
      return work[60];
    }, from);
    console.log(`${name}: median frame work with the touch controls shown: ${median.toFixed(3)} ms`);
    expect(page.problems.length === 0, page.problems.join('; '));
    await page.context().close();
  };
}

cases.touch_input = async () => {
  const page = await openTouchPage(touchScreens.phone_portrait);
  await chooseFile(page, path.join(webDir, 'orvalis-demo.gba'));
  await waitFor('the first keyboard poll', async () => (await keyinput(page)) === 0x03FF);
  const boxes = await controlBoxes(page);
  const centre = (name) => ({ x: boxes[name].x + boxes[name].width / 2, y: boxes[name].y + boxes[name].height / 2 });
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([id, at]) => ({ id, x: at.x, y: at.y, radiusX: 4, radiusY: 4, force: 1 })) });
  const expectHeld = async (expected, what) => {
    if (expected === 0x03FF) await sleep(100);
    else await waitFor(what, async () => (await keyinput(page)) === expected, 2000).catch(() => {});
    const got = await keyinput(page);
    expect(got === expected, `${what}: KEYINPUT ${got.toString(16)}, expected ${expected.toString(16)}`);
  };
  const bits = { A: 0x001, B: 0x002, Select: 0x004, Start: 0x008, Right: 0x010, Left: 0x020, Up: 0x040, Down: 0x080,
                 R: 0x100, L: 0x200 };
  // Each button by a finger on it (Start last: it skips the intro).
  for (const name of controlNames.filter((n) => n !== 'Start')) {
    await touch('touchStart', [[1, centre(name)]]);
    await expectHeld(0x03FF & ~bits[name], `a finger on ${name}`);
    await touch('touchEnd', []);
    await expectHeld(0x03FF, `the finger lifted from ${name}`);
  }
  // A finger sliding across the D-pad: Up, then Up and Right (a diagonal), then Right.
  const up = centre('Up');
  const right = centre('Right');
  await touch('touchStart', [[1, up]]);
  await expectHeld(0x03BF, 'the finger on Up');
  await touch('touchMove', [[1, { x: right.x, y: up.y }]]);
  await expectHeld(0x03AF, 'the finger slid to the up-right diagonal');
  await touch('touchMove', [[1, right]]);
  await expectHeld(0x03EF, 'the finger slid on to Right');
  // A second finger presses A while the direction is held, then slides from A
  // onto B: the press moves with it, the first finger keeps Right.
  await touch('touchStart', [[1, right], [2, centre('A')]]);
  await expectHeld(0x03EE, 'Right held and A pressed');
  await touch('touchMove', [[1, right], [2, centre('B')]]);
  await expectHeld(0x03ED, 'the second finger slid from A onto B, Right still held');
  await shot(page, 'touch-held');
  // A cancelled touch releases what it held.
  await touch('touchCancel', []);
  await expectHeld(0x03FF, 'the touch cancelled');
  expect(page.problems.length === 0, page.problems.join('; '));
  await page.context().close();
};

// Start, touched during a text scene, skips the intro: black, and it stays
// black. (A fresh page: A and B, pressed above, skip the intro too.)
// The D-pad's arms have the room a thumb expects: a finger near the side of
// the Up arm, most of the way in, presses Up alone; the corner where Up and
// Right meet presses both.
cases.dpad_arms = async () => {
  const page = await openTouchPage(touchScreens.phone_portrait);
  await chooseFile(page, path.join(webDir, 'orvalis-demo.gba'));
  await waitFor('the first keyboard poll', async () => (await keyinput(page)) === 0x03FF);
  const up = (await controlBoxes(page)).Up;
  const cdp = await page.context().newCDPSession(page);
  const press = async (at, expected, what) => {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ id: 1, ...at }] });
    try {
      await waitFor(what, async () => (await keyinput(page)) !== 0x03FF, 2000).catch(() => {});
      const got = await keyinput(page);
      expect(got === expected, `${what}: KEYINPUT ${got.toString(16)}, expected ${expected.toString(16)}`);
    } finally {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    }
    await waitFor('released', async () => (await keyinput(page)) === 0x03FF, 2000);
  };
  // 90 % across the arm, 80 % of the way from its outer end towards the centre.
  await press({ x: up.x + 0.9 * up.width, y: up.y + 0.8 * up.height }, 0x03BF, 'a thumb on the side of the Up arm');
  await press({ x: up.x + up.width, y: up.y + up.height }, 0x03AF, 'the corner between Up and Right');
  expect(page.problems.length === 0, page.problems.join('; '));
  await page.context().close();
};

// A notched phone: the title bar, the picture and every control wholly inside
// the safe area, nothing overflowing; the heights taken from the dynamic
// viewport (which a phone's browser bars shrink), never 100vh.
const notchedPhones = {
  portrait: { screen: touchScreens.phone_portrait, insets: { top: 47, bottom: 34, left: 0, right: 0 } },
  landscape: { screen: touchScreens.phone_landscape, insets: { top: 0, bottom: 21, left: 47, right: 47 } },
};
for (const [name, { screen, insets }] of Object.entries(notchedPhones)) {
  cases[`safe_area_${name}`] = async () => {
    const page = await openTouchPage(screen);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets });
    await chooseFile(page, path.join(webDir, 'orvalis-demo.gba'));
    await waitFor('a frame of the first text scene', async () => reference.firstScene.has(await canvasDigest(page)),
                  15000, 10);
    const [width, height] = screen;
    const safe = { x: insets.left, y: insets.top, right: width - insets.right, bottom: height - insets.bottom };
    const boxes = { 'title bar': await page.locator('.title-bar').boundingBox(),
                    ...(await expectLaidOut(page, screen, `${name} with a notch`)) };
    for (const [what, b] of Object.entries(boxes)) {
      expect(b.x >= safe.x - 0.5 && b.y >= safe.y - 0.5 && b.x + b.width <= safe.right + 0.5 &&
             b.y + b.height <= safe.bottom + 0.5,
             `${name}: ${what} ${JSON.stringify(b)} is not inside the safe area ${JSON.stringify(safe)}`);
    }
    // Close and fullscreen: large enough for a thumb and apart, so a mis-tap is unlikely.
    const close = await page.getByRole('button', { name: 'Close', exact: true }).boundingBox();
    const full = await page.getByRole('button', { name: 'Fullscreen', exact: true }).boundingBox();
    expect(close.width >= 44 && close.height >= 44 && full.width >= 44 && full.height >= 44,
           `${name}: the title bar's controls are ${full.width} x ${full.height} and ${close.width} x ${close.height}`);
    expect(close.x - (full.x + full.width) >= 8, `${name}: the controls are ${close.x - (full.x + full.width)} px apart`);
    await shot(page, `notched-${name}`);
    expect(page.problems.length === 0, page.problems.join('; '));
    await page.context().close();
  };
}

cases.no_100vh = async () => {
  // Every viewport height in the page's style is the dynamic one (dvh).
  const css = fs.readFileSync(path.join(webDir, 'orvalis.css'), 'utf8');
  const plain = css.match(/[\d.]+vh\b/g) || [];
  expect(plain.length === 0, `orvalis.css uses ${plain.join(', ')}`);
  expect(/100dvh/.test(css), 'orvalis.css never uses the dynamic viewport height');
};

// macOS sends no keyup for a key released while Command is held: Command+X
// is the system's shortcut, not the handheld's A, and a key released under
// Command is let go when Command is. (CDP's modifiers 4 is Meta.)
cases.command_key = async () => {
  const page = await openPage();
  await chooseFile(page, path.join(webDir, 'orvalis-demo.gba'));
  await waitFor('the first keyboard poll', async () => (await keyinput(page)) === 0x03FF);
  const cdp = await page.context().newCDPSession(page);
  const key = (type, k, code, modifiers, keyCode, autoRepeat = false) => cdp.send('Input.dispatchKeyEvent', {
    type, key: k, code, modifiers, windowsVirtualKeyCode: keyCode, autoRepeat });
  const meta = ['Meta', 'MetaLeft', 4, 91];
  const x = ['x', 'KeyX', 4, 88];
  // Command+X, Command released first, no keyup for X: nothing held, no skip.
  await waitFor('a frame of the first text scene', async () => reference.firstScene.has(await canvasDigest(page)),
                15000, 10);
  await key('rawKeyDown', ...meta);
  await key('rawKeyDown', ...x);
  await sleep(150);
  await key('keyUp', meta[0], meta[1], 0, meta[3]);
  await sleep(150);
  const got = await keyinput(page);
  expect(got === 0x03FF, `after Command+X: KEYINPUT ${got.toString(16)}`);
  await waitFor('the intro going on (not skipped)', async () => {
    const d = await canvasDigest(page);
    return d !== black && reference.firstScene.has(d);
  }, 5000, 20);
  // Z held, then Command pressed, Z released under it (no keyup): Command's release lets go of B.
  await key('rawKeyDown', 'z', 'KeyZ', 0, 90);
  await waitFor('B held', async () => (await keyinput(page)) === 0x03FD, 2000);
  await key('rawKeyDown', ...meta);
  await key('keyUp', meta[0], meta[1], 0, meta[3]);
  await waitFor('B let go with Command', async () => (await keyinput(page)) === 0x03FF, 2000);
  // A key let go that way while still down holds again with its next auto-repeat.
  await key('rawKeyDown', 'z', 'KeyZ', 0, 90, true);
  await waitFor('B held again by the auto-repeat', async () => (await keyinput(page)) === 0x03FD, 2000);
  await key('keyUp', 'z', 'KeyZ', 0, 90);
  await waitFor('B released', async () => (await keyinput(page)) === 0x03FF, 2000);
  await closePage(page);
};

// The page's content security policy: present, in force (an injected script
// does not run) and never in the way: no violation while the demo plays.
cases.content_security_policy = async () => {
  const page = await openPage();
  const policy = await page.evaluate(() => document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.content);
  expect(policy && /script-src 'self' 'wasm-unsafe-eval'/.test(policy) && !/unsafe-inline|unsafe-eval'/.test(
    policy.replace("'wasm-unsafe-eval'", '')), `the page's policy is ${policy}`);
  await chooseFile(page, path.join(webDir, 'orvalis-demo.gba'));
  await waitFor('a frame of the first text scene', async () => reference.firstScene.has(await canvasDigest(page)),
                15000, 10);
  await sleep(1000);
  const seen = await page.evaluate(() => orvalisProbes.violations.slice());
  expect(seen.length === 0, `violations while the demo played: ${seen.join('; ')}`);
  await page.evaluate(() => {
    const script = document.createElement('script');
    script.textContent = 'window.injected = true;';
    document.body.append(script);
  });
  await waitFor('the injected script reported', () => page.evaluate(() => orvalisProbes.violations.length > 0), 3000);
  expect(await page.evaluate(() => window.injected === undefined), 'an injected inline script ran');
  page.problems.length = 0;  // the refused script's console error is this case's own doing
  await closePage(page);
};

cases.touch_skip = async () => {
  const page = await openTouchPage(touchScreens.phone_landscape);
  await chooseFile(page, path.join(webDir, 'orvalis-demo.gba'));
  const start = await touchControl(page, 'Start').boundingBox();
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  await waitFor('a frame of the first text scene', async () => reference.firstScene.has(await canvasDigest(page)),
                15000, 10);
  await touch('touchStart', [{ id: 1, x: start.x + start.width / 2, y: start.y + start.height / 2 }]);
  await sleep(120);
  await touch('touchEnd', []);
  await waitFor('a black picture after Start', async () => (await canvasDigest(page)) === black, 2000, 10);
  for (let i = 0; i < 10; ++i) {
    expect(await canvasDigest(page) === black, 'the picture showed sprites again after the skip');
    await sleep(50);
  }
  expect(page.problems.length === 0, page.problems.join('; '));
  await page.context().close();
};

// The picture switch: F2 (a real key press through Chromium's input) during
// the first text scene shows the whole display, scene 2's background (black
// in the sprite layer) at the moment the headless run shows it, with the
// title bar's switch pressed; F2 again gives the sprite layer back (scene 3's
// text on black), and the program never saw a button.
const pictureSwitched = async (page, press) => {
  await chooseFile(page, path.join(webDir, 'orvalis-demo.gba'));
  await waitFor('the sprite layer: a frame of the first text scene',
                async () => reference.firstScene.has(await canvasDigest(page)), 15000, 10);
  const pressed = () => page.locator('#picture').getAttribute('aria-pressed');
  expect(await pressed() === 'false', 'the switch shows the whole display at the start');
  await press();
  await waitFor("scene 2's background in the whole display",
                async () => reference.whole.get(2).has(await canvasDigest(page)), 15000, 10);
  expect(await pressed() === 'true', 'the switch is not shown pressed with the whole display');
  await shot(page, 'whole-display');
  await press();
  await waitFor("scene 3's text on black: the sprite layer again",
                async () => reference.sprites.get(3).has(await canvasDigest(page)), 15000, 10);
  expect(await pressed() === 'false', 'the switch is still shown pressed with the sprite layer');
  expect(await keyinput(page) === 0x03FF, 'KEYINPUT changed');
};

cases.picture_key = async () => {
  const page = await openPage();
  await pictureSwitched(page, async () => {
    await page.keyboard.down('F2');
    await sleep(100);
    await page.keyboard.up('F2');
  });
  await page.click('#close');
  await waitFor('the ended state', () => exitCode(page));
  await closePage(page);
};

// The same by the title bar's switch on a phone: a real tap, on a control of
// at least 44 x 44 CSS pixels that says what it does and whether it is on.
cases.picture_touch = async () => {
  const page = await openTouchPage(touchScreens.phone_landscape);
  const control = page.getByRole('button', { name: 'Whole display', exact: true });
  expect(await control.count() === 1, 'no single button named Whole display');
  const cdp = await page.context().newCDPSession(page);
  await pictureSwitched(page, async () => {
    const box = await control.boundingBox();
    expect(box.width >= 44 && box.height >= 44, `the switch is ${box.width} x ${box.height}, not 44 x 44`);
    const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at] });
    await sleep(60);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  });
  expect(page.problems.length === 0, page.problems.join('; '));
  await page.context().close();
};

// A file dropped on the page through Chromium's own drag and drop (CDP):
// outside the chooser's zone the page takes the drag and the drop (the
// browser would otherwise open the file in the page's place, ending the run),
// on the zone the file is chosen, and while the program runs a drop on the
// picture is taken too and changes nothing.
cases.drops_anywhere = async () => {
  const page = await openPage();
  // Whether the page took each drag event, as seen after its own handlers.
  await page.evaluate(() => {
    window.dragDefaults = [];
    for (const type of ['dragover', 'drop']) {
      window.addEventListener(type, (e) => window.dragDefaults.push(`${type}:${e.defaultPrevented}`));
    }
  });
  const cdp = await page.context().newCDPSession(page);
  const url = page.url();
  const dragFile = async (x, y, file) => {
    await page.evaluate(() => { window.dragDefaults.length = 0; });
    const data = { items: [], files: [file], dragOperationsMask: 1 };
    for (const type of ['dragEnter', 'dragOver', 'drop']) {
      await cdp.send('Input.dispatchDragEvent', { type, x, y, data });
    }
    return page.evaluate(() => window.dragDefaults);
  };
  const centre = async (selector) => {
    const box = await page.locator(selector).boundingBox();
    return [box.x + box.width / 2, box.y + box.height / 2];
  };
  // Every dragover (and any drop delivered) taken: the browser neither opens
  // the file nor, outside the zone, offers to drop it.
  const taken = (events, what) => {
    expect(events.length > 0 && events.every((e) => e.endsWith(':true')),
           `${what}: the page left the drag to the browser (${events})`);
  };
  const demo = path.join(webDir, 'orvalis-demo.gba');
  taken(await dragFile(3, 3, demo), 'a drop beside the chooser');
  expect(page.url() === url && await page.locator('#chooser[open]').count() === 1,
         'a drop beside the zone left the page or closed the chooser');
  await dragFile(...(await centre('#drop')), demo);
  await waitFor('the dropped cartridge playing: a frame of the first text scene',
                async () => reference.firstScene.has(await canvasDigest(page)), 15000, 10);
  const frames = await page.evaluate(() => orvalisProbes.frames);
  taken(await dragFile(...(await centre('#screen')), demo), 'a drop on the picture');
  await sleep(300);
  expect(page.url() === url, `a drop on the picture left the page for ${page.url()}`);
  expect(await page.evaluate(() => orvalisProbes.frames) > frames + 5, 'the frames stopped after a drop');
  expect(await page.locator('dialog[open]').count() === 0, 'a drop on the picture opened a dialog');
  await page.click('#close');
  await waitFor('the ended state', () => exitCode(page));
  await closePage(page);
};

// Browser shortcuts: a letter pressed with Ctrl, Alt or AltGr is not a game
// key and its default is left to the browser; a key held before Ctrl was
// pressed stays held; the described keys alone play.
cases.browser_shortcuts = async () => {
  const page = await openPage();
  await chooseFile(page, path.join(webDir, 'orvalis-demo.gba'));
  await waitFor('the first keyboard poll', async () => (await keyinput(page)) === 0x03FF);
  // Whether the page took each key's default, as seen after its own handler.
  await page.evaluate(() => {
    window.keyDefaults = [];
    window.addEventListener('keydown', (e) => window.keyDefaults.push(`${e.key}:${e.defaultPrevented}`));
  });
  const cdp = await page.context().newCDPSession(page);
  // CDP's modifiers: 1 Alt, 2 Ctrl; AltGr is Ctrl+Alt on Windows layouts.
  const send = (type, key, code, modifiers) => cdp.send('Input.dispatchKeyEvent', {
    type, key, code, modifiers, windowsVirtualKeyCode: key.toUpperCase().charCodeAt(0) });
  for (const [what, key, code, modifiers] of [['Ctrl+X', 'x', 'KeyX', 2], ['Ctrl+Z', 'z', 'KeyZ', 2],
                                               ['Alt+S', 's', 'KeyS', 1], ['AltGr+A', 'a', 'KeyA', 3]]) {
    await page.evaluate(() => { window.keyDefaults.length = 0; });
    await send('keyDown', key, code, modifiers);
    await sleep(150);  // several frames
    const got = await keyinput(page);
    await send('keyUp', key, code, modifiers);
    expect(got === 0x03FF, `${what}: KEYINPUT ${got.toString(16)}, expected 3ff`);
    const defaults = await page.evaluate(() => window.keyDefaults);
    expect(defaults.length === 1 && defaults[0].endsWith(':false'), `${what}: the page took the key (${defaults})`);
  }
  // X held, then Ctrl pressed and released: X stays A throughout.
  await page.keyboard.down('x');
  await waitFor('X holding A', async () => (await keyinput(page)) === 0x03FE, 2000);
  await page.keyboard.down('Control');
  await sleep(150);
  expect(await keyinput(page) === 0x03FE, 'pressing Ctrl let go of X');
  await page.keyboard.up('Control');
  await page.keyboard.up('x');
  await waitFor('X released', async () => (await keyinput(page)) === 0x03FF, 2000);
  await page.click('#close');
  await waitFor('the ended state', () => exitCode(page));
  await closePage(page);
};

// A stand-in screen wake lock that records what the page asks of it
// (headless Chromium has no screen to keep awake) in window.wakeLockLog.
// A late one grants the lock only when the test calls window.grantWakeLock().
const standInWakeLock = (context, late = false) => context.addInitScript((grantLate) => {
  window.wakeLockLog = [];
  Object.defineProperty(navigator, 'wakeLock', { value: { request: (type) => {
    window.wakeLockLog.push(`request ${type}`);
    const sentinel = new EventTarget();
    sentinel.release = () => { window.wakeLockLog.push('release'); return Promise.resolve(); };
    if (!grantLate) return Promise.resolve(sentinel);
    return new Promise((grant) => { window.grantWakeLock = () => grant(sentinel); });
  } } });
}, late);

// Fullscreen of the play area where the browser offers it (and no button
// where it does not), and a screen wake lock while the frames run, released
// when the program ends. The wake lock is a stand-in that records what the
// page asks of it: headless Chromium has no screen to keep awake.
cases.fullscreen_and_wake_lock = async () => {
  const page = await openPage(standInWakeLock);
  await chooseFile(page, path.join(webDir, 'orvalis-demo.gba'));
  await waitFor('the first frames', async () => (await page.evaluate(() => orvalisProbes.frames)) > 3);
  await waitFor('a wake lock while the frames run',
                async () => (await page.evaluate(() => window.wakeLockLog.join(','))) === 'request screen');
  await waitFor('a frame of the first text scene', async () => reference.firstScene.has(await canvasDigest(page)),
                15000, 10);
  await page.click('#fullscreen');
  await waitFor('the play area in fullscreen',
                () => page.evaluate(() => document.fullscreenElement && document.fullscreenElement.id === 'play'));
  // The picture grown to the screen (its exact shape: the fullscreen_shape case).
  const filled = await waitFor('the picture grown to the screen', async () => {
    const box = await page.locator('#screen').boundingBox();
    return box.width > 900 && Math.abs(box.width / box.height - 1.5) < 0.01 ? box : null;
  }, 3000);
  console.log(`fullscreen: the picture is ${filled.width} x ${filled.height}`);
  await shot(page, 'fullscreen');
  // With a mouse the picture is alone on the screen; the browser's Esc leaves.
  await page.evaluate(() => document.exitFullscreen());
  await waitFor('fullscreen left', () => page.evaluate(() => document.fullscreenElement === null));
  await page.click('#close');
  await waitFor('the ended state', () => exitCode(page));
  const log = await page.evaluate(() => window.wakeLockLog.join(','));
  expect(log === 'request screen,release', `the wake lock saw ${log}`);
  await closePage(page);

  // Without the Fullscreen API (as on an iPhone) there is no fullscreen button.
  const bare = await openPage(async (context) => context.addInitScript(() => {
    for (const name of ['fullscreenEnabled', 'webkitFullscreenEnabled']) {
      Object.defineProperty(Document.prototype, name, { get: () => false });
    }
  }));
  expect(!(await bare.locator('#fullscreen').isVisible()), 'a fullscreen button where fullscreen cannot work');
  await closePage(bare);
};

// Fullscreen with a mouse: the picture alone on black, at the shape every
// host gives it: the largest whole multiple of 240 x 160, unless that is under
// 85 % of the height a 3:2 fit would have, centred; the picture a headless frame.
const fullscreenShapes = [
  { screen: { width: 1920, height: 1080 }, picture: { x: 240, y: 60, width: 1440, height: 960 } },
  { screen: { width: 1366, height: 768 }, picture: { x: 107, y: 0, width: 1152, height: 768 } },
];
// The frame clock's report (the native orvalis-pacing-report) on the present
// log the page's program wrote when it ended, over its last `last` frames (all with 0).
async function pacingReport(page, last) {
  const file = path.join(work, 'present.log');
  fs.writeFileSync(file, await page.evaluate(() => orvalisProbes.presentLog()));
  const text = execFileSync(path.join(releaseDir, 'orvalis-pacing-report'),
                            [...(last ? ['--last', String(last)] : []), file], { encoding: 'utf8' });
  return { text, ppm: Number(/\(([+-]\d+) ppm/.exec(text)[1]), restarts: Number(/restarts: (\d+)/.exec(text)[1]) };
}

// Plays about `count` frames of the intro, then closes the program.
async function playFrames(page, count) {
  await chooseFile(page, path.join(webDir, 'orvalis-demo.gba'));
  await waitFor(`${count} frames`, async () => (await page.evaluate(() => orvalisProbes.frames)) >= count, 30000, 100);
}

// How far off the handheld's rate a run may be, written once for every harness.
const rateTolerancePpm = JSON.parse(fs.readFileSync(new URL('../harness/rate_tolerance.json', import.meta.url), 'utf8'))
  .rate_tolerance_ppm;

// scripts/measure-pacing sets it: the rate tests then play the whole intro
// and report on all of it.
const measureIntro = Boolean(process.env.ORVALIS_MEASURE_INTRO);

async function closeAndReport(page, what) {
  await page.click('#close');
  await waitFor('the ended state', () => exitCode(page));
  if (measureIntro) console.log(`${what}, the whole run:\n${(await pacingReport(page, 0)).text.trimEnd()}`);
  const report = await pacingReport(page, 300);
  console.log(`${what}:\n${report.text.trimEnd()}`);
  expect(Math.abs(report.ppm) <= rateTolerancePpm, `${what}: the game ran ${report.ppm} ppm off the handheld's rate`);
  return report;
}

// The game keeps the handheld's rate on the browser's own animation frames.
cases.frame_clock = async () => {
  const page = await openPage();
  await playFrames(page, measureIntro ? reference.introLength + 60 : 330);
  await closeAndReport(page, 'the page in Chromium');
  await closePage(page);
};

// The game keeps the handheld's rate whatever the animation frames do: here
// a display of 144 Hz (animation frames on its grid); a page hidden for a
// second makes no frames at all, and the clock starts again on its return.
cases.frame_clock_144hz = async () => {
  const page = await openPage(async (context) => context.addInitScript(() => {
    const refresh = 1000 / 144;
    window.requestAnimationFrame = (callback) => {
      const next = (Math.floor(performance.now() / refresh) + 1) * refresh;
      return setTimeout(() => callback(next), Math.max(0, next - performance.now()));
    };
    let hidden = false;
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
    window.fakeHidden = (value) => {
      hidden = value;
      document.dispatchEvent(new Event('visibilitychange'));
    };
  }));
  await playFrames(page, 60);
  await page.evaluate(() => window.fakeHidden(true));
  await sleep(100);  // a frame under way when the page hid may still finish
  const hiddenAt = await page.evaluate(() => orvalisProbes.frames);
  await sleep(1000);
  const after = await page.evaluate(() => orvalisProbes.frames);
  expect(after === hiddenAt, `the hidden page made ${after - hiddenAt} frames in a second`);
  await page.evaluate(() => window.fakeHidden(false));
  await waitFor('330 frames after the return',
                async () => (await page.evaluate(() => orvalisProbes.frames)) >= after + 330, 30000, 100);
  const report = await closeAndReport(page, 'animation frames at 144 Hz');
  expect(report.restarts >= 1, 'the clock did not start again after the page was hidden');
  await closePage(page);
};

// The same with Chromium's frame rate limit off: animation frames as fast as
// the browser can make them, the game still at the handheld's rate.
cases.frame_clock_unlimited = async () => {
  const unlimited = await chromium.launch({ executablePath: '/usr/bin/chromium', args: [...browserArgs, '--disable-frame-rate-limit'] });
  try {
    const context = await unlimited.newContext({ viewport: { width: 1100, height: 800 } });
    await context.addInitScript(probesScript);
    const page = await context.newPage();
    page.problems = [];
    await page.goto(pageUrl);
    await page.waitForSelector('#chooser[open]', { timeout: 15000 });
    // Count the animation frames meanwhile: far more than the game's.
    await page.evaluate(() => {
      window.animationFrames = 0;
      const count = () => { window.animationFrames += 1; requestAnimationFrame(count); };
      requestAnimationFrame(count);
    });
    await playFrames(page, 360);
    const animation = await page.evaluate(() => window.animationFrames);
    const frames = await page.evaluate(() => orvalisProbes.frames);
    console.log(`unlimited: ${animation} animation frames for ${frames} frames of the game`);
    await closeAndReport(page, 'animation frames unlimited');
  } finally {
    await unlimited.close();
  }
};

// The screen is kept awake while the intro plays and let sleep once it no
// longer does, for the rest of the run: after its end (here skipped: black
// for good), and after a soft reset (a mode this program does not hold: the
// picture stays frozen). A lock the browser grants only after the intro has
// stopped playing is let go as it arrives. A page shown again does not ask
// for it again.
cases.wake_lock_intro = async () => {
  const open = (late) => openPage(async (context) => {
    await standInWakeLock(context, late);
    await context.addInitScript(() => {
      let hidden = false;
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
      window.fakeHidden = (value) => {
        hidden = value;
        document.dispatchEvent(new Event('visibilitychange'));
      };
    });
  });
  const skip = async (page) => {
    await page.keyboard.down('Enter');
    await sleep(120);
    await page.keyboard.up('Enter');
  };
  const softReset = async (page) => {
    for (const key of ['x', 'z', 'Backspace', 'Enter']) await page.keyboard.down(key);
    await sleep(120);
    for (const key of ['x', 'z', 'Backspace', 'Enter']) await page.keyboard.up(key);
  };
  const endings = [
    { ending: 'the intro skipped', end: skip, late: false },
    { ending: 'a soft reset', end: softReset, late: false },
    { ending: 'the intro skipped before the lock was granted', end: skip, late: true },
  ];
  for (const { ending, end, late } of endings) {
    const page = await open(late);
    const lockLog = () => page.evaluate(() => window.wakeLockLog.join(','));
    await chooseFile(page, path.join(webDir, 'orvalis-demo.gba'));
    await waitFor('a frame of the first text scene', async () => reference.firstScene.has(await canvasDigest(page)),
                  15000, 10);
    expect(await lockLog() === 'request screen', `while the intro plays the wake lock saw ${await lockLog()}`);
    await end(page);
    if (late) {
      // The intro no longer plays (the canvas stops changing) before the lock arrives.
      await waitFor(`the picture still after ${ending}`, async () => {
        const before = await canvasDigest(page);
        await sleep(300);
        return before === await canvasDigest(page);
      }, 5000, 20);
      await page.evaluate(() => window.grantWakeLock());
    }
    await waitFor(`the screen let sleep after ${ending}`, async () => (await lockLog()) === 'request screen,release',
                  5000, 20);
    await page.evaluate(() => { window.fakeHidden(true); window.fakeHidden(false); });
    await sleep(500);
    expect(await lockLog() === 'request screen,release', `after ${ending} and the page shown again the wake lock ` +
           `saw ${await lockLog()}`);
    expect(!(await exitCode(page)), `the program ended with ${ending}`);
    await page.click('#close');
    await waitFor('the ended state', () => exitCode(page));
    await closePage(page);
  }
};

cases.fullscreen_shape = async () => {
  for (const { screen, picture } of fullscreenShapes) {
    const context = await newContext({ viewport: screen, screen });
    const page = await context.newPage();
    page.problems = [];
    page.on('pageerror', (error) => page.problems.push(`page error: ${error.message}`));
    await page.goto(pageUrl);
    await page.waitForSelector('#chooser[open]', { timeout: 15000 });
    await chooseFile(page, path.join(webDir, 'orvalis-demo.gba'));
    await waitFor('a frame of the first text scene', async () => reference.firstScene.has(await canvasDigest(page)),
                  15000, 10);
    await page.click('#fullscreen');
    const where = `${screen.width} x ${screen.height}`;
    const box = await waitFor(`the picture at its fullscreen shape on ${where}`, async () => {
      const b = await page.locator('#screen').boundingBox();
      const got = b && [b.x, b.y, b.width, b.height].map(Math.round);
      return got && got.join() === [picture.x, picture.y, picture.width, picture.height].join() ? b : null;
    }, 3000);
    // Nothing but the picture shows: black all around it, no title bar.
    const around = await page.evaluate(() => {
      const play = document.fullscreenElement;
      const bar = document.querySelector('.title-bar').getBoundingClientRect();
      return { background: getComputedStyle(play).backgroundColor, bar: bar.height };
    });
    expect(around.background === 'rgb(0, 0, 0)' && around.bar === 0,
           `fullscreen on ${where}: background ${around.background}, title bar ${around.bar} px high`);
    // Where the shape is a whole multiple, every game pixel is an even square block on screen.
    const scale = picture.width / 240;
    if (Number.isInteger(scale)) {
      const cdp = await context.newCDPSession(page);
      const uneven = await waitFor(`${scale} x ${scale} blocks on screen`, async () => {
        const { data } = await cdp.send('Page.captureScreenshot', { format: 'png' });
        const count = await page.evaluate(async ({ png, area, size }) => {
          // (A blob of the bytes, not a data: fetch, which the page's policy refuses.)
          const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
          const image = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
          const canvas = new OffscreenCanvas(image.width, image.height);
          const g = canvas.getContext('2d');
          g.drawImage(image, 0, 0);
          const px = g.getImageData(area.x, area.y, area.width, area.height).data;
          let lit = 0;
          let bad = 0;
          for (let y = 0; y < area.height; ++y) {
            for (let x = 0; x < area.width; ++x) {
              const i = (y * area.width + x) * 4;
              const j = ((y - y % size) * area.width + (x - x % size)) * 4;
              if (px[i] || px[i + 1] || px[i + 2]) lit += 1;
              if (px[i] !== px[j] || px[i + 1] !== px[j + 1] || px[i + 2] !== px[j + 2]) bad += 1;
            }
          }
          return lit ? bad : -1;  // -1: a black picture proves nothing
        }, { png: data, area: picture, size: scale });
        return count === 0 ? 'even' : null;
      }, 5000, 50);
      expect(uneven === 'even', `uneven blocks on ${where}`);
    }
    console.log(`fullscreen on ${where}: the picture ${box.width} x ${box.height} at ${box.x}, ${box.y}`);
    await shot(page, `fullscreen-${screen.width}x${screen.height}`);
    expect(page.problems.length === 0, page.problems.join('; '));
    await context.close();
  }
};

// ---- offline and installable: a copy of the page on a server of the test's own,
// which the test stops (the worker's own fetches would pass an offline switch).
// folders: copies of the page at these paths of the one origin; headers: the server's extra ones.
async function startCopy({ folders = [''], headers = {}, routes = {} } = {}) {
  const root = fs.mkdtempSync(path.join(work, 'page-'));
  for (const folder of folders) {
    fs.mkdirSync(path.join(root, folder), { recursive: true });
    for (const f of fs.readdirSync(webDir)) {
      if (!fs.statSync(path.join(webDir, f)).isFile()) continue;
      fs.copyFileSync(path.join(webDir, f), path.join(root, folder, f));
      // Dated as files on a web server are, not this very second: Chromium here revalidated
      // responses whose Last-Modified was that new, whatever their max-age.
      const anHourAgo = new Date(Date.now() - 3600 * 1000);
      fs.utimesSync(path.join(root, folder, f), anHourAgo, anHourAgo);
    }
  }
  const copyServer = serve(root, headers, routes);
  const sockets = new Set();
  copyServer.on('connection', (socket) => { sockets.add(socket); socket.on('close', () => sockets.delete(socket)); });
  await new Promise((resolve) => copyServer.listen(0, '127.0.0.1', resolve));
  const stop = () => new Promise((resolve) => { for (const s of sockets) s.destroy(); copyServer.close(resolve); });
  const at = (folder) => `http://127.0.0.1:${copyServer.address().port}/${folder ? `${folder}/` : ''}orvalis.html`;
  return { root, url: at(folders[0]), at, stop };
}

const cacheNames = (page) => page.evaluate(() => caches.keys());
const workerReady = (page) => page.evaluate(async () => {
  await navigator.serviceWorker.ready;
  return Boolean(navigator.serviceWorker.controller) || new Promise((resolve) => {
    navigator.serviceWorker.addEventListener('controllerchange', () => resolve(true), { once: true });
  });
});

cases.offline = async () => {
  const copy = await startCopy();
  const context = await newContext({ viewport: { width: 1100, height: 800 } });
  const page = await context.newPage();
  await page.goto(copy.url);
  await page.waitForSelector('#chooser[open]', { timeout: 15000 });
  expect(await workerReady(page), 'the service worker does not control the page');
  const first = await cacheNames(page);
  expect(first.length === 1 && first[0].startsWith('orvalis-pc-'), `caches after the first visit: ${first}`);
  await copy.stop();
  const reloadAt = Date.now();
  await page.reload();
  await page.waitForSelector('#chooser[open]', { timeout: 15000 });
  console.log(`offline: reload to the chooser open in ${Date.now() - reloadAt} ms`);
  await chooseFile(page, path.join(webDir, 'orvalis-demo.gba'));
  await waitFor('a frame of the first text scene offline', async () => reference.firstScene.has(await canvasDigest(page)),
                15000, 10);
  await shot(page, 'offline');
  await context.close();
};

// Behind a host that redirects orvalis.html to orvalis (pretty URLs): the
// page opens, and after that one visit it opens offline under either
// address and plays.
cases.offline_redirected = async () => {
  const copy = await startCopy({ routes: { redirects: { '/orvalis.html': '/orvalis' },
                                           aliases: { '/orvalis': 'orvalis.html' } } });
  const base = copy.url.replace(/orvalis\.html$/, '');
  const context = await newContext({ viewport: { width: 1100, height: 800 } });
  const page = await context.newPage();
  await page.goto(copy.url);
  await page.waitForSelector('#chooser[open]', { timeout: 15000 });
  expect(page.url() === `${base}orvalis`, `the host did not redirect: ${page.url()}`);
  expect(await workerReady(page), 'the service worker does not control the page');
  await copy.stop();
  for (const address of [`${base}orvalis.html`, `${base}orvalis`]) {
    await page.goto(address);
    await page.waitForSelector('#chooser[open]', { timeout: 15000 });
  }
  await chooseFile(page, path.join(webDir, 'orvalis-demo.gba'));
  await waitFor('a frame of the first text scene offline', async () => reference.firstScene.has(await canvasDigest(page)),
                15000, 10);
  await context.close();
};

// A rebuilt page (a file changed, its worker written again) replaces the old
// cache with the new files' contents, even from a server that lets the
// browser keep files for an hour; another copy of the page on the same
// origin keeps its own cache.
cases.offline_update = async () => {
  const copy = await startCopy({ folders: ['one', 'other'], headers: { 'Cache-Control': 'max-age=3600' } });
  const context = await newContext({ viewport: { width: 1100, height: 800 } });
  const other = await context.newPage();
  await other.goto(copy.at('other'));
  await other.waitForSelector('#chooser[open]', { timeout: 15000 });
  await workerReady(other);
  const [otherCache] = await cacheNames(other);
  await other.close();
  const page = await context.newPage();
  await page.goto(copy.at('one'));
  await page.waitForSelector('#chooser[open]', { timeout: 15000 });
  await workerReady(page);
  const before = (await cacheNames(page)).filter((n) => n !== otherCache);
  expect(before.length === 1, `caches after visiting both copies: ${await cacheNames(page)}`);
  const folder = path.join(copy.root, 'one');
  const marker = `\n// rebuilt ${Date.now()}\n`;
  fs.appendFileSync(path.join(folder, 'orvalis-page.js'), marker);
  const files = [...fs.readFileSync(path.join(folder, 'orvalis-sw.js'), 'utf8')
    .match(/const files = \[(.*)\];/)[1].matchAll(/'([^']+)'/g)].map(([, f]) => f);
  execFileSync('cmake', [`-DWEB_DIR=${folder}`, `-DTEMPLATE=${new URL('../../host/web/orvalis-sw.js.in', import.meta.url).pathname}`,
    '-DVERSION=test', `-DFILES=${files.join(',')}`, '-P', new URL('../../cmake/web_service_worker.cmake', import.meta.url).pathname]);
  await page.reload();
  const fresh = await waitFor('the new cache in place of the old', async () => {
    const names = await cacheNames(page);
    const ours = names.filter((n) => n !== otherCache);
    return ours.length === 1 && ours[0] !== before[0] && ours[0].startsWith('orvalis-pc-test-') ? ours[0] : null;
  }, 15000, 100);
  // Its contents are the rebuilt files, not what the browser's HTTP cache kept.
  const kept = await page.evaluate(async (name) => {
    const cache = await caches.open(name);
    const response = await cache.match(new URL('orvalis-page.js', location.href).href);
    return response ? response.text() : null;
  }, fresh);
  expect(kept !== null && kept.endsWith(marker), 'the new cache holds the previous orvalis-page.js');
  const names = await cacheNames(page);
  expect(names.includes(otherCache), `the other copy's cache is gone: ${names}`);
  await context.close();
  await copy.stop();
};

// Chromium judges installability only outside incognito: a profile of the test's own.
cases.installable = async () => {
  const profile = fs.mkdtempSync(path.join(work, 'profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium', viewport: { width: 1100, height: 800 },
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'] });
  await context.addInitScript(probesScript);
  const page = context.pages()[0] || await context.newPage();
  await page.goto(pageUrl);
  await page.waitForSelector('#chooser[open]', { timeout: 15000 });
  await workerReady(page);
  const cdp = await context.newCDPSession(page);
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  expect(installabilityErrors.length === 0, `installability errors: ${JSON.stringify(installabilityErrors)}`);
  const manifest = await (await fetch(new URL('orvalis.webmanifest', pageUrl))).json();
  expect(manifest.name === words.product_window_title, `the manifest's name is ${manifest.name}`);
  await context.close();
};

// The page that players get (the web preset, as the zip carries it) has none
// of the tests' probes: no key-register or heap export, no measurements.
cases.shipped_page = async () => {
  expect(args['shipped-dir'], 'no --shipped-dir given');
  const shipped = path.resolve(args['shipped-dir']);
  const program = fs.readFileSync(path.join(shipped, 'orvalis.js'), 'utf8');
  for (const probe of ['web_keyinput', 'web_heap_in_use']) {
    expect(!program.includes(probe), `the shipped orvalis.js exports ${probe}`);
    expect(fs.readFileSync(path.join(webDir, 'orvalis.js'), 'utf8').includes(probe), `the tests' build lacks ${probe}`);
  }
  for (const script of ['orvalis-page.js', 'orvalis-buttons.js']) {
    const text = fs.readFileSync(path.join(shipped, script), 'utf8');
    for (const word of ['frameStarts', 'workTimes', 'stats', 'Probes']) {
      expect(!text.includes(word), `the shipped ${script} carries ${word}`);
    }
  }
};

cases.cancel = async () => {
  const page = await openPage();
  await page.click('#chooser-cancel');
  await expectMessage(page, noticeCaption, noticeText, 'information');
  await shot(page, 'message-box');
  await dismiss(page, 'Escape');
  const code = await waitFor('the ended state', () => exitCode(page));
  expect(code === '0', `exit code ${code}, expected 0`);
  await closePage(page);
};

function makeFile(name, write) {
  const file = path.join(work, name);
  write(file);
  return file;
}

cases.refused = async () => {
  const demo = fs.readFileSync(path.join(webDir, 'orvalis-demo.gba'));
  const wrongSize = (actual) => [
    words.product_wrong_size_text.replace('%lld', String(actual)).replace('%u', String(imageSize)),
    words.product_wrong_size_caption];
  const files = [
    [makeFile('one-byte.gba', (f) => fs.writeFileSync(f, Buffer.from([1]))), ...wrongSize(1)],
    [makeFile('empty.gba', (f) => fs.writeFileSync(f, Buffer.alloc(0))), ...wrongSize(0)],
    [makeFile('huge.gba', (f) => execFileSync('truncate', ['-s', String(2 ** 32 + imageSize), f])),
     ...wrongSize(2 ** 32 + imageSize)],
    [makeFile('header.gba', (f) => { const b = Buffer.from(demo); b[0xAC] ^= 1; fs.writeFileSync(f, b); }),
     words.product_header_failed_text, words.product_header_failed_caption],
    [makeFile('digest.gba', (f) => { const b = Buffer.from(demo); b[0x123456] ^= 0x80; fs.writeFileSync(f, b); }),
     words.product_sha1_failed_text, words.product_sha1_failed_caption],
  ];
  for (const [file, text, caption] of files) {
    const page = await openPage();
    try {
      await chooseFile(page, file);
      await expectMessage(page, caption, text, 'error');
      if (file.endsWith('huge.gba')) await shot(page, 'wrong-size');
      await dismiss(page, ['Enter', 'Space', 'Escape'][files.findIndex(([f]) => f === file) % 3]);
      await expectNoticeAndEnd(page);
      await closePage(page);
    } catch (error) {
      throw new Failure(`${path.basename(file)}: ${error.message}`);
    }
  }
};

// Without Web Crypto (as on a plain-http page of another host) the digest
// fails, and the loader says so about the demo cartridge it would accept.
cases.no_web_crypto = async () => {
  const page = await openPage();
  await page.evaluate(() => Object.defineProperty(window.crypto, 'subtle', { value: undefined }));
  await chooseFile(page, path.join(webDir, 'orvalis-demo.gba'));
  await expectMessage(page, words.product_sha1_failed_caption, words.product_sha1_failed_text, 'error');
  await dismiss(page);
  await expectNoticeAndEnd(page);
  await closePage(page);
};

// A cartridge image that the browser cannot read once chosen (removed, a
// medium pulled out, a cloud placeholder): its read fails with the
// browser's NotReadableError (the page's code untouched: the browser's read
// calls fail for that one file name). The loader says it cannot open it,
// then the missing-image notice, and the program ends.
cases.unreadable_file = async () => {
  const page = await openPage(async (context) => context.addInitScript(() => {
    for (const method of ['arrayBuffer', 'text', 'stream', 'slice']) {
      const original = Blob.prototype[method];
      Blob.prototype[method] = function (...args) {
        if (this.name !== 'unreadable.gba') return original.apply(this, args);
        const failure = new DOMException('The file could not be read.', 'NotReadableError');
        if (method === 'arrayBuffer' || method === 'text') return Promise.reject(failure);
        throw failure;
      };
    }
  }));
  const file = path.join(work, 'unreadable.gba');
  fs.copyFileSync(path.join(webDir, 'orvalis-demo.gba'), file);
  await chooseFile(page, file);
  const [before] = words.product_open_failed_text.split('%s');
  await page.waitForSelector('#message[open]', { timeout: 10000 });
  const shown = await page.evaluate(() => [document.getElementById('message-title').textContent,
                                           document.getElementById('message-text').textContent]);
  expect(shown[0] === words.product_open_failed_caption && shown[1].startsWith(before) &&
         shown[1].endsWith('unreadable.gba'), `the box said ${JSON.stringify(shown)}`);
  await dismiss(page);
  await expectNoticeAndEnd(page);
  await closePage(page);
};

// Plain http from another computer (a name that is not this one's): the page
// says, before any chooser, that it needs https or this computer's address,
// in its own words and with no claim about a file; then the missing-image
// notice, and the program ends. Nothing throws on such a page (no worker, no
// wake lock, no Web Crypto there).
cases.insecure_context = async () => {
  const lanBrowser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--host-resolver-rules=MAP lan.test 127.0.0.1'],
  });
  try {
    const context = await lanBrowser.newContext({ viewport: { width: 1100, height: 800 } });
    await context.addInitScript(probesScript);
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    await page.goto(pageUrl.replace('127.0.0.1', 'lan.test'));
    expect(await page.evaluate(() => window.isSecureContext) === false, 'lan.test counts as a secure context');
    await page.waitForSelector('#message[open]', { timeout: 15000 });
    const shown = await page.evaluate(() => ({ chooser: Boolean(document.querySelector('#chooser[open]')),
                                               caption: document.getElementById('message-title').textContent,
                                               text: document.getElementById('message-text').textContent }));
    expect(!shown.chooser, 'the chooser opened');
    expect(/https/.test(shown.text) && /127\.0\.0\.1|localhost/.test(shown.text),
           `the box does not say what the page needs: ${JSON.stringify(shown)}`);
    expect(shown.caption === words.product_web_insecure_caption && shown.text === words.product_web_insecure_text,
           `the box is not the page's own notice: ${JSON.stringify(shown)}`);
    expect(!/SHA-1|header|ROM was/.test(shown.text), `the box makes a claim about a file: ${JSON.stringify(shown)}`);
    await shot(page, 'insecure-context');
    await page.keyboard.press('Enter');
    await expectMessage(page, noticeCaption, noticeText, 'information');
    await page.keyboard.press('Enter');
    const code = await waitFor('the ended state', () => exitCode(page));
    expect(code === '0', `exit code ${code}, expected 0`);
    expect(problems.length === 0, problems.join('; '));
  } finally {
    await lanBrowser.close();
  }
};

// Accessibility: axe-core's audit (WCAG rules and best practices) of the
// chooser, the window playing with its title-bar controls, a message box, and
// the touch layout on a phone, in Chromium: no violation in any of them.
const axeSource = fs.readFileSync(new URL('./node_modules/axe-core/axe.min.js', import.meta.url), 'utf8');
async function audit(page, what) {
  await page.evaluate(axeSource);
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations.map((v) => `${v.id} (${v.nodes.length}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
  });
  expect(violations.length === 0, `${what}: ${violations.join('; ')}`);
}

cases.accessibility = async () => {
  const page = await openPage();
  await audit(page, 'the chooser');
  await chooseFile(page, path.join(webDir, 'orvalis-demo.gba'));
  await waitFor('a frame of the first text scene', async () => reference.firstScene.has(await canvasDigest(page)),
                15000, 10);
  await audit(page, 'the window playing');
  await page.click('#close');
  await waitFor('the ended state', () => exitCode(page));
  await audit(page, 'the ended page');
  await closePage(page);

  const cancelled = await openPage();
  await cancelled.click('#chooser-cancel');
  await cancelled.waitForSelector('#message[open]', { timeout: 10000 });
  await audit(cancelled, 'a message box');
  await closePage(cancelled);

  const phone = await openTouchPage(touchScreens.phone_portrait);
  await audit(phone, 'the chooser on a phone');
  await chooseFile(phone, path.join(webDir, 'orvalis-demo.gba'));
  await waitFor('a frame of the first text scene', async () => reference.firstScene.has(await canvasDigest(phone)),
                15000, 10);
  await audit(phone, 'the intro on a phone with its touch controls');
  expect(phone.problems.length === 0, phone.problems.join('; '));
  await phone.context().close();
};

// The keyboard alone: Tab reaches each control of the chooser and of the
// title bar, each shows that it has the focus (its pixels change), Space works
// a focused button (Enter stays the handheld's Start), Esc cancels the
// chooser, and Enter dismisses a message box.
cases.keyboard_only = async () => {
  const page = await openPage();
  const focused = () => page.evaluate(() => document.activeElement && (document.activeElement.id ||
                                                                        document.activeElement.getAttribute('href')));
  // A control's look with the keyboard's focus differs from its look without.
  const showsFocus = async (selector) => {
    const element = page.locator(selector);
    const withFocus = await element.screenshot();
    await page.evaluate((s) => document.querySelector(s).blur(), selector);
    const without = await element.screenshot();
    await element.focus();
    return !withFocus.equals(without);
  };
  const tabTo = async (selector, most = 8) => {
    for (let i = 0; i < most; ++i) {
      if (await page.evaluate((s) => document.activeElement === document.querySelector(s), selector)) return;
      await page.keyboard.press('Tab');
    }
    throw new Failure(`Tab never reached ${selector} (the focus is on ${await focused()})`);
  };
  for (const selector of ['#rom-input', 'a[href="orvalis-demo.gba"]', '#chooser-cancel']) {
    await tabTo(selector);
    expect(await showsFocus(selector), `${selector} does not show the focus`);
  }
  await chooseFile(page, path.join(webDir, 'orvalis-demo.gba'));
  await waitFor('a frame of the first text scene', async () => reference.firstScene.has(await canvasDigest(page)),
                15000, 10);
  await page.evaluate(() => document.body.focus());
  const titleBar = (await page.locator('#fullscreen').isVisible()) ? ['#picture', '#fullscreen', '#close']
                                                                     : ['#picture', '#close'];
  for (const selector of titleBar) {
    await tabTo(selector);
    expect(await showsFocus(selector), `${selector} does not show the focus`);
  }
  await tabTo('#picture');
  await page.keyboard.press('Space');
  await waitFor('the whole display switched on by Space',
                async () => (await page.locator('#picture').getAttribute('aria-pressed')) === 'true', 3000);
  expect(await keyinput(page) === 0x03FF, 'Space reached the game');
  await tabTo('#close');
  await page.keyboard.press('Space');
  await waitFor('the ended state', () => exitCode(page));
  await closePage(page);

  // A chooser cancelled with Esc, the notice dismissed with Enter.
  const other = await openPage();
  await other.keyboard.press('Escape');
  await expectMessage(other, noticeCaption, noticeText, 'information');
  await other.keyboard.press('Enter');
  const code = await waitFor('the ended state', () => exitCode(other));
  expect(code === '0', `exit code ${code}, expected 0`);
  await closePage(other);
};

// ---- run
if (listing) {
  console.log(Object.keys(cases).join('\n'));
  process.exit(0);
}
expect(!args.only || cases[args.only], `no case named ${args.only}`);
work = fs.mkdtempSync(path.join(os.tmpdir(), 'orvalis-web-'));
server = serve();
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
pageUrl = `http://127.0.0.1:${server.address().port}/orvalis.html`;
reference = loadReference();
const browserArgs = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                     '--disable-background-networking', '--disable-component-update', '--disable-sync'];
browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: browserArgs });

const sizes = ['orvalis.html', 'orvalis.css', 'orvalis-buttons.js', 'orvalis-page.js', 'orvalis.js', 'orvalis.wasm', 'orvalis.webmanifest',
               'orvalis-sw.js'].map((f) => [f, fs.statSync(path.join(args['shipped-dir'] ? path.resolve(args['shipped-dir']) : webDir, f)).size]);
console.log(`page weight: ${sizes.map(([f, s]) => `${f} ${s} B`).join(', ')}; total ${sizes.reduce((a, [, s]) => a + s, 0)} B`);
if (shots) fs.mkdirSync(shots, { recursive: true });
let passed = 0;
let failed = 0;
for (const [name, run] of Object.entries(cases)) {
  if (args.only && args.only !== name) continue;
  try {
    await run();
    console.log(`${name}: passed`);
    passed += 1;
  } catch (error) {
    console.log(`${name}: FAILED: ${error.message}`);
    failed += 1;
  }
}
await browser.close();
server.close();
fs.rmSync(work, { recursive: true, force: true });
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
