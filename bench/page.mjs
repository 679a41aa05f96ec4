// The page against the native interpreter on the benchmark's workload, in paired
// rounds (native to a file, then the page from kivo.run to the last line drawn), for
// each build the page can pick: the ratio of each round, then their median.
//   node bench/page.mjs KIVO [ROUNDS...]      (after make build web; rounds of six statements)
// KIVO_PAIRS sets the pairs per size (default 7); the first run of a fresh page is
// timed apart, against the native median. Prints one JSON object.
import { launchChromium, withoutJspi } from "../web/test/chromium.mjs";
import { execFileSync, spawnSync } from "node:child_process";
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { gzipSync } from "node:zlib";

const here = dirname(fileURLToPath(import.meta.url));
const [kivo, ...roundsGiven] = process.argv.slice(2);
if (!kivo) throw new Error("usage: node bench/page.mjs KIVO [ROUNDS...]");
const rounds = roundsGiven.length > 0 ? roundsGiven.map(Number) : [20000, 200000];
const pairs = Number(process.env.KIVO_PAIRS ?? 7);
const dist = resolve(here, "..", "web", "dist");
const fileUrl = pathToFileURL(join(dist, "index.html")).href;
const work = mkdtempSync(join(tmpdir(), "kivo-page-bench-"));
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const round1 = (x) => Math.round(x * 10) / 10;

function nativeMs(name) {
  const out = openSync(join(work, "sortie"), "w");
  const started = process.hrtime.bigint();
  spawnSync(resolve(kivo), [name], { cwd: work, stdio: ["ignore", out, "ignore"] });
  closeSync(out);
  return Number(process.hrtime.bigint() - started) / 1e6;
}

const chromium = await launchChromium();
async function openPage(jspi) {
  const page = await (await chromium.browser.createBrowserContext()).newPage();
  if (!jspi) await withoutJspi(page);
  const asked = Date.now();
  await page.goto(fileUrl);
  await page.waitForFunction(() => window.kivo && window.kivo.timings.ready !== null, { timeout: 20000, polling: 5 });
  const loaded = Date.now() - asked;
  const build = await page.evaluate(() => window.kivo.build);
  return { page, loaded, build };
}
const pageRun = (page, text) =>
  page.evaluate(async (t) => {
    const started = performance.now();
    await window.kivo.run(t, { rapide: true });
    const { timing } = window.kivo.lastRun;
    // To the last line drawn; `resolved`: to kivo.run's promise, the scrollback written.
    return { total: timing.at + timing.drawn - started, resolved: performance.now() - started, timing };
  }, text);

const phaseOf = ({ total, resolved, timing: t }) => ({
  post: round1(t.workerStarted),
  main: round1(t.worker.main),
  exitWait: round1(t.ended - t.mainEnded),
  draw: round1(t.drawn - t.ended),
  resolve: round1(resolved - total),
});

const result = { pairs, builds: {} };
for (const dir of ["build-web", "build-web-jspi"]) {
  try {
    const bytes = readFileSync(resolve(here, "..", dir, "kivo.wasm"));
    result[`${dir}/kivo.wasm`] = { raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
  } catch {
    // that build is not there
  }
}
result["web/dist/kivo.js gzip"] = gzipSync(readFileSync(join(dist, "kivo.js")), { level: 9 }).length;
result["web/dist/kivo.js raw"] = statSync(join(dist, "kivo.js")).size;

try {
  for (const jspi of [true, false]) {
    const figures = {};
    for (const size of rounds) {
      execFileSync("bash", [join(here, "workload.sh"), String(size), work]);
      const name = `work-${size}.ki`;
      const script = readFileSync(join(work, name), "utf8");
      // A fresh page: its first run, then paired rounds.
      const { page, loaded, build } = await openPage(jspi);
      figures.build = build;
      figures.loadToReadyMs = loaded;
      // A learner reads the page a few seconds before the first click.
      await new Promise((done) => setTimeout(done, 3000));
      const first = await pageRun(page, script);
      const natives = [];
      const ratios = [];
      const totals = [];
      const resolveds = [];
      const phases = [];
      let last = null;
      for (let i = 0; i < pairs; i++) {
        const n = nativeMs(name);
        await page.evaluate(() => document.getElementById("effacer").click());
        // A learner's runs are seconds apart: the spare worker is ready by then.
        await new Promise((done) => setTimeout(done, 300));
        last = await pageRun(page, script);
        natives.push(n);
        totals.push(last.total);
        resolveds.push(last.resolved);
        ratios.push(last.total / n);
        phases.push(phaseOf(last));
      }
      figures[size * 6] = {
        nativeMs: round1(median(natives)),
        pageMs: round1(median(totals)),
        resolvedMs: round1(median(resolveds)),
        ratio: Math.round(median(ratios) * 100) / 100,
        firstMs: round1(first.total),
        firstRatio: Math.round((first.total / median(natives)) * 100) / 100,
        // Milliseconds, medians: to the worker's start (encoding and posting the
        // script), the interpreter, the exit's wait behind the page's own work, the
        // drawing, and kivo.run's promise after it.
        phases: Object.fromEntries(Object.keys(phases[0]).map((key) => [key, round1(median(phases.map((p) => p[key])))])),
        firstPhases: phaseOf(first),
      };
      await page.close();
    }
    result.builds[jspi ? "jspi" : "asyncify"] = figures;
  }
} finally {
  await chromium.close();
  rmSync(work, { recursive: true, force: true });
}
console.log(JSON.stringify(result, null, 1));
