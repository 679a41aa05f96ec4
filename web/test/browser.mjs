// The playground in headless Chromium (Debian's, through puppeteer-core): opened
// from disk and served, it runs bonjour.ki, shows colours, rewrites a line in place,
// takes a typed answer, stops a narration, opens a shared link, and keeps its size
// and start-up budgets.
// With the native binary and the tests' clock library, every example (but the one
// using native commands) must print in the page exactly what it prints natively.
//   node web/test/browser.mjs SCREENSHOT.png [KIVO FAKE_CLOCK_LIBRARY]
// The browser is KIVO_CHROMIUM, else chromium (or chromium-browser) on PATH.
import puppeteer from "puppeteer-core";
import { execFileSync, spawnSync } from "node:child_process";
import { cpSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { gzipSync } from "node:zlib";

const here = dirname(fileURLToPath(import.meta.url));
const dist = resolve(here, "..", "dist");
const examplesDir = resolve(here, "..", "..", "examples");
const screenshot = resolve(process.argv[2] ?? "playground.png");
const [nativeKivo, fakeClock] = process.argv.slice(3).map((path) => resolve(path));
const MAX_COMPRESSED = 1.5e6;
const MAX_FIRST_OUTPUT_MS = 1000;

function findChromium() {
  if (process.env.KIVO_CHROMIUM) return process.env.KIVO_CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error("Chromium introuvable (installez le paquet chromium ou indiquez KIVO_CHROMIUM)");
}

let passed = 0;
let failed = 0;
function check(name, ok, detail = "") {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? "ok  " : "ÉCHEC"} ${name}${detail ? ` — ${detail}` : ""}`);
}

const figures = {};
const sizes = ["index.html", "kivo.js", "kivo.css"].map((name) => gzipSync(readFileSync(join(dist, name)), { level: 9 }).length);
figures.compressed = sizes.reduce((a, b) => a + b, 0);
check("fichiers de la page sous 1,5 Mo compressés", figures.compressed <= MAX_COMPRESSED, `${figures.compressed} octets (gzip -9)`);

// A tiny static server on the loopback, for the served case.
const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css" };
const server = createServer((request, response) => {
  const name = new URL(request.url, "http://localhost").pathname.replace(/^\/$/, "/index.html");
  try {
    const body = readFileSync(join(dist, name.replace(/\.\./g, "")));
    response.writeHead(200, { "content-type": types[name.slice(name.lastIndexOf("."))] ?? "application/octet-stream" });
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
});
await new Promise((done) => server.listen(0, "127.0.0.1", done));
const servedUrl = `http://127.0.0.1:${server.address().port}/`;
const fileUrl = pathToFileURL(join(dist, "index.html")).href;

const profile = mkdtempSync(join(tmpdir(), "kivo-chromium-"));
const args = [
  "--headless",
  "--disable-gpu",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  `--user-data-dir=${profile}`,
  "--window-size=1400,900",
];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: findChromium(), ignoreDefaultArgs: true, args, protocolTimeout: 60000 });

const textOf = (page) => page.evaluate(() => window.kivo.terminalText());
const waitText = (page, fragment, timeout = 10000) =>
  page.waitForFunction((f) => window.kivo.terminalText().includes(f), { timeout, polling: 50 }, fragment);
const waitStatus = (page, fragment, timeout = 10000) =>
  page.waitForFunction((f) => document.getElementById("etat").textContent.includes(f), { timeout, polling: 50 }, fragment);

async function openPage(url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 900 });
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  await page.goto(url);
  await page.waitForFunction(() => window.kivo && window.kivo.timings.ready !== null, { timeout: 10000 });
  return { page, problems };
}

async function step(name, body) {
  try {
    await body();
  } catch (error) {
    check(name, false, error.message.split("\n")[0]);
  }
}

try {
  for (const [where, url] of [["depuis le disque", fileUrl], ["servie", servedUrl]]) {
    await step(`bonjour.ki ${where}`, async () => {
      const { page, problems } = await openPage(url);
      await page.click("#executer");
      await waitText(page, "Bienvenue dans Kivo");
      await waitStatus(page, "Terminé.");
      const firstOutput = await page.evaluate(() => window.kivo.timings.firstOutput);
      figures[`firstOutput ${where}`] = Math.round(firstOutput);
      check(`bonjour.ki ${where}: texte du terminal`, (await textOf(page)) === "Bonjour tout le monde!\nBienvenue dans Kivo");
      check(`bonjour.ki ${where}: première sortie en moins d'1 s`, firstOutput < MAX_FIRST_OUTPUT_MS, `${Math.round(firstOutput)} ms après l'ouverture`);
      check(`bonjour.ki ${where}: aucune erreur de page`, problems.length === 0, problems.join("; "));
      await page.close();
    });
  }

  const { page } = await openPage(fileUrl);

  await step("exemple couleurs.ki en couleur", async () => {
    await page.select("#exemples", "couleurs.ki");
    await page.click("#effacer");
    await page.click("#executer");
    await waitStatus(page, "Terminé.");
    const colour = await page.evaluate(() => {
      const span = [...document.querySelectorAll(".xterm-rows span")].find((s) => s.textContent.includes("Ce texte est vert"));
      return span ? getComputedStyle(span).color : null;
    });
    check("couleurs.ki: texte vert dans le terminal", colour !== null && /^rgb\(\s*\d+,\s*(1[3-9]\d|2\d\d),\s*\d+\)/.test(colour) && !colour.startsWith("rgb(255, 255, 255"), String(colour));
    check("couleurs.ki: le code de couleur n'apparaît pas en clair", !(await textOf(page)).includes("[32m"));
  });

  await step("ligne réécrite", async () => {
    await page.click("#effacer");
    const done = page.evaluate(() => window.kivo.run("ki.modifie.console('Chargement du niveau...', 800, 'Niveau prêt!')"));
    await waitText(page, "Chargement du niveau...");
    const during = await textOf(page);
    await done;
    const lines = (await textOf(page)).split("\n");
    check("pause réelle: la ligne attend pendant la pause", !during.includes("Niveau prêt!"));
    check("\\r\\e[K: la ligne est réécrite sur place", lines.includes("Niveau prêt!") && !lines.some((l) => l.includes("Chargement")), JSON.stringify(lines));
  });

  await step("kivo.run", async () => {
    const printed = await page.evaluate(() => window.kivo.run("ki.input(nom, 'Nom ? ')\nki.console('Salut' + nom)\nki.delai(5000)", { input: "Lea\n", rapide: true }));
    check("kivo.run: texte imprimé, entrée donnée, pauses sautées", printed === "Nom ? Salut Lea\n\x1b[0m", JSON.stringify(printed));
    const native = await page.evaluate(() => window.kivo.run("ki.execute.c('printf(\"x\");')\nki.package.charge('examples/mon_package.c')"));
    check("commandes natives: un message clair", native.split("\n").filter((l) => l.includes("a besoin de l'interpréteur Kivo installé")).length === 2, JSON.stringify(native));
  });

  await step("exemples comme en natif", async () => {
    if (!nativeKivo) return;
    const CLOCK = 1700000000;
    const input = "1\n2\n3\nParis\nA\n";
    const names = readdirSync(examplesDir, { recursive: true }).filter((name) => name.endsWith(".ki")).sort();
    const same = [];
    let compared = 0;
    for (const name of names) {
      const source = readFileSync(join(examplesDir, name), "utf8");
      if (/ki\.execute\.c|ki\.package\.charge/.test(source)) continue;
      compared++;
      const work = mkdtempSync(join(tmpdir(), "kivo-example-"));
      cpSync(examplesDir, join(work, "examples"), { recursive: true });
      const pauseLog = join(work, ".pauses");
      const native = spawnSync(nativeKivo, [`examples/${name}`], {
        cwd: work,
        input,
        env: { ...process.env, LD_PRELOAD: fakeClock, KIVO_TEST_TIME: String(CLOCK), KIVO_TEST_PAUSE_LOG: pauseLog },
      });
      const nativePauses = existsSync(pauseLog) ? readFileSync(pauseLog, "utf8").split("\n").filter(Boolean).map(Number) : [];
      rmSync(work, { recursive: true, force: true });
      const printed = await page.evaluate((text, typed, clock) => window.kivo.run(text, { input: typed, rapide: true, horloge: clock }), source, input, CLOCK);
      const lastRun = await page.evaluate(() => window.kivo.lastRun);
      const ok = printed === native.stdout.toString("utf8") && lastRun.status === native.status &&
        JSON.stringify(lastRun.pauses) === JSON.stringify(nativePauses);
      if (ok) same.push(name);
      else check(`${name}: même sortie et mêmes pauses qu'en natif`, false);
    }
    figures.examplesLikeNative = same.length;
    check("exemples: même sortie, même statut et mêmes pauses qu'en natif", compared > 0 && same.length === compared, `${same.length} sur ${compared}`);
  });

  await step("lien partagé et quizz", async () => {
    const source = "ki.quizz('Capitale de la France?', 'Paris')";
    const link = `${fileUrl}#code=${Buffer.from(source).toString("base64url")}`;
    const shared = await openPage(link);
    const doc = await shared.page.evaluate(() => document.querySelector(".cm-content").innerText);
    check("lien partagé: le script est dans l'éditeur", doc.trim() === source, JSON.stringify(doc));
    const colours = await shared.page.evaluate(() => {
      const colourOf = (text) => {
        const span = [...document.querySelectorAll(".cm-line span")].find((s) => s.textContent === text);
        return span ? getComputedStyle(span).color : null;
      };
      return { command: colourOf("ki.quizz"), text: colourOf("'Paris'") };
    });
    check("éditeur: commande et texte colorés", colours.command && colours.text && colours.command !== colours.text, JSON.stringify(colours));
    const typo = await openPage(`${fileUrl}#code=${Buffer.from("ki.console('a')\nki.consol('b')").toString("base64url")}`);
    const [known, unknown] = await typo.page.evaluate(() =>
      ["ki.console", "ki.consol"].map((name) => {
        const span = [...document.querySelectorAll(".cm-line span")].find((s) => s.textContent === name);
        return span ? getComputedStyle(span).color : null;
      }),
    );
    check("éditeur: un nom hors de la table se voit", known && unknown && known !== unknown, `${known} / ${unknown}`);
    await typo.page.close();
    await shared.page.click("#executer");
    await waitText(shared.page, "Votre réponse:");
    await shared.page.click("#terminal");
    await shared.page.keyboard.type("Paris");
    await shared.page.keyboard.press("Enter");
    await waitStatus(shared.page, "Terminé.");
    check("quizz: la réponse tapée est lue", (await textOf(shared.page)).includes("Votre réponse: Paris\n🎉 Correct! Bonne réponse!"));
    await shared.page.click("#partager");
    const made = await shared.page.$eval("#lien", (field) => field.value);
    check("Partager: le lien redonne le script", made === link, made);
    await shared.page.close();
  });

  await step("Arrêter une narration", async () => {
    await page.click("#effacer");
    await page.evaluate(() => {
      window.kivo.run("ki.simulation.monunivers(Terre 2, 3 lunes)\nki.console('fin')");
    });
    await waitText(page, "Big Bang");
    const started = Date.now();
    await page.click("#arreter");
    await waitStatus(page, "Arrêté.", 2000);
    const stoppedIn = Date.now() - started;
    await new Promise((done) => setTimeout(done, 1500));
    const text = await textOf(page);
    check("Arrêter: la narration s'arrête aussitôt", stoppedIn < 500 && !text.includes("Univers stable") && !text.includes("fin"), `${stoppedIn} ms`);
    check("Arrêter: Exécuter est de nouveau possible", !(await page.$eval("#executer", (b) => b.disabled)));
  });

  await step("mode console", async () => {
    await page.click("#effacer");
    await page.click("#console");
    await waitText(page, "kivo> ");
    await page.keyboard.type("ki.console('Salut la classe')");
    await page.keyboard.press("Enter");
    await waitText(page, "Salut la classe\nkivo> ");
    await page.keyboard.type("exit");
    await page.keyboard.press("Enter");
    await waitStatus(page, "Terminé.");
    check("console: l'invite kivo> exécute ce qui est tapé", (await textOf(page)).includes("Au revoir"));
    await page.select("#exemples", "dessins_creatures.ki");
    await page.click("#executer");
    await waitStatus(page, "Terminé.", 30000);
    await page.screenshot({ path: screenshot });
    check("capture d'écran enregistrée", true, screenshot);
  });
} finally {
  await browser.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}

console.log(`chiffres: ${JSON.stringify(figures)}`);
console.log(`navigateur: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
