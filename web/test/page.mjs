// The page where learners meet it, in headless Chromium: the editor colours texts
// where the interpreter reads them; the programs kept in the browser survive a
// damaged entry and a second tab; a link that cannot open says so and leaves the
// draft alone.
//   node web/test/page.mjs KIVO
// (KIVO, the native binary: the page's exercise reader must answer as it does.)
import { checks, launchChromium } from "./chromium.mjs";
import { spawnSync } from "node:child_process";
import { createServer } from "node:http";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { deflateRawSync } from "node:zlib";

const here = dirname(fileURLToPath(import.meta.url));
const dist = resolve(here, "..", "dist");
const fileUrl = pathToFileURL(join(dist, "index.html")).href;
const nativeKivo = process.argv[2] ? resolve(process.argv[2]) : null;
const { check, end } = checks();

// The page served on the loopback, for what differs from a page opened from disk.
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

const chromium = await launchChromium();
const { browser } = chromium;

const status = (page) => page.$eval("#etat", (e) => e.textContent);
const waitStatus = async (page, fragment, timeout = 10000) => {
  try {
    await page.waitForFunction((f) => document.getElementById("etat").textContent.includes(f), { timeout, polling: 50 }, fragment);
  } catch {
    throw new Error(`état sans ${JSON.stringify(fragment)} : ${JSON.stringify(await status(page))}`);
  }
};
const docOf = (page) => page.evaluate(() => window.kivo.editor.state.doc.toString());
const typeAtEnd = (page, text) =>
  page.evaluate((t) => window.kivo.editor.dispatch({ changes: { from: window.kivo.editor.state.doc.length, insert: t } }), text);
const programNames = (page) => page.$$eval("#programmes option", (options) => options.map((o) => o.textContent));
const stored = (page) =>
  page.evaluate(() => Object.fromEntries(Object.keys(localStorage).filter((k) => k.startsWith("kivo.")).map((k) => [k, localStorage.getItem(k)])));
const programsStored = (all) => Object.entries(all).filter(([k]) => k.startsWith("kivo.programme.")).map(([, v]) => JSON.parse(v));

async function openPage(url, { context, viewport = { width: 1280, height: 800 }, before } = {}) {
  const page = await (context ?? (await browser.createBrowserContext())).newPage();
  await page.setViewport(viewport);
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  if (before) await page.evaluateOnNewDocument(...before);
  await page.goto(url);
  await page.waitForFunction(() => window.kivo && window.kivo.timings.ready !== null, { timeout: 15000 });
  return { page, problems };
}

// Links deflated as the page makes them.
const z = (payload) => `#z=${deflateRawSync(Buffer.from(typeof payload === "string" ? payload : JSON.stringify(payload))).toString("base64url")}`;

async function step(name, body) {
  try {
    await body();
  } catch (error) {
    check(name, false, error.message);
  }
}

// Texts with apostrophes: what the editor colours as texts, quotes included, and what
// the interpreter prints for the same program, which shows it read them so.
const readings = [
  { what: "apostrophe dans un texte", source: "ki.console('Je m'appelle Tom')", texts: ["'Je m'appelle Tom'"], prints: "Je m'appelle Tom\n" },
  {
    what: "ligne de départ de l'exercice 03",
    source: "ki.input(prenom, 'Comment t'appelles-tu ? ')",
    input: "Lea",
    texts: ["'Comment t'appelles-tu ? '"],
    prints: "Comment t'appelles-tu ? ",
  },
  {
    what: "morceaux joints par +",
    source: "ki.variable nom = 'L'ami'\nki.console('C'est' + nom + 'l'été, aujourd'hui ki.console 😀')",
    texts: ["'L'ami'", "'C'est'", "'l'été, aujourd'hui ki.console 😀'"],
    prints: "C'est L'ami l'été, aujourd'hui ki.console 😀\n",
  },
  { what: "deux apostrophes de suite", source: "ki.console('It''s')", texts: ["'It''s'"], prints: "It''s\n" },
  { what: "commentaire", source: "# c'est un commentaire\nki.console('ok')", texts: ["'ok'"], prints: "ok\n" },
  {
    what: "définition d'un module",
    source: "ki.lire.module('outils.kim')\nkiv.dire()",
    files: { "outils.kim": "# l'outil\nki.fonction(kiv.dire, 'ki.console('Aujourd'hui')')" },
    shown: "outils.kim",
    texts: ["'ki.console('Aujourd'hui')'"],
    prints: "Aujourd'hui\n",
  },
];
await step("couleurs des textes", async () => {
  const { page, problems } = await openPage(servedUrl);
  const marked = () => page.$$eval("#editeur .cm-kivo-texte", (spans) => spans.map((s) => s.textContent));
  for (const reading of readings) {
    const printed = await page.evaluate((r) => window.kivo.run(r.source, { input: r.input ?? "", files: r.files ?? {} }), reading);
    if (reading.shown) {
      await page.evaluate((hash) => (location.hash = hash), z({ source: reading.source, files: reading.files }));
      await waitStatus(page, "Programme reçu");
      await page.evaluate((name) => [...document.querySelectorAll("#onglets button")].find((b) => b.textContent === name).click(), reading.shown);
    } else {
      await page.evaluate((t) => window.kivo.editor.dispatch({ changes: { from: 0, to: window.kivo.editor.state.doc.length, insert: t } }), reading.source);
    }
    const wanted = JSON.stringify(reading.texts);
    await page.waitForFunction((w) => JSON.stringify([...document.querySelectorAll("#editeur .cm-kivo-texte")].map((s) => s.textContent)) === w, { timeout: 5000, polling: 50 }, wanted).catch(() => {});
    const seen = await marked();
    check(`couleurs, ${reading.what} : textes de l'interpréteur`, JSON.stringify(seen) === wanted && printed.includes(reading.prints), `${JSON.stringify(seen)}, affiche ${JSON.stringify(printed.slice(-60))}`);
  }
  // A command name inside a text takes the text's colour, not a command's.
  await page.click("#onglets button");
  await page.evaluate((t) => window.kivo.editor.dispatch({ changes: { from: 0, to: window.kivo.editor.state.doc.length, insert: t } }), "ki.console('a ki.console b')");
  await page.waitForSelector("#editeur .cm-kivo-texte span");
  const colours = await page.$eval("#editeur .cm-kivo-texte", (text) => [getComputedStyle(text).color, getComputedStyle(text.querySelector("span")).color]);
  check("un nom de commande dans un texte a la couleur du texte", colours[0] === colours[1], colours.join(" / "));
  check("couleurs : aucune erreur de script", problems.length === 0, problems.join("; "));
  await page.close();
});

// A phone held upright, touch only: an open exercise keeps room to write and to read.
await step("téléphone", async () => {
  for (const size of [{ width: 375, height: 667 }, { width: 414, height: 896 }]) {
    const where = `${size.width}×${size.height}`;
    const { page, problems } = await openPage(fileUrl, { viewport: { ...size, isMobile: true, hasTouch: true } });
    await page.select("#exercices", "03_saluer");
    await page.waitForFunction(() => !document.getElementById("panneau-exercice").hidden);
    const visible = (selector) => page.$eval(selector, (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== "hidden");
    const measure = () =>
      page.evaluate(() => {
        const box = (selector) => document.querySelector(selector).getBoundingClientRect();
        const rowHeight = box(".xterm-screen").height / window.kivo.terminal.rows;
        const terminal = box("#terminal");
        return {
          header: box("header").height / innerHeight,
          editorLines: document.querySelector(".cm-scroller").clientHeight / window.kivo.editor.defaultLineHeight,
          // Rows whole inside the pane, as the learner sees them.
          terminalLines: Math.floor((Math.min(terminal.bottom, innerHeight) - box(".xterm-screen").top) / rowHeight),
          wide: document.documentElement.scrollWidth > innerWidth,
        };
      });
    const laid = await measure();
    check(
      `${where} : en-tête ≤ 15 %, ≥ 6 lignes d'éditeur, ≥ 4 lignes de terminal, exercice ouvert`,
      laid.header <= 0.15 && laid.editorLines >= 6 && laid.terminalLines >= 4 && !laid.wide,
      `en-tête ${(laid.header * 100).toFixed(1)} %, éditeur ${laid.editorLines.toFixed(1)} lignes, terminal ${laid.terminalLines} lignes`,
    );
    // The instructions wait behind a labelled button, and come back with a tap.
    const folded = !(await visible(".ex-consigne")) && (await visible("#deplier-consigne")) && (await visible("#verifier"));
    await page.tap("#deplier-consigne");
    const shown = (await visible(".ex-consigne")) && (await page.$eval("#deplier-consigne", (b) => b.getAttribute("aria-expanded"))) === "true";
    await page.tap("#deplier-consigne");
    check(`${where} : la consigne repliée derrière « Consigne », Vérifier en vue`, folded && shown && !(await visible(".ex-consigne")));
    // Every control says what it is, on screen: no menu shows a bare "— choisir —".
    const anonymous = await page.evaluate(() =>
      [...document.querySelectorAll("header select, #panneau-exercice select")]
        .filter((menu) => menu.getClientRects().length > 0 && /^\s*(—|-)?\s*(choisir)?\s*(—|-)?\s*$/i.test(menu.selectedOptions[0]?.textContent ?? ""))
        .map((menu) => menu.id),
    );
    check(`${where} : chaque menu dit ce qu'il contient`, anonymous.length === 0, anonymous.join(", "));
    // The rest of the controls behind « Plus », closed again by a choice.
    const hiddenFirst = !(await visible("#partager"));
    await page.tap("#plus");
    const offered = await visible("#partager");
    // Every control there and in view has a name (axe-core: no serious or critical violation).
    await page.addScriptTag({ path: resolve(here, "..", "node_modules", "axe-core", "axe.min.js") });
    const serious = await page.evaluate(async () =>
      (await window.axe.run(document)).violations
        .filter((v) => v.impact === "serious" || v.impact === "critical")
        .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).slice(0, 3).join(", ")}`),
    );
    check(`${where} : axe-core, exercice ouvert et « Plus » déplié, sans violation sérieuse ou critique`, serious.length === 0, serious.join("; "));
    await page.tap("#effacer");
    check(`${where} : « Plus » ouvre et referme les autres commandes`, hiddenFirst && offered && !(await visible("#partager")));
    // The on-screen keyboard takes the lower half: the line being typed stays in view.
    await page.evaluate((t) => window.kivo.editor.dispatch({ changes: { from: 0, to: window.kivo.editor.state.doc.length, insert: t } }), "ki.console('ligne')\n".repeat(40));
    await page.tap(".cm-content");
    await page.evaluate(() => {
      const view = window.kivo.editor;
      view.dispatch({ selection: { anchor: view.state.doc.line(12).from }, scrollIntoView: true });
      view.focus();
    });
    await page.setViewport({ ...size, height: Math.round(size.height * 0.5), isMobile: true, hasTouch: true });
    const typed = await page
      .waitForFunction(
        () => {
          const view = window.kivo.editor;
          const caret = view.coordsAtPos(view.state.selection.main.head);
          const pane = document.querySelector(".cm-scroller").getBoundingClientRect();
          return caret && caret.top >= pane.top && caret.bottom <= Math.min(pane.bottom, window.visualViewport.height);
        },
        { timeout: 3000, polling: 50 },
      )
      .then(() => true, () => false);
    check(`${where} : le clavier à l'écran ne cache pas la ligne tapée`, typed);
    // The same for an answer typed in the terminal: its question stays above the keyboard.
    await page.setViewport({ ...size, isMobile: true, hasTouch: true });
    await page.evaluate((t) => window.kivo.editor.dispatch({ changes: { from: 0, to: window.kivo.editor.state.doc.length, insert: t } }), `${"ki.console('ligne')\n".repeat(30)}ki.input(nom, 'Ton nom ? ')`);
    await page.tap("#executer");
    await waitStatus(page, "attend une réponse");
    await page.setViewport({ ...size, height: Math.round(size.height * 0.5), isMobile: true, hasTouch: true });
    const asked = await page
      .waitForFunction(
        () => {
          const question = [...document.querySelectorAll(".xterm-rows > div")].find((row) => row.textContent.includes("Ton nom ?"));
          const pane = document.getElementById("terminal").getBoundingClientRect();
          const box = question?.getBoundingClientRect();
          return box && box.top >= pane.top && box.bottom <= Math.min(pane.bottom, window.visualViewport.height) + 1;
        },
        { timeout: 3000, polling: 50 },
      )
      .then(() => true, () => false);
    check(`${where} : le clavier à l'écran ne cache pas la question du terminal`, asked);
    await page.keyboard.type("Lea");
    await page.keyboard.press("Enter");
    await waitStatus(page, "Terminé");
    check(`${where} : aucune erreur de script`, problems.length === 0, problems.join("; "));
    await page.close();
  }
});

// An exercise whose example runs at a clock of its own, with a file it supplies.
const clocked = `=== titre
Tirage à heure fixe
=== horloge
1800000000
=== depart
ki.nombre.random(1, 1000)
=== fichier outils.kim
ki.fonction(kiv.rien, 'ki.console('rien')')
=== test tirage
=== sortie
Nombre aléatoire: 350
`;
await step("exercice dans la page", async () => {
  const { page, problems } = await openPage(servedUrl);
  await page.evaluate((hash) => (location.hash = hash), `#exercice=${deflateRawSync(Buffer.from(clocked)).toString("base64url")}`);
  await waitStatus(page, "Tirage à heure fixe");
  await page.click("#executer");
  await waitStatus(page, "Terminé");
  const shown = await page.evaluate(() => window.kivo.terminalText());
  check("Exécuter prend l'horloge de l'exercice, comme son exemple", shown.includes("Nombre aléatoire: 350"), shown.slice(-80));
  // Pas à pas too: it stops before the first statement, then goes on.
  await page.click("#pas-a-pas");
  await page.waitForFunction(() => [...document.querySelectorAll("#panneau-pas button")].some((b) => b.textContent.startsWith("Continuer") && !b.disabled), { timeout: 10000 });
  await page.evaluate(() => [...document.querySelectorAll("#panneau-pas button")].find((b) => b.textContent.startsWith("Continuer")).click());
  await page.waitForFunction(() => (window.kivo.terminalText().match(/Nombre aléatoire: \d+/g) ?? []).length >= 2, { timeout: 10000 }).catch(() => {});
  const stepped = (await page.evaluate(() => window.kivo.terminalText())).match(/Nombre aléatoire: \d+/g) ?? [];
  check("Pas à pas prend la même horloge", stepped.length === 2 && stepped[1] === "Nombre aléatoire: 350", stepped.join(" / "));
  await waitStatus(page, "Terminé");
  await page.click("#verifier");
  await page.waitForFunction(() => /réussi/.test(document.querySelector(".ex-bilan").textContent), { timeout: 10000 }).catch(() => {});
  check("Vérifier réussit avec la même horloge", /1 test réussi sur 1/.test(await page.$eval(".ex-bilan", (e) => e.textContent)), await page.$eval(".ex-bilan", (e) => e.textContent));
  // The supplied module: read-only, with its word.
  await page.evaluate(() => [...document.querySelectorAll("#onglets button")].find((b) => b.textContent === "outils.kim").click());
  await page.click(".cm-content");
  await page.keyboard.type("# changé");
  const supplied = await page.evaluate(() => ({
    readOnly: window.kivo.editor.state.readOnly,
    text: window.kivo.editor.state.doc.toString(),
    word: document.querySelector(".fichier-fourni")?.textContent ?? "",
  }));
  check(
    "un fichier fourni par l'exercice se lit sans se modifier, et le dit",
    supplied.readOnly && !supplied.text.includes("changé") && supplied.word.includes("fourni par l'exercice"),
    JSON.stringify(supplied),
  );
  check("exercice : aucune erreur de script", problems.length === 0, problems.join("; "));
  await page.close();
});

// The display modes, each with the course open beside the editor: no serious or
// critical axe-core violation, the text grown or in the packaged font, kept over a reload.
await step("affichage", async () => {
  for (const url of [fileUrl, pathToFileURL(join(dist, "kivo.html")).href]) {
    const where = url.endsWith("kivo.html") ? "kivo.html" : "index.html";
    const { page, problems } = await openPage(url);
    await page.addScriptTag({ path: resolve(here, "..", "node_modules", "axe-core", "axe.min.js") });
    await page.click("#aide");
    await page.waitForFunction(() => !document.getElementById("panneau-aide").hidden);
    const state = () =>
      page.evaluate(async () => {
        await document.fonts.ready;
        const pane = document.getElementById("terminal").getBoundingClientRect();
        return {
          modes: ["grand", "dyslexie"].filter((mode) => document.documentElement.classList.contains(mode)),
          editor: parseFloat(getComputedStyle(document.querySelector("#editeur .cm-editor")).fontSize),
          terminal: window.kivo.terminal.options.fontSize,
          terminalFont: window.kivo.terminal.options.fontFamily,
          fits: document.querySelector(".xterm-screen").getBoundingClientRect().bottom <= pane.bottom + 1,
          font: getComputedStyle(document.body).fontFamily,
          loaded: [...document.fonts].filter((face) => face.family.replace(/"/g, "").startsWith("OpenDyslexic") && face.status === "loaded").length,
        };
      });
    for (const [press, wanted] of [[[], []], [["grand-texte"], ["grand"]], [["police-lisible"], ["grand", "dyslexie"]], [["grand-texte"], ["dyslexie"]]]) {
      for (const id of press) await page.click(`#${id}`);
      // The terminal refits once its font is loaded.
      await page
        .waitForFunction(() => document.querySelector(".xterm-screen").getBoundingClientRect().bottom <= document.getElementById("terminal").getBoundingClientRect().bottom + 1, { timeout: 3000, polling: 50 })
        .catch(() => {});
      const seen = await state();
      const big = wanted.includes("grand");
      const dyslexic = wanted.includes("dyslexie");
      check(
        `${where}, mode ${wanted.join(" + ") || "ordinaire"} : appliqué`,
        JSON.stringify(seen.modes) === JSON.stringify(wanted) &&
          (big ? seen.editor >= 20 && seen.terminal >= 20 : seen.editor < 20 && seen.terminal < 20) &&
          seen.fits &&
          (!dyslexic || (/^"?OpenDyslexic"?,/.test(seen.font) && seen.terminalFont.includes("OpenDyslexic Mono") && seen.loaded >= 2)),
        JSON.stringify(seen),
      );
      const serious = await page.evaluate(async () =>
        (await window.axe.run(document)).violations
          .filter((v) => v.impact === "serious" || v.impact === "critical")
          .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).slice(0, 3).join(", ")}`),
      );
      check(`${where}, mode ${wanted.join(" + ") || "ordinaire"}, cours ouvert : axe-core sans violation sérieuse ou critique`, serious.length === 0, serious.join("; "));
    }
    await page.reload();
    await page.waitForFunction(() => window.kivo && window.kivo.timings.ready !== null, { timeout: 15000 });
    check(`${where} : le mode choisi est gardé au rechargement`, JSON.stringify((await state()).modes) === JSON.stringify(["dyslexie"]));
    check(`${where} : affichage sans erreur de script`, problems.length === 0, problems.join("; "));
    await page.close();
  }
});

// A teacher's .kex opened from a file: the page's reader refuses what the terminal's
// refuses, with the same reason, and accepts what it accepts.
await step("lecteur d'exercices", async () => {
  if (!nativeKivo) throw new Error("interpréteur natif non donné (node web/test/page.mjs build/kivo)");
  const folder = mkdtempSync(join(tmpdir(), "kivo-kex-"));
  let many = "=== titre\nCent mille tests\n";
  for (let i = 0; i < 100000; i++) many += `=== test t${i}\n=== sortie\nBonjour ${i}\n`;
  const cases = [
    { name: "latin1.kex", bytes: Buffer.concat([Buffer.from("=== titre\nCaf"), Buffer.from([0xe9]), Buffer.from("\n=== test a\n=== sortie\nx\n")]) },
    { name: "nul.kex", bytes: Buffer.from("=== titre\nA\0B\n=== test a\n=== sortie\nx\n") },
    { name: "sans-test.kex", bytes: Buffer.from("=== titre\nRien\n") },
    { name: "cent-mille.kex", bytes: Buffer.from(many) },
    { name: "trop-gros.kex", bytes: Buffer.concat([Buffer.from("=== titre\nGros\n=== test a\n=== sortie\n"), Buffer.alloc((16 << 20) + 1, 0x61)]) },
  ];
  const { page, problems } = await openPage(servedUrl);
  try {
    for (const kex of cases) {
      const path = join(folder, kex.name);
      writeFileSync(path, kex.bytes);
      const native = spawnSync(nativeKivo, ["--exercice", path, "--json"], { encoding: "utf8", maxBuffer: 1 << 28 });
      // The terminal's verdict: its JSON error, the reason it could not read, or the title.
      const parsed = (() => {
        try {
          return JSON.parse(native.stdout.split("\n")[0]);
        } catch {
          return null;
        }
      })();
      const wanted = parsed?.erreur
        ? `(${kex.name}:${parsed.erreur.ligne}) : ${parsed.erreur.message}`
        : native.status === 0
          ? `Exercice « ${parsed?.titre} »`
          : native.stderr.trim().split(" : ").pop();
      await page.evaluate(() => (document.getElementById("etat").textContent = ""));
      const input = await page.$('input[type=file][accept^=".kex"]');
      await input.uploadFile(path);
      await page.waitForFunction(() => /Exercice/.test(document.getElementById("etat").textContent), { timeout: 20000, polling: 100 }).catch(() => {});
      const said = await status(page);
      check(`exercice ${kex.name} : la page répond comme le terminal (statut ${native.status})`, said.includes(wanted), `page « ${said.slice(0, 160)} », terminal « ${wanted} »`);
    }
    check("lecteur d'exercices : aucune erreur de script", problems.length === 0, problems.join("; "));
  } finally {
    await page.close();
    rmSync(folder, { recursive: true, force: true });
  }
});

await step("stockage : une entrée abîmée", async () => {
  const context = await browser.createBrowserContext();
  const entry = (name, source) => JSON.stringify({ name, source, files: {} });
  // Damaged as a full disk, an older page or a hand edit leave them.
  const damaged = { a: "{\"name\":\"coupé.ki\",\"sour", b: "null", c: "{\"name\":5,\"source\":\"x\"}", d: "[1,2]" };
  // Written before the page's script reads them.
  const { page } = await openPage(fileUrl, {
    context,
    before: [
      (entries) => {
        localStorage.clear();
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
      },
      {
        "kivo.programme.un": entry("un.ki", "ki.console('un')"),
        "kivo.programme.deux": entry("deux.ki", "ki.console('deux')"),
        "kivo.programmes.ordre": "{pas du json",
        ...Object.fromEntries(Object.entries(damaged).map(([id, text]) => [`kivo.programme.${id}`, text])),
      },
    ],
  });
  const names = await programNames(page);
  check("les programmes lisibles restent, sans doublon", JSON.stringify([...names].sort()) === JSON.stringify(["deux.ki", "un.ki"]), names.join(", "));
  check("l'entrée illisible est dite en français", /illisible.*mis de côté/.test(await status(page)), await status(page));
  let all = await stored(page);
  const aside = Object.fromEntries(Object.keys(damaged).map((id) => [id, all[`kivo.mis-de-cote.${id}`]]));
  check("chaque entrée illisible est gardée telle quelle, à part", JSON.stringify(aside) === JSON.stringify(damaged), JSON.stringify(aside));
  await typeAtEnd(page, "\n# suite");
  await page.waitForFunction(() => Object.values(localStorage).some((v) => v.includes("# suite")), { timeout: 5000 });
  all = await stored(page);
  const kept = programsStored(all).map((p) => p.name).sort();
  check("la modification suivante va dans le programme, pas dans un double", JSON.stringify(kept) === JSON.stringify(["deux.ki", "un.ki"]), kept.join(", "));
  await context.close();
});

await step("stockage : deux onglets", async () => {
  const context = await browser.createBrowserContext();
  const { page: first } = await openPage(servedUrl, { context });
  const { page: second } = await openPage(servedUrl, { context });
  // The second tab follows the first while it has nothing of its own unsaved.
  await typeAtEnd(first, "\n# du premier onglet");
  await second.waitForFunction(() => window.kivo.editor.state.doc.toString().includes("# du premier onglet"), { timeout: 5000 }).then(
    () => check("un onglet inactif suit le texte écrit dans l'autre", true),
    async () => check("un onglet inactif suit le texte écrit dans l'autre", false, await docOf(second)),
  );
  // A write this tab has not seen (as if the other tab's news were still on its way),
  // then an edit here: both texts kept, this writer told.
  const shownName = (await programNames(second))[0];
  await second.evaluate(() => {
    const key = Object.keys(localStorage).find((k) => k.startsWith("kivo.programme."));
    const saved = JSON.parse(localStorage.getItem(key));
    localStorage.setItem(key, JSON.stringify({ ...saved, source: "# écrit ailleurs" }));
  });
  await typeAtEnd(second, "\n# du second onglet");
  await waitStatus(second, "autre onglet");
  const sources = programsStored(await stored(second)).map((p) => `${p.name}: ${p.source.split("\n").pop()}`).sort();
  const copy = shownName.replace(/\.ki$/, "-2.ki");
  check(
    "le second écrivain est prévenu et aucun texte n'est perdu",
    sources.includes(`${shownName}: # écrit ailleurs`) && sources.includes(`${copy}: # du second onglet`),
    sources.join(" | "),
  );
  check("la copie est le programme affiché", (await second.$eval("#programmes", (m) => m.selectedOptions[0].textContent)) === copy);
  await context.close();
});

const links = [
  { what: "coupé", hash: `${z({ source: "ki.console('a')" }).slice(0, 12)}`, said: "Lien abîmé" },
  { what: "caractères étrangers", hash: "#z=abc$%", said: "Lien abîmé" },
  { what: "pas du JSON", hash: z("ki.console('a')"), said: "Lien abîmé" },
  { what: "UTF-8 invalide", hash: `#z=${deflateRawSync(Buffer.from([0x7b, 0xff, 0xfe])).toString("base64url")}`, said: "Lien abîmé" },
  { what: "module « / »", hash: z({ source: "ki.console('a')", files: { "/": "x" } }), said: "« / » n'est pas un nom de module" },
  { what: "module sans nom", hash: z({ source: "ki.console('a')", files: { "": "x" } }), said: "« (nom vide) » n'est pas un nom de module" },
  { what: "module ../../x.kim", hash: z({ source: "ki.console('a')", files: { "../../x.kim": "x" } }), said: "« ../../x.kim » n'est pas un nom de module" },
  { what: "2 Mo une fois ouvert", hash: z({ source: "a".repeat(2 << 20) }), said: "plus de 1 Mo" },
  { what: "premier forme, 2 Mo", hash: `#code=${Buffer.from("b".repeat(2 << 20)).toString("base64url")}`, said: "plus de 1 Mo" },
];
await step("liens refusés", async () => {
  const { page, problems } = await openPage(servedUrl);
  const draft = await docOf(page);
  const before = await programNames(page);
  for (const link of links) {
    await page.evaluate(() => (document.getElementById("etat").textContent = ""));
    await page.evaluate((hash) => (location.hash = hash), link.hash);
    await waitStatus(page, link.said).then(
      async () => {
        const same = (await docOf(page)) === draft && JSON.stringify(await programNames(page)) === JSON.stringify(before);
        check(`lien ${link.what} : dit, et le brouillon reste`, same && !(await page.evaluate(() => location.hash)));
      },
      (error) => check(`lien ${link.what} : dit, et le brouillon reste`, false, error.message),
    );
  }
  // A sound link with a module still opens, beside the draft.
  await page.evaluate((hash) => (location.hash = hash), z({ source: "ki.lire.module('outils.kim')\nkiv.dire()", files: { "outils.kim": "ki.fonction(kiv.dire, 'ki.console('dit')')" } }));
  await waitStatus(page, "Programme reçu par un lien");
  check("un lien sain s'ouvre toujours", (await programNames(page)).length === before.length + 1);
  check("aucune erreur de script", problems.length === 0, problems.join("; "));
  await page.close();
});

await step("liens faits depuis le disque", async () => {
  for (const [url, warned] of [[fileUrl, true], [servedUrl, false]]) {
    const { page } = await openPage(url);
    await page.click("#partager");
    await waitStatus(page, "partag");
    const said = await status(page);
    check(`Partager (${warned ? "file://" : "http"}) : ${warned ? "prévient et dit comment partager" : "lien prêt"}`, warned === /personne d'autre.*Pour partager/.test(said), said);
    await page.select("#exercices", "01_bonjour");
    await page.evaluate(() => (document.getElementById("etat").textContent = ""));
    await page.click("#lien-exercice");
    await waitStatus(page, "partag");
    const exercise = await status(page);
    check(`Lien de l'exercice (${warned ? "file://" : "http"})`, warned === /personne d'autre.*Pour partager/.test(exercise), exercise);
    await page.close();
  }
});

await chromium.close();
server.close();
end("page");
