// The browser game in Debian's headless chromium, served by flapstrike-server: the title, the consent
// and the tutorial tapped through, a round played by touch, the save kept over a reload, and a console
// without errors. scripts/test-web starts the server and passes:
//   FLAPSTRIKE_URL    the page (http://127.0.0.1:PORT/play/)
//   FLAPSTRIKE_OUT    a folder for screenshots and the save taken out of the browser
//   FLAPSTRIKE_SAVE_TOOL  the desktop build's flapstrike-save, which reads that save
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { chromium } = require("playwright-core");

const url = process.env.FLAPSTRIKE_URL;
const out = process.env.FLAPSTRIKE_OUT;
const saveTool = process.env.FLAPSTRIKE_SAVE_TOOL;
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

function coinsOf(shown) {
  const m = /"name": "_playerCoins_",\s*"type": "Int32",\s*"value": (-?\d+)/.exec(shown);
  return m ? Number(m[1]) : NaN;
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

    // The consent, the tutorial and the first day's reward, each tapped away once it is up.
    await untilFrame(page, 300);
    await page.screenshot({ path: path.join(out, "consent.png") });
    await tap(page, spots.agree);
    await untilFrame(page, (await frameNow(page)) + 120);
    await tap(page, spots.closeTutorial);
    await untilFrame(page, (await frameNow(page)) + 120);
    await page.screenshot({ path: path.join(out, "daily-reward.png") });
    await tap(page, spots.collect);
    await untilFrame(page, (await frameNow(page)) + 240);
    await page.screenshot({ path: path.join(out, "title.png") });
    await tap(page, spots.play);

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
