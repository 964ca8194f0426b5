// The same rounds on the desktop build and on the browser build's program under Node.js: the same
// seed and the same taps (or the bot's) must leave byte-identical scene dumps, which is what lets a
// round recorded in a browser replay on the desktop and the other way round. scripts/test-web passes:
//   FLAPSTRIKE_NATIVE  the desktop program      FLAPSTRIKE_NODE  the browser build's Node.js program
//   FLAPSTRIKE_ASSETS  the content              FLAPSTRIKE_OUT   a folder for the dumps
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const path = require("node:path");
const { execFileSync } = require("node:child_process");

const native = process.env.FLAPSTRIKE_NATIVE;
const nodeProgram = process.env.FLAPSTRIKE_NODE;
const assets = process.env.FLAPSTRIKE_ASSETS;
const out = process.env.FLAPSTRIKE_OUT;

function dump(which, args, name) {
  const data = path.join(out, name + "-" + which);
  const file = path.join(out, name + "-" + which + ".json");
  fs.rmSync(data, { recursive: true, force: true });
  const common = ["--headless", "--assets", assets, "--data-dir", data, "--dump-scene", file, "--log-level", "error", ...args];
  if (which === "native") execFileSync(native, common, { stdio: ["ignore", "ignore", "inherit"] });
  else execFileSync(process.execPath, [nodeProgram, ...common], { stdio: ["ignore", "ignore", "inherit"] });
  return fs.readFileSync(file);
}

// Bot rounds reach the archers, their arrows, eggs and pickups: every body Box2D steps.
const runs = [
  { name: "title", args: ["--seed", "3", "--frames", "600"] },
  { name: "bot-seed-5", args: ["--seed", "5", "--bot", "--frames", "4000"] },
  { name: "bot-seed-11", args: ["--seed", "11", "--bot", "--frames", "4000", "--size", "1080x1920"] },
];

for (const run of runs) {
  test(`${run.name}: the desktop and the browser build end in the same scene`, () => {
    const a = dump("native", run.args, run.name);
    const b = dump("node", run.args, run.name);
    if (!a.equals(b)) {
      let at = 0;
      while (at < a.length && a[at] === b[at]) ++at;
      const line = a.subarray(0, at).toString().split("\n").length;
      assert.fail(`the dumps part at byte ${at} (line ${line}): ${run.name}-native.json against ${run.name}-node.json in ${out}`);
    }
  });
}
