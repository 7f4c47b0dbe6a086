// What the browser tests share, whichever engine they drive: waiting, the
// product's words, serving the page, the capture's frame digest and state
// log, and the headless capture's frames of the first text scene.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

export class Failure extends Error {}
export const expect = (condition, message) => { if (!condition) throw new Failure(message); };
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
export async function waitFor(what, probe, timeout = 10000, interval = 20) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Failure(`timed out after ${timeout} ms waiting for ${what}`);
    await sleep(interval);
  }
}

// "--name value" pairs, and the flags given alone.
export function parseArgs(argv, flags = []) {
  const given = new Set(argv.filter((a) => flags.includes(a)));
  const rest = argv.filter((a) => !flags.includes(a));
  const pairs = Object.fromEntries(rest.reduce((all, value, i, list) =>
    (i % 2 ? all : [...all, [value.slice(2), list[i + 1]]]), []));
  return { ...pairs, flags: given };
}

// ---- the product's words (titles, message texts), from the file the program's come from
export const productWords = () =>
  JSON.parse(fs.readFileSync(new URL('../../platform/product_words.json', import.meta.url), 'utf8'));
export const words = productWords();

// ---- the page, served from a build folder
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.gba': 'application/octet-stream', '.webmanifest': 'application/manifest+json', '.png': 'image/png',
                '.css': 'text/css' };
// headers: more response headers (a Cache-Control that lets the browser keep files, say);
// redirects: { '/from': '/to' } answered with 301, as hosts with pretty URLs do, and
// aliases: { '/to': 'file' } served from another file.
export const serve = (root, headers = {}, { redirects = {}, aliases = {} } = {}) => http.createServer((request, response) => {
  const pathname = new URL(request.url, 'http://x').pathname;
  if (redirects[pathname]) {
    response.writeHead(301, { Location: redirects[pathname] }).end();
    return;
  }
  const name = aliases[pathname] ||
               path.normalize(decodeURIComponent(pathname)).replace(/^\/+/, '');
  const file = path.join(root, name);
  if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', ...headers,
                            'Last-Modified': fs.statSync(file).mtime.toUTCString() });
  fs.createReadStream(file).pipe(response);
});

// ---- what the headless program shows
// The capture's frame digest of RGBA pixels (a canvas's): FNV-1a 64 of the
// frame buffer's 0x00RRGGBB words, little-endian, as hex. The page runs this
// same function on its canvas (its source is handed to the page).
export function frameDigest(rgba) {
  let value = 0xcbf29ce484222325n;
  const step = (byte) => { value = BigInt.asUintN(64, (value ^ BigInt(byte)) * 0x100000001b3n); };
  for (let i = 0; i < rgba.length; i += 4) { step(rgba[i + 2]); step(rgba[i + 1]); step(rgba[i]); step(0); }
  return value.toString(16);
}

// The page's own facts, from the file the build writes beside it
// (orvalis-buttons.js, from the program's headers): the picture's size and
// the cartridge image's, the digest of a black picture, and the page script
// that digests the canvas, for any driver's "execute script".
export function pageFacts(webDir) {
  const text = fs.readFileSync(path.join(webDir, 'orvalis-buttons.js'), 'utf8');
  const { orvalisSizes } = new Function(`${text}\nreturn { orvalisSizes };`)();
  const { screenWidth: width, screenHeight: height, image: imageSize } = orvalisSizes;
  return {
    width, height, imageSize,
    black: BigInt('0x' + frameDigest(new Uint8Array(width * height * 4))),
    canvasDigestScript: `return (${frameDigest.toString()})(
  document.getElementById('screen').getContext('2d').getImageData(0, 0, ${width}, ${height}).data);`,
  };
}

// The capture's state log, a row per frame by column name; `write`, when
// given, writes it first.
export function readStateLog(log, write) {
  if (write) write();
  const [header, ...lines] = fs.readFileSync(log, 'utf8').trim().split('\n').map((line) => line.split(','));
  return lines.map((fields) => Object.fromEntries(header.map((name, i) => [name, fields[i]])));
}

// The digests of each intro scene's frames in both pictures, from the capture
// tool of the native build, run over the whole intro (introLength frames): firstScene (the first
// text scene's frames that show something, in the sprite layer), and by scene
// index `sprites` (the sprite layer's pictures found in no frame of the whole
// display) and `whole` (the whole display's pictures of frames that show a
// background, not the backdrop alone).
export function loadReference(releaseDir, rom, work, black) {
  const capture = (...more) => execFileSync(path.join(releaseDir, 'orvalis-capture'),
    ['--rom', rom, '--trust-image', ...more], { encoding: 'utf8' });
  const introLength = Number(capture('--intro-length').trim());
  const logs = {};
  for (const picture of ['sprites', 'whole']) {
    logs[picture] = readStateLog(path.join(work, `state-${picture}.csv`), () =>
      capture('--frames', String(introLength), '--picture', picture, '--state-log',
              path.join(work, `state-${picture}.csv`)));
  }
  const byScene = (rows, keep) => {
    const scenes = new Map();
    for (const row of rows) {
      if (row.game_mode !== '1' || row.mode_stage !== '2') continue;
      const scene = Number(row.scene_index);
      if (!scenes.has(scene)) scenes.set(scene, new Set());
      const digest = BigInt('0x' + row.digest);
      if (keep(digest, row)) scenes.get(scene).add(digest);
    }
    return scenes;
  };
  const backgroundShown = (row) => (parseInt(row.dispcnt, 16) & 0x0F00) !== 0;
  const wholePictures = new Set(logs.whole.map((row) => BigInt('0x' + row.digest)));
  const firstScene = byScene(logs.sprites, (digest) => digest !== black).get(0);
  expect(firstScene?.size, 'the capture shows no first text scene');
  return { introLength, firstScene, sprites: byScene(logs.sprites, (digest) => !wholePictures.has(digest)),
           whole: byScene(logs.whole, (digest, row) => backgroundShown(row)) };
}
