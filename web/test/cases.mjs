// Runs every black-box case that does not use the native commands against the
// compiled interpreter under Node, through the native suite's own case runner, so
// the expected output is exactly what the native binary prints.
//   node web/test/cases.mjs CASE_RUNNER KIVO_NODE CASES_DIR
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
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

// The Node runner's own faults, each in a fresh folder: an output that fails (a pipe
// closed early, a full disk) is reported by the interpreter in one line with status 1,
// a script outside the working folder opens, a 4 MB input line is read in linear time.
const work = mkdtempSync(join(os.tmpdir(), "kivo-node-"));
const elsewhere = mkdtempSync(join(os.tmpdir(), "kivo-ailleurs-"));
writeFileSync(join(work, "flot.ki"), "ki.console('une ligne de sortie parmi beaucoup')\n".repeat(20000));
writeFileSync(join(elsewhere, "ailleurs.ki"), "ki.console('ailleurs')\n");
writeFileSync(join(work, "longue.ki"), "ki.input(x, '')\nki.console('lue')\n");
writeFileSync(join(work, "longue.txt"), `${"a".repeat(4 << 20)}\n`);
const quoted = (path) => `'${path.replace(/'/g, "'\\''")}'`;
const node = `node ${quoted(kivoNode)}`;
const runnerChecks = [
  ["tube fermé", `${node} flot.ki | head -c 10 >/dev/null; exit \${PIPESTATUS[0]}`, 1, /^kivo : écriture impossible sur la sortie standard/],
  ["disque plein", `${node} flot.ki >/dev/full`, 1, /^kivo : écriture impossible sur la sortie standard/],
  ["script hors du dossier", `${node} ${quoted(join(elsewhere, "ailleurs.ki"))} | grep -qx ailleurs`, 0, /^$/],
  ["ligne de 4 Mo", `${node} longue.ki <longue.txt | grep -qx lue`, 0, /^$/],
];
for (const [name, command, status, stderr] of runnerChecks) {
  const started = Date.now();
  const result = spawnSync("bash", ["-c", command], { cwd: work, encoding: "utf8", timeout: 20000 });
  const seconds = (Date.now() - started) / 1000;
  const lines = result.stderr.split("\n").filter(Boolean);
  const ok = result.status === status && stderr.test(result.stderr) && lines.length <= 1 && seconds < 10;
  if (ok) passed++;
  else {
    failed++;
    console.log(`ÉCHEC exécuteur Node, ${name}: statut ${result.status}, ${seconds} s, erreurs ${JSON.stringify(result.stderr.slice(0, 300))}`);
  }
}
rmSync(work, { recursive: true, force: true });
rmSync(elsewhere, { recursive: true, force: true });
const skipped = files.length - toRun.length;
console.log(`node: ${passed} passed, ${failed} failed, ${skipped} skipped`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
