// The playground in headless Chromium (Debian's, through puppeteer-core): opened
// from disk and served, it runs bonjour.ki, shows colours, rewrites a line in place,
// takes a typed answer, stops a narration, opens a shared link, and keeps its size
// and start-up budgets; it keeps the learner's programs across reloads, makes short
// links, draws a readable terminal, fits a phone and a laptop, and works from the
// keyboard with no serious axe-core violation.
// With the native binary and the tests' clock library, every example (but the one
// using native commands) must print in the page exactly what it prints natively.
//   node web/test/browser.mjs SCREENSHOT.png [KIVO FAKE_CLOCK_LIBRARY]
// The browser is KIVO_CHROMIUM, else chromium (or chromium-browser) on PATH.
import { checks, launchChromium } from "./chromium.mjs";
import { execFileSync, spawnSync } from "node:child_process";
import { closeSync, cpSync, existsSync, mkdtempSync, openSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { gzipSync } from "node:zlib";
import { readPng } from "./png.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const dist = resolve(here, "..", "dist");
const examplesDir = resolve(here, "..", "..", "examples");
const screenshot = resolve(process.argv[2] ?? "playground.png");
const [nativeKivo, fakeClock] = process.argv.slice(3).map((path) => resolve(path));
const MAX_COMPRESSED = 1.5e6;
const MAX_FIRST_OUTPUT_MS = 1000;


const { check, end } = checks();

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

const chromium = await launchChromium();
const { browser } = chromium;

const docOf = (page) => page.evaluate(() => window.kivo.editor.state.doc.toString());
const replaceDoc = (page, text) =>
  page.evaluate((t) => window.kivo.editor.dispatch({ changes: { from: 0, to: window.kivo.editor.state.doc.length, insert: t } }), text);
const textOf = (page) => page.evaluate(() => window.kivo.terminalText());
const waitFor = async (page, what, test, fragment, timeout) => {
  try {
    await page.waitForFunction(test, { timeout, polling: 50 }, fragment);
  } catch {
    const seen = await page.evaluate(() => [document.getElementById("etat").textContent, window.kivo.terminalText().slice(-300)]);
    throw new Error(`${what} sans ${JSON.stringify(fragment)} : ${JSON.stringify(seen)}`);
  }
};
const waitText = (page, fragment, timeout = 10000) =>
  waitFor(page, "terminal", (f) => window.kivo.terminalText().includes(f), fragment, timeout);
const waitStatus = (page, fragment, timeout = 10000) =>
  waitFor(page, "état", (f) => document.getElementById("etat").textContent.includes(f), fragment, timeout);

// Each page in a browser context of its own (its own storage) unless one is given.
async function openPage(url, { context, viewport = { width: 1400, height: 900 } } = {}) {
  const page = await (context ?? (await browser.createBrowserContext())).newPage();
  await page.setViewport(viewport);
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  await page.goto(url);
  await page.waitForFunction(() => window.kivo && window.kivo.timings.ready !== null, { timeout: 10000 });
  return { page, problems };
}

// KIVO_TEST_ONLY=regex runs only the matching steps, while working on the page.
async function step(name, body) {
  if (process.env.KIVO_TEST_ONLY && !new RegExp(process.env.KIVO_TEST_ONLY).test(name)) return;
  try {
    await body();
  } catch (error) {
    check(name, false, error.message.split("\n")[0]);
  }
}

try {
  await step("build de l'interpréteur", async () => {
    const { page } = await openPage(fileUrl);
    const build = await page.evaluate(() => window.kivo.build);
    const expected = process.env.KIVO_SANS_JSPI === "1" ? "asyncify" : "jspi";
    check(`la page prend le build ${expected} (${expected === "jspi" ? "le navigateur a JSPI" : "navigateur sans JSPI"})`, build === expected, build);
    await page.close();
  });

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

  await step("tirages après 2038", async () => {
    if (!nativeKivo) return;
    // Seeds past 2^31 (2038) and past 2^32 (2106): the clock is read in 64 bits, the
    // seed taken as the C library takes it.
    const source = "ki.nombre.pet\nki.nombre.titan";
    for (const clock of [2147483653, 4294967301]) {
      const native = spawnSync(nativeKivo, ["-"], { input: source, env: { ...process.env, LD_PRELOAD: fakeClock, KIVO_TEST_TIME: String(clock) } });
      const printed = await page.evaluate((text, at) => window.kivo.run(text, { rapide: true, horloge: at }), source, clock);
      check(`tirages à l'horloge ${clock}: comme en natif`, printed === native.stdout.toString("utf8"), printed.slice(0, 80));
    }
  });

  await step("lien partagé et quizz", async () => {
    const source = "ki.quizz('Capitale de la France?', 'Paris')";
    const link = `${fileUrl}#code=${Buffer.from(source).toString("base64url")}`;
    const shared = await openPage(link);
    const doc = await shared.page.evaluate(() => document.querySelector(".cm-content").innerText);
    check("lien partagé: le script est dans l'éditeur", doc.trim() === source, JSON.stringify(doc));
    // The texts are coloured once the interpreter's reading of them comes back.
    await shared.page.waitForFunction(() => [...document.querySelectorAll(".cm-line span")].some((s) => s.textContent === "'Paris'"), { timeout: 10000 }).catch(() => {});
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
  await step("brouillon et Mes programmes", async () => {
    const context = await browser.createBrowserContext();
    const { page: draft } = await openPage(fileUrl, { context });
    const typing = "ki.variable mon_nom = 'Lea'\nki.console(mon_nom)";
    await replaceDoc(draft, typing);
    await draft.reload();
    await draft.waitForFunction(() => window.kivo && window.kivo.timings.ready !== null, { timeout: 10000 });
    check("brouillon: gardé après un rechargement", (await docOf(draft)) === typing, JSON.stringify(await docOf(draft)));
    // A shared link opens beside the draft, never over it, and leaves the address.
    const source = "ki.console('partagé')";
    await draft.goto(`${fileUrl}#code=${Buffer.from(source).toString("base64url")}`);
    await draft.waitForFunction(() => window.kivo && window.kivo.timings.ready !== null, { timeout: 10000 });
    const names = () => draft.$$eval("#programmes option", (options) => options.map((o) => o.textContent));
    check("lien partagé: ouvert comme un nouveau programme", (await docOf(draft)) === source && (await names()).join() === "bonjour.ki,partagé.ki", (await names()).join());
    await draft.reload();
    await draft.waitForFunction(() => window.kivo && window.kivo.timings.ready !== null, { timeout: 10000 });
    await draft.select("#programmes", "0");
    check("lien partagé puis rechargement: le brouillon est intact", (await docOf(draft)) === typing && (await names()).length === 2);
    // Two tabs: a link opened in another tab, then more typing here: both are kept.
    const { page: other } = await openPage(`${fileUrl}#code=${Buffer.from("ki.console('autre onglet')").toString("base64url")}`, { context });
    await other.waitForFunction(() => window.kivo.timings.ready !== null);
    await draft.select("#programmes", "0");
    await replaceDoc(draft, `${typing}\nki.console('encore')`);
    await draft.reload();
    await draft.waitForFunction(() => window.kivo && window.kivo.timings.ready !== null, { timeout: 10000 });
    const kept = await draft.evaluate(() => [...document.querySelectorAll("#programmes option")].map((o) => o.textContent));
    await draft.select("#programmes", "0");
    check("deux onglets: ni le programme de l'autre ni la frappe d'ici ne se perdent",
      kept.includes("partagé-2.ki") && (await docOf(draft)).endsWith("ki.console('encore')"), kept.join());
    await other.close();
    // New, rename, download, open a file, delete.
    draft.on("dialog", (dialog) => (dialog.type() === "prompt" ? dialog.accept("essai") : dialog.accept()));
    await draft.evaluate(() => {
      window.downloads = [];
      HTMLAnchorElement.prototype.click = function () {
        window.downloads.push(fetch(this.href).then((r) => r.text()).then((text) => ({ name: this.download, text })));
      };
    });
    const menu = async (id) => {
      await draft.click("#menu-programmes summary");
      await draft.click(`#${id}`);
    };
    await menu("nouveau");
    await menu("renommer");
    await replaceDoc(draft, "ki.console('essai')");
    await menu("telecharger");
    const [downloaded] = await draft.evaluate(() => Promise.all(window.downloads));
    check("Télécharger: le programme en .ki", downloaded.name === "essai.ki" && downloaded.text === "ki.console('essai')", JSON.stringify(downloaded));
    const work = mkdtempSync(join(tmpdir(), "kivo-open-"));
    writeFileSync(join(work, "salut.kim"), "ki.fonction(kiv.salut, 'ki.console('Salut du module')')\n");
    writeFileSync(join(work, "ouvert.ki"), "ki.lire.module('salut.kim')\nkiv.salut()\n");
    await (await draft.$("#ouvrir")).uploadFile(join(work, "ouvert.ki"));
    await draft.waitForFunction(() => document.querySelector("#programmes option:checked").textContent === "ouvert.ki");
    await (await draft.$("#ouvrir")).uploadFile(join(work, "salut.kim"));
    await draft.waitForFunction(() => document.querySelectorAll("#onglets [role=tab]").length === 2);
    rmSync(work, { recursive: true, force: true });
    await draft.click("#onglets [role=tab]");
    await draft.click("#executer");
    await waitStatus(draft, "Terminé.");
    check("Ouvrir: un .ki et son module .kim, lu par ki.lire.module", (await textOf(draft)).includes("Salut du module"));
    await menu("supprimer");
    check("Supprimer: le programme n'est plus dans la liste", !(await names()).includes("ouvert.ki") && (await names()).includes("essai.ki"), (await names()).join());
    // An example that reads a module brings it.
    await draft.select("#exemples", "fonctions_boucles.ki");
    const tabs = await draft.$$eval("#onglets [role=tab]", (t) => t.map((e) => e.textContent));
    check("exemple à module: le module est à côté", tabs.join() === "fonctions_boucles.ki,examples/module_salutations.kim", tabs.join());
    const printed = await draft.evaluate(() =>
      window.kivo.run("ki.lire.module('outils.kim')\nkiv.dire()", { files: { "outils.kim": "ki.fonction(kiv.dire, 'ki.console('dit')')" } }),
    );
    check("kivo.run: files donne des modules", printed.includes("dit\n"), JSON.stringify(printed));
    await context.close();
  });

  await step("partage compressé", async () => {
    const { page: sharing } = await openPage(servedUrl);
    // A 3 kB program of real lines: the examples, one after another.
    let program = "";
    for (const name of readdirSync(examplesDir).filter((n) => n.endsWith(".ki")).sort()) {
      for (const line of readFileSync(join(examplesDir, name), "utf8").split("\n")) if (program.length + line.length < 3000) program += line + "\n";
    }
    await replaceDoc(sharing, program);
    await sharing.click("#partager");
    await waitStatus(sharing, "prêt");
    const link = await sharing.$eval("#lien", (field) => field.value);
    figures.shareLink3kB = link.length;
    const plainLength = Buffer.from(program).toString("base64url").length;
    check("Partager: lien court pour 3 ko de code (moitié de l'ancien)", link.length * 2 < plainLength, `${program.length} octets → ${link.length} caractères (ancien : ${plainLength})`);
    const { page: opened } = await openPage(link);
    check("Partager: le lien compressé redonne le programme", (await docOf(opened)) === program);
    await opened.close();
    // Past the limit, a French message and no link (random lines do not compress).
    let big = "";
    let seed = 7;
    while (big.length < 2.4e6) {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      big += `ki.console('${seed.toString(36)}${(seed * 7).toString(36)}')\n`;
    }
    await replaceDoc(sharing, big);
    await sharing.click("#partager");
    await waitStatus(sharing, "trop long");
    check("Partager: un programme trop long est refusé en clair", await sharing.$eval("#partage", (p) => p.hidden));
    await sharing.close();
    const { page: local } = await openPage(fileUrl);
    await local.click("#partager");
    await waitStatus(local, "ne marche que sur cet ordinateur");
    check("Partager depuis le disque: la page le dit", true);
    const label = await local.$eval("#exemples", (menu) => [...menu.options].map((o) => o.textContent).find((t) => t.startsWith("package_demo.ki")));
    check("exemple natif marqué", label === "package_demo.ki (ordinateur seulement)", label);
    await local.close();
  });

  await step("terminal lisible", async () => {
    for (const scale of [1, 2]) {
      const { page: sharp } = await openPage(fileUrl, { viewport: { width: 1280, height: 720, deviceScaleFactor: scale } });
      await sharp.evaluate(() => window.kivo.run("ki.console('mon_nom ____ gjpqy')"));
      const row = await sharp.evaluate(() => {
        const line = [...document.querySelectorAll(".xterm-rows > div")].find((d) => d.textContent.includes("mon_nom"));
        const box = line.getBoundingClientRect();
        return { x: box.x, y: box.y, height: box.height, cell: line.firstElementChild.getBoundingClientRect().width / 18 };
      });
      const shot = readPng(Buffer.from(await sharp.screenshot({ clip: { x: row.x, y: row.y, width: row.cell * 18, height: row.height } })));
      // Something bright in the cells of each underscore and of the descenders.
      const inked = (cell) => {
        for (let y = 0; y < shot.height; y++) {
          for (let x = Math.ceil(cell * row.cell * scale); x < Math.floor((cell + 1) * row.cell * scale); x++) {
            const [r, g, b] = shot.pixel(x, y);
            if (r + g + b > 360) return true;
          }
        }
        return false;
      };
      const hidden = [3, 8, 9, 10, 11, 13, 14, 15, 16, 17].filter((cell) => !inked(cell));
      check(`terminal: soulignés et jambages visibles (rapport de pixels ${scale})`, hidden.length === 0, hidden.length ? `cases vides: ${hidden}` : "");
      await sharp.close();
    }
    const { page: term } = await openPage(fileUrl, { viewport: { width: 1280, height: 720 } });
    const colours = ["RED", "GREEN", "YELLOW", "BLUE", "MAGENTA", "CYAN", "WHITE", "BLACK", "PINK", "ORANGE", "PURPLE", "BROWN"];
    await term.evaluate((names) => window.kivo.run(names.map((n) => `ki.color.console('${n}')\nki.console('couleur ${n}')`).join("\n") + "\nki.consol('x')"), colours);
    const ratios = await term.evaluate(() => {
      const luminance = (colour) => {
        const [r, g, b] = colour.match(/\d+/g).map(Number).map((v) => v / 255).map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
      };
      const hex = window.kivo.terminal.options.theme.background;
      const background = luminance(`rgb(${[1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16))})`);
      const out = {};
      for (const span of document.querySelectorAll(".xterm-rows span")) {
        const text = span.textContent.trim();
        if (!text.startsWith("couleur") && !text.startsWith("ERREUR")) continue;
        const light = luminance(getComputedStyle(span).color);
        out[text] = Math.round(((Math.max(light, background) + 0.05) / (Math.min(light, background) + 0.05)) * 100) / 100;
      }
      return out;
    });
    const weak = Object.entries(ratios).filter(([, ratio]) => ratio < 4.5);
    check("terminal: chaque couleur et le rouge d'erreur à 4,5:1 au moins", Object.keys(ratios).length === colours.length + 1 && weak.length === 0, JSON.stringify(weak.length ? weak : ratios));
    // Sized to its pane, following the newest line, a separator between runs.
    await term.evaluate(() => window.kivo.run("ki.for(i, 1, 200)\nki.console('ligne' + i)", { rapide: true }));
    const fitted = await term.evaluate(() => {
      const pane = document.getElementById("terminal").getBoundingClientRect();
      const screen = document.querySelector(".xterm-screen").getBoundingClientRect();
      const rows = [...document.querySelectorAll(".xterm-rows > div")].map((d) => d.textContent.trim());
      return { inside: screen.right <= pane.right + 1 && screen.bottom <= pane.bottom + 1, last: rows.filter(Boolean).pop() };
    });
    check("terminal: à la taille de son panneau, la dernière ligne en vue", fitted.inside && fitted.last === "ligne 200", JSON.stringify(fitted));
    check("terminal: un séparateur entre deux exécutions", (await textOf(term)).includes("──── programme.ki ────"));
    await term.click("#effacer");
    await term.click("#executer");
    await waitStatus(term, "Terminé.");
    check("« Terminé. » une fois la sortie affichée", await term.evaluate(() => document.querySelector(".xterm-rows").textContent.includes("Bienvenue dans Kivo")));
    await term.close();
  });

  await step("mise en page", async () => {
    for (const viewport of [{ width: 375, height: 667, isMobile: true, hasTouch: true }, { width: 1280, height: 720 }]) {
      const where = `${viewport.width}×${viewport.height}`;
      const { page: laid } = await openPage(fileUrl, { viewport });
      await replaceDoc(laid, `${"ki.console('ligne')\n".repeat(60)}ki.input(nom, 'Ton nom ? ')`);
      await laid.click("#executer");
      await waitStatus(laid, "attend une réponse");
      await laid.waitForFunction(() => [...document.querySelectorAll(".xterm-rows > div")].some((d) => d.textContent.includes("Ton nom ?")), { timeout: 3000 }).catch(() => {});
      const layout = await laid.evaluate(() => {
        const box = (element) => element.getBoundingClientRect();
        const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
        const inView = (r) => r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;
        const panes = ["zone-editeur", "terminal"].map((id) => box(document.getElementById(id)));
        const controls = [...document.querySelectorAll("nav > button, nav > label, nav > details, #etat")].map((e) => [e.id || e.textContent.trim(), box(e)]);
        const pane = box(document.getElementById("terminal"));
        const question = [...document.querySelectorAll(".xterm-rows > div")].find((d) => d.textContent.includes("Ton nom ?"));
        return {
          wide: document.documentElement.scrollWidth > innerWidth,
          hidden: controls.filter(([, r]) => !inView(r)).map(([n]) => n),
          covered: controls.filter(([, r]) => panes.some((p) => overlap(p, r))).map(([n]) => n),
          question: question ? box(question).bottom <= pane.bottom + 1 && box(question).top >= pane.top : false,
          screen: box(document.querySelector(".xterm-screen")).bottom <= pane.bottom + 1,
          stacked: panes[0].bottom <= panes[1].top || panes[0].right <= panes[1].left,
        };
      });
      const ok = !layout.wide && layout.hidden.length === 0 && layout.covered.length === 0 && layout.question && layout.screen && layout.stacked;
      check(`mise en page ${where}: tout en vue, rien ne couvre l'état ni les boutons, la question visible`, ok, JSON.stringify(layout));
      await laid.keyboard.type("Lea");
      await laid.keyboard.press("Enter");
      await waitStatus(laid, "Terminé.");
      await laid.close();
    }
  });

  await step("clavier et lecteurs d'écran", async () => {
    const { page: keys } = await openPage(fileUrl, { viewport: { width: 1280, height: 720 } });
    const focusedIn = (id) => keys.evaluate((i) => document.getElementById(i).contains(document.activeElement), id);
    await keys.click(".cm-content");
    await keys.keyboard.press("Tab");
    const tabIndents = await focusedIn("editeur");
    await keys.keyboard.press("Escape");
    await keys.keyboard.press("Tab");
    check("clavier: Tab indente, Échap puis Tab sort de l'éditeur", tabIndents && !(await focusedIn("editeur")));
    await keys.click("#console");
    await waitText(keys, "kivo> ");
    await keys.keyboard.press("Tab");
    const tabStays = await focusedIn("terminal");
    await keys.keyboard.press("Escape");
    await keys.keyboard.press("Tab");
    check("clavier: Échap puis Tab sort du terminal", tabStays && !(await focusedIn("terminal")));
    await keys.click("#arreter");
    await keys.click("#effacer");
    await keys.focus("#partager");
    await keys.keyboard.down("Control");
    await keys.keyboard.press("Enter");
    await keys.keyboard.up("Control");
    await waitStatus(keys, "Terminé.");
    check("clavier: Ctrl+Entrée exécute depuis n'importe où", (await textOf(keys)).includes("Bienvenue dans Kivo"));
    const said = await keys.$eval("#astuce", (e) => e.offsetParent !== null && e.textContent);
    check("clavier: la sortie par Échap puis Tab est dite à l'écran", typeof said === "string" && said.includes("Échap puis Tab"), String(said));
    await keys.focus("#executer");
    await keys.keyboard.press("Tab");
    const outline = await keys.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
    check("clavier: le focus se voit", outline !== "none", outline);
    const reader = await keys.evaluate(() => ({
      tree: document.querySelector(".xterm-accessibility-tree") !== null,
      label: document.querySelector(".xterm-helper-textarea").getAttribute("aria-label"),
    }));
    check("lecteur d'écran: le terminal est lisible, sa saisie nommée en français", reader.tree && reader.label === "Saisie du terminal", JSON.stringify(reader));
    await keys.addScriptTag({ path: resolve(here, "..", "node_modules", "axe-core", "axe.min.js") });
    const serious = await keys.evaluate(async () =>
      (await window.axe.run(document)).violations.filter((v) => v.impact === "serious" || v.impact === "critical").map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`),
    );
    check("axe-core: aucune violation sérieuse ou critique", serious.length === 0, serious.join("; "));
    await keys.close();
  });

  await step("console: Ctrl+C, historique, Tab", async () => {
    const { page: shell, problems } = await openPage(fileUrl, { viewport: { width: 1280, height: 720 } });
    const count = async (fragment) => (await textOf(shell)).split(fragment).length - 1;
    const enter = async (line) => {
      await shell.keyboard.type(line);
      await shell.keyboard.press("Enter");
    };
    const ctrlC = async () => {
      await shell.keyboard.down("Control");
      await shell.keyboard.press("c");
      await shell.keyboard.up("Control");
    };
    // A module beside the program, whose function pauses: Ctrl+C inside a kiv. call.
    shell.on("dialog", (dialog) => dialog.accept("attente.kim"));
    await shell.click("#menu-programmes summary");
    await shell.click("#ajouter-module");
    await replaceDoc(shell, "ki.fonction(kiv.attendre, 'ki.delai(60000)')\n");
    await shell.click("#console");
    await waitText(shell, "kivo> ");
    await enter("ki.variable garde = 'gardé'");
    await enter("ki.delai(60000)");
    await new Promise((done) => setTimeout(done, 300));
    // With text selected, Ctrl+C copies it and the pause goes on.
    await shell.evaluate(() => {
      window.copied = [];
      navigator.clipboard.writeText = async (text) => window.copied.push(text);
      window.kivo.terminal.select(0, 0, 12);
    });
    await ctrlC();
    const copied = await shell.evaluate(() => window.copied);
    check("console: Ctrl+C copie la sélection sans interrompre", copied.length === 1 && copied[0].length > 0 && !(await textOf(shell)).includes("interrompue"), JSON.stringify(copied));
    await ctrlC();
    await waitText(shell, "Instruction interrompue");
    await enter("ki.console(garde)");
    await waitText(shell, "gardé\n");
    check("console: Ctrl+C interrompt l'instruction et garde les variables", (await count("gardé\n")) === 1);
    await shell.keyboard.press("ArrowUp");
    await shell.keyboard.press("Enter");
    await shell.waitForFunction(() => window.kivo.terminalText().split("gardé\n").length === 3, { timeout: 5000 });
    check("console: Haut rappelle la ligne précédente", true);
    await shell.keyboard.type("ki.cons");
    await shell.keyboard.press("Tab");
    await shell.keyboard.type("(gar");
    await shell.keyboard.press("Tab");
    await shell.keyboard.type(")");
    await shell.keyboard.press("Enter");
    await shell.waitForFunction(() => window.kivo.terminalText().split("gardé\n").length === 4, { timeout: 5000 });
    check("console: Tab complète la commande et la variable", (await textOf(shell)).includes("kivo> ki.console(garde)"));
    // Interrupted inside a function, the session still knows where it is.
    await enter("ki.lire.module('attente.kim')");
    await enter("kiv.attendre()");
    await waitText(shell, "Source: attente.kim");
    await new Promise((done) => setTimeout(done, 300));
    await ctrlC();
    await shell.waitForFunction(() => window.kivo.terminalText().split("Instruction interrompue").length === 3, { timeout: 5000 });
    await enter("ki.console(inconnue)");
    await waitText(shell, "💡 <invite>:8: inconnue n'existe pas encore");
    check("console: Ctrl+C dans une fonction kiv., la ligne suivante est à sa place", true);
    check("console: aucune erreur de page", problems.length === 0, problems.join("; "));
    await shell.close();
  });

  await step("vérificateur dans l'éditeur", async () => {
    const { page: lint } = await openPage(fileUrl, { viewport: { width: 1280, height: 720 } });
    // A slip's sure mend, one click in its tooltip, as in the editors.
    await replaceDoc(lint, "ki.consol('a')\n");
    await lint.waitForFunction(() => document.querySelector(".cm-lintRange-error")?.textContent === "ki.consol", { timeout: 5000 });
    const slip = await lint.evaluate(() => {
      const box = document.querySelector(".cm-lintRange-error").getBoundingClientRect();
      return { x: box.x + 4, y: box.y + box.height / 2 };
    });
    await lint.mouse.move(slip.x, slip.y);
    await lint.waitForSelector(".cm-diagnosticAction", { timeout: 5000 });
    const offer = await lint.$eval(".cm-diagnosticAction", (e) => e.textContent);
    await lint.click(".cm-diagnosticAction");
    await lint.waitForFunction(() => window.kivo.editor.state.doc.toString() === "ki.console('a')\n", { timeout: 5000 }).catch(() => {});
    const mended = await lint.evaluate(() => window.kivo.editor.state.doc.toString());
    check("lint : la correction sûre d'un piège, en un clic", offer === "Remplacer par ki.console" && mended === "ki.console('a')\n", JSON.stringify({ offer, mended }));
    await lint.mouse.move(5, 5);
    await replaceDoc(lint, "ki.console('a')\nki.console(prenom)\nki.math(2 + 3 * 4)\n");
    await lint.waitForSelector(".cm-lintRange", { timeout: 5000 });
    const marks = await lint.evaluate(() => ({
      ranges: [...document.querySelectorAll(".cm-lintRange-error")].map((e) => e.textContent),
      gutter: document.querySelectorAll(".cm-lint-marker-error").length,
    }));
    check("lint: les erreurs du vérificateur soulignées, marquées dans la marge", marks.ranges.join() === "prenom,*" && marks.gutter === 2, JSON.stringify(marks));
    const at = await lint.evaluate(() => {
      const span = [...document.querySelectorAll(".cm-line span")].find((e) => e.textContent === "ki.math");
      const box = span.getBoundingClientRect();
      return { x: box.x + 5, y: box.y + box.height / 2 };
    });
    await lint.mouse.move(at.x, at.y);
    await lint.waitForSelector(".aide-kivo", { timeout: 5000 });
    const help = await lint.$eval(".aide-kivo", (e) => e.textContent);
    check("survol: l'aide de kivo --aide pour la commande", help.startsWith("ki.math (") && help.includes("Exemples"), help.slice(0, 60));
    await lint.mouse.move(5, 5);
    await lint.evaluate(() => window.kivo.editor.dispatch({ selection: { anchor: window.kivo.editor.state.doc.length } }));
    await lint.focus(".cm-content");
    await lint.keyboard.type("ki.variable nombre = 3\n");
    // The names come from the checker's outline, a moment after typing.
    await new Promise((done) => setTimeout(done, 800));
    await lint.keyboard.type("ki.console(nom");
    await lint.waitForSelector(".cm-tooltip-autocomplete", { timeout: 5000 });
    const offered = await lint.$$eval(".cm-tooltip-autocomplete li", (items) => items.map((i) => i.textContent));
    check("complétion: les variables du programme", offered.some((o) => o.startsWith("nombre")), offered.join());
    await lint.keyboard.press("Escape");
    await lint.click("#executer");
    await waitStatus(lint, "Terminé.");
    const link = await lint.evaluate(() => {
      const row = [...document.querySelectorAll(".xterm-rows > div")].find((d) => d.textContent.includes("bonjour.ki:3"));
      const box = row.getBoundingClientRect();
      const cell = box.width / window.kivo.terminal.cols;
      // "💡 " takes three cells, then the place.
      return { x: box.x + cell * 6, y: box.y + box.height / 2 };
    });
    await lint.mouse.move(link.x, link.y);
    await new Promise((done) => setTimeout(done, 200));
    await lint.mouse.click(link.x, link.y);
    const selected = await lint.evaluate(() => {
      const state = window.kivo.editor.state;
      return state.doc.lineAt(state.selection.main.head).number;
    });
    await lint.waitForSelector(".cm-lintRange-info", { timeout: 5000 }).catch(() => {});
    // The lines holding a run's mark (an error of the checker may cut it in pieces).
    const info = await lint.evaluate(() =>
      [...document.querySelectorAll(".cm-line")].map((line, i) => (line.querySelector(".cm-lintRange-info") ? i + 1 : 0)).filter(Boolean),
    );
    check("explications: marquées sur leur ligne dans l'éditeur après l'exécution", [2, 3].every((n) => info.includes(n)) && !info.includes(1) && !info.includes(4), JSON.stringify(info));
    check("explications: affichées avec la ligne, un clic y mène dans l'éditeur", (await textOf(lint)).includes("💡 bonjour.ki:2: prenom n'existe pas encore") && selected === 3, `ligne ${selected}`);
    const told = await textOf(lint);
    check("explications: l'aide nommée est celle de la page, pas une commande kivo", told.includes("💡 bonjour.ki:3: une seule opération par calcul") && told.includes("fiche ki.math (onglet Référence") && !told.includes("kivo --aide"), told.slice(-300));
    await lint.close();
  });

  await step("vitesse", async () => {
    if (!nativeKivo) return;
    // The benchmark's straight-line workload (120,000 statements), natively to a file
    // and in the page (until its output is drawn), one after the other, five times each.
    const work = mkdtempSync(join(tmpdir(), "kivo-bench-"));
    execFileSync("bash", [resolve(here, "..", "..", "bench", "workload.sh"), "20000", work]);
    const script = readFileSync(join(work, "work-20000.ki"), "utf8");
    const { page: fast } = await openPage(fileUrl, { viewport: { width: 1280, height: 720 } });
    const native = [];
    const inPage = [];
    for (let i = 0; i < 6; i++) {
      const out = openSync(join(work, "sortie"), "w");
      const started = process.hrtime.bigint();
      spawnSync(nativeKivo, ["work-20000.ki"], { cwd: work, stdio: ["ignore", out, "ignore"] });
      const nativeMs = Number(process.hrtime.bigint() - started) / 1e6;
      closeSync(out);
      await fast.click("#effacer");
      // A learner's runs are seconds apart: the spare worker is ready by then.
      await new Promise((done) => setTimeout(done, 300));
      const pageMs = await fast.evaluate(async (text) => {
        const started = performance.now();
        await window.kivo.run(text, { rapide: true });
        return performance.now() - started;
      }, script);
      // The first round warms the page's compiled code up, as a learner's first run does.
      if (i > 0) {
        native.push(nativeMs);
        inPage.push(pageMs);
      }
    }
    figures.benchPageLastRun = await fast.evaluate(() => window.kivo.lastRun.timing);
    // A flood of output: the page answers within a frame or two, and Arrêter stops it.
    await fast.click("#rapide");
    await replaceDoc(fast, "ki.for(i, 1, 100000000)");
    await fast.click("#executer");
    await waitText(fast, "Itération i = ");
    const answers = [];
    for (let i = 0; i < 5; i++) {
      const asked = Date.now();
      await fast.evaluate(() => new Promise((done) => requestAnimationFrame(done)));
      answers.push(Date.now() - asked);
    }
    await fast.click("#arreter");
    await waitStatus(fast, "Arrêté.", 2000);
    figures.floodFrameMs = Math.max(...answers);
    check("flot de sortie: la page répond et s'arrête", figures.floodFrameMs < 250, `${answers.join(", ")} ms par image`);
    rmSync(work, { recursive: true, force: true });
    const median = (values) => values.sort((a, b) => a - b)[values.length >> 1];
    figures.benchNativeMs = Math.round(median(native) * 10) / 10;
    figures.benchPageMs = Math.round(median(inPage));
    figures.benchRatio = Math.round((median(inPage) / median(native)) * 10) / 10;
    // The goal is 4 times at most; on a machine shared with other builds the figure
    // moves by a third, so the check only fails at twice the goal, where a real
    // regression (a callback per byte, a slower build) lands.
    check(`vitesse: la page à ${figures.benchRatio} fois le temps natif (but : 4 au plus ; échec au-delà de 8)`, figures.benchRatio <= 8,
      `${figures.benchPageMs} ms contre ${figures.benchNativeMs} ms en natif`);
    await fast.close();
  });

  await step("flot de sortie: les dernières lignes gardées", async () => {
    // Frames of a flood are parsed for the screen only once the scrollback is full;
    // what it owes must be there once the flood pauses and at the end: the kept text
    // is the output's last lines, none missing.
    const { page: flood } = await openPage(fileUrl, { viewport: { width: 1280, height: 720 } });
    const count = 150000;
    const lines = Array.from({ length: count }, (_, i) => `ki.console('ligne ${i + 1}')`);
    const run = flood.evaluate((text) => window.kivo.run(text), `${lines.join("\n")}\nki.delai(3000)\nki.console('fin')\n`);
    const kept = async () => {
      const lines = (await textOf(flood)).split("\n");
      const numbers = lines.map((line) => Number(/^ligne (\d+)$/.exec(line)?.[1] ?? NaN)).filter((n) => !Number.isNaN(n));
      const gaps = numbers.filter((n, i) => i > 0 && n !== numbers[i - 1] + 1).length;
      return { lines, numbers, gaps, rows: await flood.evaluate(() => window.kivo.terminal.rows) };
    };
    const whole = ({ lines, numbers, gaps, rows }, last) =>
      gaps === 0 && numbers[numbers.length - 1] === count && numbers.length >= 2000 + rows - 3 && lines[lines.length - 1] === last;
    await waitText(flood, `ligne ${count}`, 20000);
    // The scrollback is written at the first quiet frame: on a loaded machine that
    // frame may come after the last line shows, so the pause's text is waited for.
    let paused = await kept();
    for (const until = Date.now() + 2500; !whole(paused, `ligne ${count}`) && Date.now() < until; paused = await kept()) {
      await new Promise((done) => setTimeout(done, 50));
    }
    await run;
    const ended = await kept();
    check("flot de sortie: pendant une pause, le défilement a toutes les dernières lignes", whole(paused, `ligne ${count}`),
      `${paused.numbers.length} lignes, ${paused.gaps} trous, dernière ${JSON.stringify(paused.lines.at(-1))}`);
    check("flot de sortie: à la fin, le défilement a toutes les dernières lignes", whole(ended, "fin"),
      `${ended.numbers.length} lignes, ${ended.gaps} trous, dernière ${JSON.stringify(ended.lines.at(-1))}`);
    await flood.close();
  });

  await step("aide dans la page", async () => {
    const { page: helped, problems } = await openPage(fileUrl, { viewport: { width: 1280, height: 720 } });
    await helped.click("#aide");
    await helped.waitForSelector("#contenu-aide .essayer");
    const steps = await helped.$$eval("#contenu-aide h3", (h) => h.map((e) => e.textContent));
    await helped.click("#contenu-aide .essayer");
    await waitStatus(helped, "Terminé.");
    const program = await helped.$eval("#programmes option:checked", (o) => o.textContent);
    check("aide: le cours, « Essayer » ouvre et lance l'exemple de l'étape",
      steps[0] === "Afficher un texte" && program === "01_afficher.ki" && (await textOf(helped)).includes("Je découvre Kivo."), `${steps[0]} / ${program}`);
    await helped.click("#onglet-reference");
    const titles = await helped.$$eval("#contenu-aide h5", (h) => h.map((e) => e.textContent));
    const tries = await helped.$$eval("#contenu-aide .essayer", (b) => b.length);
    check("aide: la référence, chaque commande avec ses exemples à essayer", titles.includes("ki.console") && titles.length >= 70 && tries >= 70, `${titles.length} commandes, ${tries} exemples`);
    const serious = await (async () => {
      await helped.addScriptTag({ path: resolve(here, "..", "node_modules", "axe-core", "axe.min.js") });
      return helped.evaluate(async () =>
        (await window.axe.run(document)).violations.filter((v) => v.impact === "serious" || v.impact === "critical").map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).slice(0, 3).join(", ")}`),
      );
    })();
    check("axe-core, panneau d'aide ouvert: aucune violation sérieuse ou critique", serious.length === 0, serious.join("; "));
    check("aide: aucune erreur de page", problems.length === 0, problems.join("; "));
    await helped.close();
  });

} finally {
  await chromium.close();
  server.close();
}

console.log(`chiffres: ${JSON.stringify(figures)}`);
end("navigateur");
