// The browser build's cost against the desktop's, on this machine in one run. Prints its figures;
// asserts nothing. scripts/bench-web passes:
//   FLAPSTRIKE_NATIVE, FLAPSTRIKE_ASSETS  the desktop program and its content
//   FLAPSTRIKE_NODE        the browser build's program for Node.js
//   FLAPSTRIKE_FRAME_COST  the desktop's frame-cost program (bench/frames)
//   FLAPSTRIKE_BENCH_PAGE  the folder of the browser's frame-cost page (web/bench)
//
// 1. The heaviest round (7 archers at their third stage, the arrow pool out) at 1280x720, frame by
//    frame: the logic, and the drawing (in Debian's headless chromium through WebGL, or through the
//    game's rasteriser into a 2D canvas where the page's WebGL is drawn by the processor, counted
//    until a pixel of the frame is read back; on the desktop the game's rasteriser, headless), median
//    and 99th percentile, the browser against the desktop.
// 2. The memory of a five-minute round (18000 frames) the bird cannot lose, played by the bot as
//    fast as the frames compute: in chromium the WebAssembly memory's high-water mark; under
//    Node.js (whose WebAssembly engine is the browser's) the same, headless.
// 3. The logic of the bot's rounds headless, the browser build's program under Node.js against the
//    desktop's.
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { execFileSync } = require("node:child_process");

const native = process.env.FLAPSTRIKE_NATIVE;
const nodeProgram = process.env.FLAPSTRIKE_NODE;
const assets = process.env.FLAPSTRIKE_ASSETS;
const frameCost = process.env.FLAPSTRIKE_FRAME_COST;
const benchPage = process.env.FLAPSTRIKE_BENCH_PAGE;
// FLAPSTRIKE_BENCH_DRAW=gpu or raster forces the page's way of drawing (the page's ?draw=).
const draw = process.env.FLAPSTRIKE_BENCH_DRAW || "";
const heavyFrames = Number(process.env.FLAPSTRIKE_HEAVY_FRAMES || 600);
const roundFrames = 18000;  // five minutes at 60 frames a second
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "flapstrike-bench-web-"));
// The bird cannot be hit, so a round lasts as long as the run.
const tuning = JSON.stringify({ PlayerInvulnerable: true });

// Seconds a run of `frames` bot frames takes, and for the browser build's program the WebAssembly
// memory it ended with (it only grows, so that is its high-water mark).
function run(which, frames) {
  const data = path.join(scratch, which + "-" + frames);
  fs.mkdirSync(data, { recursive: true });
  fs.writeFileSync(path.join(data, "remote-config.json"), tuning);
  const args = ["--headless", "--bot", "--seed", "5", "--frames", String(frames), "--assets", assets,
                "--data-dir", data, "--log-level", "error"];
  const started = process.hrtime.bigint();
  let heap = NaN;
  if (which === "native") {
    execFileSync(native, args, { stdio: ["ignore", "ignore", "inherit"] });
  } else {
    // The program's own `var Module` would hide a global one: it is handed in as a parameter of
    // the function its text runs in, which that declaration keeps. The program closes the standard
    // streams as it ends (they are the process's own under Node's file system), so the figure goes
    // to a file.
    const heapFile = path.join(scratch, "heap-" + frames);
    execFileSync(process.execPath, ["-e", `
      const fs = require("fs"), path = require("path");
      const program = ${JSON.stringify(nodeProgram)};
      process.argv = [process.argv[0], program, ...${JSON.stringify(args)}];
      const Module = {};
      process.on("exit", () => fs.writeFileSync(${JSON.stringify(heapFile)}, String(Module.HEAP8 ? Module.HEAP8.buffer.byteLength : NaN)));
      new Function("Module", "require", "__filename", "__dirname", fs.readFileSync(program, "utf8"))(Module, require, program, path.dirname(program));`],
      { stdio: ["ignore", "ignore", "inherit"] });
    heap = Number(fs.readFileSync(heapFile, "utf8"));
  }
  return { seconds: Number(process.hrtime.bigint() - started) / 1e9, heap };
}

// The desktop's frame-cost program: its line of JSON.
function nativeFrameCost(mode, frames, size = "1280x720") {
  const text = execFileSync(frameCost, [mode, String(frames), size], { encoding: "utf8", stdio: ["ignore", "pipe", "inherit"] });
  return JSON.parse(text.trim().split("\n").pop());
}

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream" };

// The browser's frame-cost page, each run in a fresh page, its files answered from the folder. The
// page is isolated from other origins, which gives it the browser's finest clock.
async function browserFrameCosts(runs) {
  const { chromium } = require("playwright-core");
  const browser = await chromium.launch({
    executablePath: process.env.FLAPSTRIKE_CHROMIUM || "/usr/bin/chromium",
    // As root the browser's own sandbox cannot start; the page is our own.
    args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--autoplay-policy=no-user-gesture-required"],
  });
  const origin = "http://127.0.0.1:9";
  const results = [];
  try {
    for (const { mode, frames, size, seconds } of runs) {
      const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1 });
      await context.route(origin + "/**", (route) => {
        const name = path.basename(new URL(route.request().url()).pathname) || "index.html";
        const file = path.join(benchPage, name);
        if (!fs.existsSync(file)) return route.fulfill({ status: 404, body: "" });
        return route.fulfill({
          status: 200, path: file,
          headers: { "Content-Type": types[path.extname(name)] || "application/octet-stream",
                     "Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp" },
        });
      });
      const page = await context.newPage();
      const errors = [];
      page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
      page.on("pageerror", (e) => errors.push(e.message));
      await page.goto(`${origin}/index.html?mode=${mode}&frames=${frames}&size=${size}${draw ? "&draw=" + draw : ""}`);
      await page.waitForFunction(() => window.frameCost || window.frameCostError, null, { timeout: seconds * 1000, polling: 250 });
      const outcome = await page.evaluate(() => {
        // What draws the page's WebGL: a GPU, or the browser's own rasteriser on the processor.
        const gl = document.createElement("canvas").getContext("webgl");
        const info = gl && gl.getExtension("WEBGL_debug_renderer_info");
        return { result: window.frameCost, error: window.frameCostError, isolated: window.crossOriginIsolated,
                 device: info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : "not told" };
      });
      if (outcome.error || !outcome.result || outcome.result.error) {
        throw new Error(`the browser's ${mode} run failed: ${outcome.error || (outcome.result && outcome.result.error)} ${errors.join(" | ")}`);
      }
      outcome.result.isolated = outcome.isolated;
      outcome.result.device = outcome.device;
      results.push(outcome.result);
      await context.close();
    }
  } finally {
    await browser.close();
  }
  return results;
}

function ratio(a, b) { return (a / b).toFixed(2) + "x"; }
function pair(s, digits) { return `${s.median.toFixed(digits)} / ${s.p99.toFixed(digits)}`; }

async function main() {
  const heavyNative = nativeFrameCost("heavy", heavyFrames);
  const roundNative = nativeFrameCost("round", roundFrames, "640x360");
  const [heavyBrowser, roundBrowser] = await browserFrameCosts([
    { mode: "heavy", frames: heavyFrames, size: "1280x720", seconds: 600 },
    // Smaller, so that the browser's drawing on the processor keeps up; the frame's pixels are the
    // WebGL context's, not the WebAssembly memory's.
    { mode: "round", frames: roundFrames, size: "640x360", seconds: 900 },
  ]);

  const n = heavyNative, b = heavyBrowser;
  console.log(`heavy round at ${b.width}x${b.height} (${b.archers_third_stage} archers at their third stage, ${b.arrows_out} arrows out), ` +
              `${b.frames} frames, median / p99 per frame:`);
  const line = (what, unit, digits, key) =>
    console.log(`  ${what.padEnd(6)} native ${pair(n[key], digits)} ${unit}   browser ${pair(b[key], digits)} ${unit}   ` +
                `browser/native ${ratio(b[key].median, n[key].median)} / ${ratio(b[key].p99, n[key].p99)}`);
  line("logic", "us", 0, "logic_us");
  line("draw", "ms", 2, "draw_ms");
  line("frame", "ms", 2, "frame_ms");
  console.log(`  drawn by: native ${n.renderer}; browser ${b.renderer} (device: ${b.device}), ` +
              `each frame until one pixel of it is read back (clock ${b.isolated ? "of an isolated page" : "coarse: the page is not isolated"})`);
  console.log(`  goals: logic within 2x of native (${ratio(b.logic_us.median, n.logic_us.median)}), ` +
              `the whole frame under 8 ms (${b.frame_ms.median.toFixed(2)} ms median, ${b.frame_ms.p99.toFixed(2)} ms p99)`);
  console.log(`  memory: browser WebAssembly high-water ${b.memory_mib.toFixed(1)} MiB (heap top ${b.heap_top_mib.toFixed(1)} MiB); ` +
              `desktop peak resident ${n.memory_mib.toFixed(1)} MiB`);
  if (!b.round_running || !n.round_running) console.log("  the heavy round ended before its frames were timed: the figures above are not the heavy round's");

  const r = roundBrowser;
  console.log(`round of ${r.frames} frames at ${r.width}x${r.height} (5 minutes of play, the bird cannot be hit; played in ${r.seconds} s, ` +
              `${r.round_running ? "still running at the end" : "it ended early"}):`);
  console.log(`  browser: WebAssembly memory high-water ${r.memory_mib.toFixed(1)} MiB (heap top ${r.heap_top_mib.toFixed(1)} MiB), goal under 128 MiB`);

  const short = 600;
  const figures = {};
  for (const which of ["native", "node"]) {
    const a = run(which, short), c = run(which, roundFrames);
    figures[which] = { us: ((c.seconds - a.seconds) / (roundFrames - short)) * 1e6, heap: c.heap };
  }
  fs.rmSync(scratch, { recursive: true, force: true });
  console.log(`  Node.js, headless: WebAssembly memory high-water ${(figures.node.heap / 1048576).toFixed(1)} MiB; ` +
              `desktop peak resident ${roundNative.memory_mib.toFixed(1)} MiB`);
  const fn = figures.native, fw = figures.node;
  console.log(`bot rounds headless, logic per frame: native ${fn.us.toFixed(0)} us, WebAssembly under Node.js ${fw.us.toFixed(0)} us ` +
              `(${ratio(fw.us, fn.us)})`);
}

main().catch((e) => {
  fs.rmSync(scratch, { recursive: true, force: true });
  console.error("bench-web: " + (e && e.message ? e.message : e));
  process.exit(1);
});
