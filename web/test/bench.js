// The browser build's cost against the desktop's, on this machine in one run: the logic of a bot's
// rounds (headless, nothing drawn) per frame, and the WebAssembly heap after five minutes of play
// (18000 frames, played as fast as they compute). The browser build's program runs under Node.js,
// whose WebAssembly engine is the browser's. Prints its figures; asserts nothing. scripts/bench-web
// passes the same variables as scripts/test-web.
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { execFileSync } = require("node:child_process");

const native = process.env.FLAPSTRIKE_NATIVE;
const nodeProgram = process.env.FLAPSTRIKE_NODE;
const assets = process.env.FLAPSTRIKE_ASSETS;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "flapstrike-bench-web-"));

// Seconds a run of `frames` bot frames takes, and for the browser build the heap it ended with.
function run(which, frames) {
  const data = path.join(scratch, which + "-" + frames);
  const args = ["--headless", "--bot", "--seed", "5", "--frames", String(frames), "--assets", assets,
                "--data-dir", data, "--log-level", "error"];
  const started = process.hrtime.bigint();
  let heap = 0;
  if (which === "native") {
    execFileSync(native, args, { stdio: ["ignore", "ignore", "inherit"] });
  } else {
    // The program loaded in this process, so that its memory can be read when it ends.
    const text = execFileSync(process.execPath, ["-e", `
      process.argv = [process.argv[0], ${JSON.stringify(nodeProgram)}, ...${JSON.stringify(args)}];
      globalThis.Module = { onExit() { require("fs").writeSync(1, "heap " + (Module.HEAP8 ? Module.HEAP8.length : process.memoryUsage().arrayBuffers) + "\\n"); } };
      require(${JSON.stringify(nodeProgram)});`], { encoding: "utf8", stdio: ["ignore", "pipe", "inherit"] });
    const m = /heap (\d+)/.exec(text);
    heap = m ? Number(m[1]) : NaN;
  }
  return { seconds: Number(process.hrtime.bigint() - started) / 1e9, heap };
}

const short = 600, long = 18000;
const figures = {};
for (const which of ["native", "browser build"]) {
  const key = which === "native" ? "native" : "node";
  const a = run(key, short), b = run(key, long);
  figures[which] = { us: ((b.seconds - a.seconds) / (long - short)) * 1e6, heap: b.heap };
}
fs.rmSync(scratch, { recursive: true, force: true });
const n = figures["native"], w = figures["browser build"];
console.log(`logic per frame (bot rounds, headless): native ${n.us.toFixed(0)} us, WebAssembly ${w.us.toFixed(0)} us ` +
            `(${(w.us / n.us).toFixed(2)}x)`);
console.log(`WebAssembly heap after ${long} frames (5 minutes of play): ${(w.heap / 1048576).toFixed(0)} MiB`);
