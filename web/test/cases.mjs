// Runs every black-box case that does not use the native commands against the
// compiled interpreter under Node, through the native suite's own case runner, so
// the expected output is exactly what the native binary prints.
//   node web/test/cases.mjs CASE_RUNNER KIVO_NODE CASES_DIR
import { spawn } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import * as os from "node:os";
import { join, relative, resolve } from "node:path";

const [caseRunner, kivoNode, casesDir] = process.argv.slice(2).map((arg) => arg && resolve(arg));
if (!casesDir) {
  console.error("usage: node cases.mjs CASE_RUNNER KIVO_NODE CASES_DIR");
  process.exit(2);
}

function caseFiles(dir) {
  return readdirSync(dir, { withFileTypes: true })
    .flatMap((entry) => {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) return caseFiles(path);
      return entry.name.endsWith(".case") ? [path] : [];
    })
    .sort();
}

// The browser build has a stand-in for these two commands.
const NATIVE = /ki\.execute\.c|ki\.package\.charge/;
function usesNativeCommands(text) {
  let kind = "";
  for (const line of text.split("\n")) {
    if (line.startsWith("=== ")) kind = line.slice(4).split(" ")[0];
    else if (["script", "stdin", "args", "file"].includes(kind) && NATIVE.test(line)) return true;
  }
  return false;
}

function run(file) {
  return new Promise((resolve) => {
    // No preload: the clock and pause variables are read by the Node runner itself.
    const child = spawn(caseRunner, [kivoNode, "", file], { stdio: ["ignore", "ignore", "pipe"] });
    let errors = "";
    child.stderr.on("data", (data) => (errors += data));
    child.on("close", (code) => resolve({ ok: code === 0, errors }));
  });
}

const files = caseFiles(casesDir);
const toRun = files.filter((file) => !usesNativeCommands(readFileSync(file, "utf8")));
let passed = 0;
let failed = 0;
let next = 0;
async function worker() {
  while (next < toRun.length) {
    const file = toRun[next++];
    const result = await run(file);
    if (result.ok) {
      passed++;
    } else {
      failed++;
      console.log(`ÉCHEC ${relative(casesDir, file)}\n${result.errors.split("\n").slice(0, 30).join("\n")}`);
    }
  }
}
// One worker per core (JOBS, as make passes it, when set).
const workers = Number(process.env.JOBS) || (os.availableParallelism ? os.availableParallelism() : os.cpus().length);
await Promise.all(Array.from({ length: Math.max(1, workers) }, worker));
const skipped = files.length - toRun.length;
console.log(`node: ${passed} passed, ${failed} failed, ${skipped} skipped`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
