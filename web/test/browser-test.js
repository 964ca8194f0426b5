// The browser game in Debian's headless chromium, served by flapstrike-server: the title, the consent
// and the tutorial tapped through, a round played by touch, the save kept over a reload, and a console
// without errors. scripts/test-web starts the server and passes:
//   FLAPSTRIKE_URL    the page (http://127.0.0.1:PORT/play/)
//   FLAPSTRIKE_OUT    a folder for screenshots and the save taken out of the browser
//   FLAPSTRIKE_SAVE_TOOL  the desktop build's flapstrike-save, which reads that save
//   FLAPSTRIKE_NATIVE, FLAPSTRIKE_ASSETS  the desktop program and its content, which replay a round
//                                         recorded in the browser
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const zlib = require("node:zlib");
const { chromium } = require("playwright-core");

const url = process.env.FLAPSTRIKE_URL;
const out = process.env.FLAPSTRIKE_OUT;
const saveTool = process.env.FLAPSTRIKE_SAVE_TOOL;
const native = process.env.FLAPSTRIKE_NATIVE;
const assets = process.env.FLAPSTRIKE_ASSETS;
// Small enough for a software-rendered browser on two cores to keep up.
const width = 640, height = 360;

// Where the buttons are, as fractions of the screen from its top-left corner.
const spots = { agree: [0.369, 0.75], closeTutorial: [0.807, 0.146], collect: [0.781, 0.843], play: [0.5, 0.553] };

async function launch() {
  return chromium.launch({
    executablePath: process.env.FLAPSTRIKE_CHROMIUM || "/usr/bin/chromium",
    // As root the browser's own sandbox cannot start; the page is our own.
    args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--autoplay-policy=no-user-gesture-required"],
  });
}

// Console lines the page wrote, and whether any was an error.
function watch(page, log) {
  page.on("console", (m) => log.push({ type: m.type(), text: m.text() }));
  page.on("pageerror", (e) => log.push({ type: "error", text: "page error: " + e.message }));
}

async function untilFrame(page, n, seconds = 120) {
  await page.waitForFunction((f) => window.Module && window.Module.frames >= f, n, { timeout: seconds * 1000, polling: 50 });
}

async function frameNow(page) {
  return page.evaluate(() => window.Module.frames);
}

async function tap(page, [x, y]) {
  await page.touchscreen.tap(x * width, y * height);
}

async function exists(page, file) {
  return page.evaluate((f) => {
    try {
      FS.stat(f);
      return true;
    } catch (e) {
      return false;
    }
  }, file);
}

async function readSave(page) {
  return page.evaluate(() => {
    try {
      return Array.from(FS.readFile("/data/playerInfo.dat"));
    } catch (e) {
      return null;
    }
  });
}

// The save's fields as the desktop's save tool prints them.
function saveFields(bytes, name) {
  const file = path.join(out, name);
  fs.writeFileSync(file, Buffer.from(bytes));
  const text = execFileSync(saveTool, ["show", file], { encoding: "utf8" });
  return text;
}

// The pixels of an 8-bit RGB or RGBA PNG without interlacing (what both builds and the browser
// write), as RGB.
function readPng(file) {
  const b = fs.readFileSync(file);
  assert.ok(b.subarray(1, 4).toString() === "PNG", file + " is not a PNG");
  let at = 8, width = 0, height = 0, type = 0;
  const idat = [];
  while (at < b.length) {
    const len = b.readUInt32BE(at), kind = b.subarray(at + 4, at + 8).toString();
    const body = b.subarray(at + 8, at + 8 + len);
    if (kind === "IHDR") {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4); type = body[9];
      assert.ok(body[8] === 8 && (type === 2 || type === 6) && body[12] === 0, file + ": not 8-bit RGB(A) without interlacing");
    } else if (kind === "IDAT") idat.push(body);
    at += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const bpp = type === 6 ? 4 : 3, stride = width * bpp;
  const px = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= bpp ? px[y * stride + x - bpp] : 0, up = y > 0 ? px[(y - 1) * stride + x] : 0;
      const c = x >= bpp && y > 0 ? px[(y - 1) * stride + x - bpp] : 0;
      let v = line[x];
      if (f === 1) v += a;
      else if (f === 2) v += up;
      else if (f === 3) v += (a + up) >> 1;
      else if (f === 4) {
        const p = a + up - c, pa = Math.abs(p - a), pb = Math.abs(p - up), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? up : c;
      }
      px[y * stride + x] = v & 255;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) for (let k = 0; k < 3; ++k) rgb[i * 3 + k] = px[i * bpp + k];
  return { width, height, rgb };
}

// How far two pictures of one frame are apart: the mean difference of a channel (0..255), and the
// share of pixels where some channel is off by more than a quarter of its range.
function pictureDifference(a, b) {
  assert.deepStrictEqual([a.width, a.height], [b.width, b.height], "the pictures differ in size");
  let sum = 0, far = 0;
  for (let i = 0; i < a.width * a.height; ++i) {
    let most = 0;
    for (let k = 0; k < 3; ++k) {
      const d = Math.abs(a.rgb[i * 3 + k] - b.rgb[i * 3 + k]);
      sum += d;
      most = Math.max(most, d);
    }
    if (most > 64) ++far;
  }
  return { mean: sum / (a.width * a.height * 3), far: far / (a.width * a.height) };
}

function coinsOf(shown) {
  const m = /"name": "_playerCoins_",\s*"type": "Int32",\s*"value": (-?\d+)/.exec(shown);
  return m ? Number(m[1]) : NaN;
}

// The consent, the tutorial and the first day's reward, each tapped away once it is up, then Play.
async function throughTheMenus(page, pictures) {
  await untilFrame(page, 300);
  if (pictures) await page.screenshot({ path: path.join(out, "consent.png") });
  await tap(page, spots.agree);
  await untilFrame(page, (await frameNow(page)) + 120);
  await tap(page, spots.closeTutorial);
  await untilFrame(page, (await frameNow(page)) + 120);
  if (pictures) await page.screenshot({ path: path.join(out, "daily-reward.png") });
  await tap(page, spots.collect);
  await untilFrame(page, (await frameNow(page)) + 240);
  if (pictures) await page.screenshot({ path: path.join(out, "title.png") });
  await tap(page, spots.play);
}

test("a round by touch in the browser, kept over a reload", { timeout: 600000 }, async () => {
  const browser = await launch();
  try {
    const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: 1, hasTouch: true });
    const page = await context.newPage();
    const log = [];
    watch(page, log);
    const started = Date.now();
    await page.goto(url + "?fullscreen=0&seed=7");
    await untilFrame(page, 1);
    const firstFrame = (Date.now() - started) / 1000;

    // The canvas fills the window at the device's pixel ratio.
    const size = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    assert.deepStrictEqual(size, [width, height]);

    await throughTheMenus(page, true);

    // The round: a dozen flaps by touch, right and left, then the fall to the ground ends it, which
    // puts its score on the local leaderboard.
    const playing = await frameNow(page);
    let taps = 0;
    for (; taps < 12; ++taps) {
      await tap(page, taps % 3 === 2 ? [0.25, 0.5] : [0.75, 0.5]);
      await untilFrame(page, (await frameNow(page)) + 20);
    }
    await page.screenshot({ path: path.join(out, "round.png") });
    while (!(await exists(page, "/data/leaderboards.json"))) {
      if ((await frameNow(page)) > playing + 60 * 60) {
        await page.screenshot({ path: path.join(out, "round-end.png") });
        assert.fail("the round did not end within a minute of play");
      }
      await untilFrame(page, (await frameNow(page)) + 30);
    }
    // Once the round's tally is paid and stored (the page copies it to the browser's storage).
    await untilFrame(page, (await frameNow(page)) + 600);
    // What the page cost to fetch, compressed as served, and the heap the round grew it to (a
    // WebAssembly memory never shrinks: its size is the high-water mark).
    const cost = await page.evaluate(() => ({
      bytes: performance.getEntriesByType("navigation").concat(performance.getEntriesByType("resource"))
        .reduce((sum, e) => sum + (e.encodedBodySize || 0), 0),
      heap: Module.HEAP8.length,
    }));
    const saved = await readSave(page);
    assert.ok(saved, "the round left no save in the browser");
    const shown = saveFields(saved, "before-reload.dat");

    await page.reload();
    await untilFrame(page, 30);
    const reloaded = await readSave(page);
    assert.ok(reloaded, "the save did not survive the reload");
    assert.strictEqual(saveFields(reloaded, "after-reload.dat"), shown, "the reload changed the save");
    // The first day's reward at least, and whatever the round brought.
    assert.ok(coinsOf(shown) >= 10, "the save does not hold the day's reward:\n" + shown);
    assert.ok(/"name": "_highScore_",\s*"type": "Int32",\s*"value": [1-9]/.test(shown), "the round's score was not kept:\n" + shown);

    const errors = log.filter((l) => l.type === "error");
    assert.deepStrictEqual(errors, [], "the console shows errors");
    console.log(`first frame ${firstFrame.toFixed(2)} s after the page was asked for; download ` +
                `${(cost.bytes / 1e6).toFixed(2)} MB as served; heap ${(cost.heap / 1048576).toFixed(0)} MiB after the round; ` +
                `${taps} taps in the round; coins kept: ${coinsOf(shown)}`);
  } finally {
    await browser.close();
  }
});

// The window's drawing: WebGL where a GPU draws it, the game's rasteriser into the canvas's 2D
// context where the page's WebGL is drawn by the processor (as in headless chromium without a GPU),
// and either when the page asks for it. The canvas has the device's pixels with WebGL and CSS pixels
// with the rasteriser, at a pixel ratio of 2 and after a resize.
test("the page draws with WebGL or with the game's rasteriser, as the machine suits", { timeout: 300000 }, async () => {
  const browser = await launch();
  try {
    for (const draw of ["", "gpu", "raster"]) {
      const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: 2, hasTouch: true });
      const page = await context.newPage();
      const log = [];
      watch(page, log);
      await page.goto(url + "?fullscreen=0" + (draw ? "&draw=" + draw : ""));
      await untilFrame(page, 30);
      const onProcessor = await page.evaluate(() => {
        const gl = document.createElement("canvas").getContext("webgl");
        const info = gl && gl.getExtension("WEBGL_debug_renderer_info");
        return !gl || /swiftshader|llvmpipe|softpipe|software/i.test(info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : "");
      });
      const raster = draw ? draw === "raster" : onProcessor;
      const said = log.find((l) => l.text.includes("Window renderer:"));
      assert.ok(said, `the page (draw=${draw}) did not say what draws it`);
      assert.strictEqual(said.text.includes("the game's own rasteriser"), raster, said.text);
      const scale = raster ? 1 : 2;
      assert.deepStrictEqual(await page.evaluate(() => [Module.canvas.width, Module.canvas.height]), [width * scale, height * scale]);
      await page.setViewportSize({ width: 360, height: 640 });
      await untilFrame(page, (await frameNow(page)) + 30);
      assert.deepStrictEqual(await page.evaluate(() => [Module.canvas.width, Module.canvas.height]), [360 * scale, 640 * scale]);
      const errors = log.filter((l) => l.type === "error");
      assert.deepStrictEqual(errors, [], `the page (draw=${draw}) wrote errors`);
      await context.close();
    }
  } finally {
    await browser.close();
  }
});

test("a round recorded in the browser replays on the desktop to the same scene and the same picture", { timeout: 600000 }, async () => {
  const browser = await launch();
  try {
    const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: 1, hasTouch: true, acceptDownloads: true });
    const page = await context.newPage();
    const log = [];
    watch(page, log);
    await page.goto(url + "?fullscreen=0&seed=9&record=1&dump=1");
    await throughTheMenus(page, false);
    for (let taps = 0; taps < 6; ++taps) {
      await tap(page, taps % 3 === 2 ? [0.25, 0.5] : [0.75, 0.5]);
      await untilFrame(page, (await frameNow(page)) + 20);
    }
    // Mid-flight, with the page's loop held so that the picture is of one known frame: the last
    // one drawn, the frame before the count.
    await page.evaluate(() => Module.pauseMainLoop());
    const shotFrame = (await frameNow(page)) - 1;
    const browserShot = path.join(out, "recorded-frame-browser.png");
    await page.screenshot({ path: browserShot });
    await page.evaluate(() => Module.resumeMainLoop());

    // The fall ends the round, and the page offers the replay.
    await page.waitForSelector("#replay", { state: "visible", timeout: 120000 });
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#replay")]);
    const replay = path.join(out, "recorded-in-the-browser.replay");
    await download.saveAs(replay);
    const browserScene = Buffer.from(await page.evaluate(() => Array.from(FS.readFile("/tmp/flapstrike-scene.json"))));
    fs.writeFileSync(path.join(out, "recorded-scene-browser.json"), browserScene);
    assert.deepStrictEqual(log.filter((l) => l.type === "error"), [], "the console shows errors");

    const desktopShot = path.join(out, "recorded-frame-desktop.png");
    const desktopScene = path.join(out, "recorded-scene-desktop.json");
    execFileSync(native, ["--headless", "--replay", replay, "--assets", assets, "--screenshot", desktopShot,
                          "--at-frame", String(shotFrame), "--dump-scene", desktopScene, "--log-level", "error"],
                 { stdio: ["ignore", "ignore", "inherit"] });
    assert.ok(fs.readFileSync(desktopScene).equals(browserScene),
              "the desktop's replay ends in another scene than the browser's round: recorded-scene-*.json in " + out);
    // The same frame drawn by the browser's graphics and by the desktop's own renderer: the edges of
    // scaled sprites and text are filtered a little differently, nothing more.
    const d = pictureDifference(readPng(browserShot), readPng(desktopShot));
    console.log(`recorded round: frame ${shotFrame} differs by ${d.mean.toFixed(2)} of 255 on average, ` +
                `${(100 * d.far).toFixed(2)} % of pixels by more than 64`);
    // (A sprite missing from one of them, the bird for one, is a tenth of a percent and more.)
    assert.ok(d.mean < 3 && d.far < 0.0005, `the browser's frame ${shotFrame} is not the desktop's: ` +
              `mean ${d.mean.toFixed(2)}, ${(100 * d.far).toFixed(2)} % far off (recorded-frame-*.png in ${out})`);
  } finally {
    await browser.close();
  }
});
