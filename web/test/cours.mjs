// The course and the page anywhere: the course reader's faults in French (a table);
// kivo.html opened from disk with the network off runs a program, a course step's
// example and its exercise with Vérifier, then "Étape suivante", the progress kept
// over a reload; the teacher's single file (kivo-page.mjs --cours) opens its course
// with its modules and exercises, a faulty exercise stops the command; a .zip course
// opens from the file input, and the single file saves itself with it; on a phone
// the course steps aside for an exercise; served by a site, a ?cours= link opens a
// course next to the page and the service worker keeps the page working offline.
//   node web/test/cours.mjs
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { dirname, extname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { deflateRawSync, inflateRawSync } from "node:zlib";
import { checks, launchChromium } from "./chromium.mjs";
import { readCourse, unzip } from "../page/course.js";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "..", "..");
const dist = resolve(here, "..", "dist");
const { check, end } = checks();
const scratch = mkdtempSync(join(tmpdir(), "kivo-cours-"));

// A teacher's course: two lessons, a module an example loads, a linked script and an
// exercise with a file of its own.
const teacherCourse = {
  "plan.txt": "# mon cours\nLes robots de M. Martin\n\nrobots.md   Des robots qui parlent\nfin.md\n",
  "robots.md": "# Des robots\n\nUn robot parle :\n\n```kivo\nki.lire.module('robot.kim')\nkiv.bip()\n```\n\n[Le script du robot](scripts/robot2.ki)\n\nExercice : [Le robot salue](robot.kex)\n",
  "fin.md": "# La fin du cours\n\nMerci ! Un texte `</script><!--` reste un texte.\n",
  "robot.kim": "ki.fonction(kiv.bip, 'ki.console('Bip bip !')')\n",
  "scripts/robot2.ki": "ki.console('Robot numéro 2')\n",
  "robot.kex": "=== titre\nLe robot salue\n=== consigne\nAffiche Bonjour robot.\n=== depart\n# à toi\n=== test un\n=== sortie\nBonjour robot\n",
};
const writeTree = (folder, files) => {
  for (const [name, text] of Object.entries(files)) {
    mkdirSync(dirname(join(folder, name)), { recursive: true });
    writeFileSync(join(folder, name), text);
  }
  return folder;
};
// A .zip of the files under a folder (deflated), as a teacher's archive tool makes it.
function zip(files, folder) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const [name, text] of Object.entries(files)) {
    const path = Buffer.from(`${folder}/${name}`);
    const data = Buffer.from(text);
    const packed = deflateRawSync(data);
    const head = Buffer.alloc(30);
    head.writeUInt32LE(0x04034b50, 0);
    head.writeUInt16LE(20, 4);
    head.writeUInt16LE(8, 8);
    head.writeUInt32LE(packed.length, 18);
    head.writeUInt32LE(data.length, 22);
    head.writeUInt16LE(path.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(8, 10);
    central.writeUInt32LE(packed.length, 20);
    central.writeUInt32LE(data.length, 24);
    central.writeUInt16LE(path.length, 28);
    central.writeUInt32LE(offset, 42);
    locals.push(head, path, packed);
    centrals.push(central, path);
    offset += head.length + path.length + packed.length;
  }
  const directory = Buffer.concat(centrals);
  const endRecord = Buffer.alloc(22);
  endRecord.writeUInt32LE(0x06054b50, 0);
  endRecord.writeUInt16LE(Object.keys(files).length, 8);
  endRecord.writeUInt16LE(Object.keys(files).length, 10);
  endRecord.writeUInt32LE(directory.length, 12);
  endRecord.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, endRecord]);
}

// --- The reader's faults, each said with its file and line.
const faults = [
  ["pas de plan", { "a.md": "# A\n" }, "Ce cours n'a pas de plan.txt"],
  ["plan sans étape", { "plan.txt": "Titre seul\n" }, "plan.txt : il faut le titre du cours, puis une leçon (.md) par ligne"],
  ["étape qui n'est pas une leçon", { "plan.txt": "T\n\nexercice.kex\n" }, "plan.txt:3 : « exercice.kex » n'est pas une leçon"],
  ["leçon introuvable", { "plan.txt": "T\na.md\nb.md Deux\n" , "a.md": "x\n" }, "plan.txt:3 : la leçon b.md est introuvable"],
  ["exercice introuvable", { "plan.txt": "T\na.md\n", "a.md": "# A\n\n[ex](../ex.kex)\n" }, "a.md:3 : ../ex.kex est introuvable dans le cours"],
  ["étape deux fois", { "plan.txt": "T\na.md\n./a.md\n", "a.md": "x\n" }, "plan.txt:3 : ./a.md est déjà une étape"],
];
for (const [name, files, expected] of faults) {
  const message = await readCourse(async (path) => files[path] ?? null).then(() => "lu sans erreur", (error) => error.message);
  check(`cours illisible (${name}) : ${expected}`, message.startsWith(expected), message);
}
{
  const read = await readCourse(async (path) => teacherCourse[path] ?? null);
  check("un cours lu : titres du plan ou de la leçon, exercices, scripts liés et modules des exemples",
    JSON.stringify(read.steps.map((s) => s.title)) === JSON.stringify(["Des robots qui parlent", "La fin du cours"]) &&
      JSON.stringify(Object.keys(read.files).sort()) === JSON.stringify(["robot.kex", "robot.kim", "scripts/robot2.ki"]),
    `${read.steps.map((s) => s.title)} / ${Object.keys(read.files)}`);
  const entries = unzip(new Uint8Array(zip(teacherCourse, "mon_cours")), inflateRawSync);
  check("une archive .zip relue", new TextDecoder().decode(await entries["mon_cours/robot.kex"]()) === teacherCourse["robot.kex"], Object.keys(entries).join(" "));
}

// --- The teacher's command.
const courseDir = writeTree(join(scratch, "robots"), teacherCourse);
const teacherFile = join(scratch, "robots.html");
const command = (args) => {
  try {
    return { status: 0, text: execFileSync("node", [join(root, "web", "kivo-page.mjs"), ...args], { encoding: "utf8", stdio: "pipe" }) };
  } catch (error) {
    return { status: error.status, text: `${error.stdout}${error.stderr}` };
  }
};
{
  const made = command(["--cours", courseDir, "-o", teacherFile]);
  check("kivo-page --cours écrit le fichier du cours", made.status === 0 && made.text.includes("« Les robots de M. Martin », 2 étapes, 1 exercices"), made.text);
  const broken = writeTree(join(scratch, "casse"), { ...teacherCourse, "robot.kex": "=== titre\nSans test\n" });
  const refused = command(["--cours", broken, "-o", join(scratch, "casse.html")]);
  check("un exercice faux arrête la commande, avec son fichier et sa ligne", refused.status === 1 && /kivo-page : robot\.kex:\d+ : /.test(refused.text), refused.text);
}

const chromium = await launchChromium();
const browser = chromium.browser;
const server = createServer((request, response) => {
  // The page's folder, and the teacher's course beside it: /robots/ and /robots.zip.
  const path = decodeURIComponent(new URL(request.url, "http://x").pathname);
  const file = path.startsWith("/robots") ? join(scratch, path) : join(dist, path === "/" ? "index.html" : path);
  try {
    const body = readFileSync(file);
    const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".webmanifest": "application/manifest+json", ".png": "image/png" };
    response.writeHead(200, { "content-type": `${types[extname(file)] ?? "text/plain"}; charset=utf-8` });
    response.end(body);
  } catch {
    response.writeHead(404);
    response.end();
  }
});
await new Promise((done) => server.listen(0, "127.0.0.1", done));
const site = `http://127.0.0.1:${server.address().port}`;

// A page with the network off (any request that leaves the machine is counted).
async function openOffline(context, url) {
  const page = await context.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  const problems = [];
  const network = [];
  page.on("pageerror", (error) => problems.push(error.message));
  // Nothing but the file itself: no site, and no file beside it (a font, a script).
  const itself = url.split(/[?#]/)[0];
  page.on("request", (request) => !/^(data|blob):/.test(request.url()) && request.url().split(/[?#]/)[0] !== itself && network.push(request.url()));
  await page.setOfflineMode(true);
  await load(page, url);
  return { page, problems, network };
}
async function load(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.kivo && window.kivo.timings.ready !== null, { timeout: 20000 });
}
const status = (page) => page.$eval("#etat", (e) => e.textContent);
const waitStatus = (page, pattern) => page.waitForFunction((p) => new RegExp(p).test(document.getElementById("etat").textContent), { timeout: 30000, polling: 50 }, pattern);
const terminal = (page) => page.evaluate(() => window.kivo.terminalText());
const setEditor = (page, source) =>
  page.evaluate((s) => window.kivo.editor.dispatch({ changes: { from: 0, to: window.kivo.editor.state.doc.length, insert: s } }), source);
const lesson = (page) => page.$eval(".cours-lecon", (e) => e.innerText);
const planItems = (page) => page.$$eval(".cours-plan ol button", (b) => b.map((e) => e.textContent));
async function openCourse(page) {
  if (await page.$eval("#panneau-aide", (e) => e.hidden)) await page.click("#aide");
  await page.waitForSelector(".cours-lecon");
}
async function verify(page, source) {
  await setEditor(page, source);
  await page.click("#verifier");
  await page.waitForFunction(() => / sur \d+$/.test(document.querySelector(".ex-bilan").textContent), { timeout: 30000, polling: 50 });
  return page.$eval(".ex-bilan", (e) => e.textContent);
}

try {
  await (async () => {
    const context = await browser.createBrowserContext();
    const { page, problems, network } = await openOffline(context, pathToFileURL(join(dist, "kivo.html")).href);
    check("kivo.html hors ligne : un programme tourne", (await page.evaluate(() => window.kivo.run("ki.math(6 * 7)"))).includes("Résultat: 42"));

    // Every example of the page's course runs without an error (the modules it loads
    // from the course beside it; a keyboard for those that ask).
    const own = await readCourse(async (path) => {
      try {
        return readFileSync(join(root, "examples", "cours", path), "utf8");
      } catch {
        return null;
      }
    });
    const faulty = [];
    for (const step of own.steps) {
      for (const [, code] of step.text.matchAll(/^```kivo\n([\s\S]*?)^```/gm)) {
        const files = Object.fromEntries(Object.entries(own.files).filter(([path]) => path.endsWith(".kim")));
        const output = await page.evaluate((source, modules) => window.kivo.run(source, { input: "Lea\nchats\n", rapide: true, files: modules }), code, files);
        if (output.trim() === "" || output.includes("ERREUR KIVO")) faulty.push(`${step.file}: ${output.slice(0, 200)}`);
      }
    }
    check("chaque exemple du cours de la page tourne sans erreur", faulty.length === 0, faulty.join(" | "));

    await openCourse(page);
    check("le cours de la page : le plan et la première étape écrite pour la page",
      (await planItems(page)).length === 8 && (await lesson(page)).includes("Cliquez sur ▶ Essayer"), (await planItems(page)).join(" | "));
    await page.click(".cours-lecon .essayer");
    await waitStatus(page, "^Terminé\\.$");
    const program = await page.$eval("#programmes option:checked", (o) => o.textContent);
    check("une étape : « Essayer » ouvre l'exemple comme un programme et le lance", program === "01_afficher.ki" && (await terminal(page)).includes("Je découvre Kivo."), program);

    await page.click(".cours-lecon .cours-exercice");
    await page.waitForFunction(() => !document.getElementById("panneau-exercice").hidden, { timeout: 10000 });
    check("l'exercice de l'étape s'ouvre dans le panneau des exercices", (await page.$eval("#panneau-exercice h2", (e) => e.textContent)).includes("Dire bonjour"));
    const failed = await verify(page, "ki.console('Bonjour')\n");
    const afterFailure = await page.$eval("#etape-suivante", (b) => b.classList.contains("principal"));
    const passed = await verify(page, readFileSync(join(root, "examples", "exercices", "solutions", "01_bonjour.ki"), "utf8"));
    await page.waitForFunction(() => document.querySelector(".cours-bravo").textContent.includes("Étape réussie"), { timeout: 5000 });
    check("Vérifier : l'échec puis la réussite, et alors « Étape suivante »",
      failed.startsWith("0 test réussi") && !afterFailure && passed.startsWith("1 test réussi") && (await page.$eval("#etape-suivante", (b) => b.classList.contains("principal"))),
      `${failed} / ${passed}`);
    check("le plan marque l'étape faite", (await planItems(page))[0].startsWith("✓ 1."), (await planItems(page))[0]);
    await page.click("#etape-suivante");
    check("« Étape suivante » montre l'étape 2", (await page.$eval(".cours-numero", (e) => e.textContent)) === "Étape 2 sur 8");

    await load(page, pathToFileURL(join(dist, "kivo.html")).href);
    await openCourse(page);
    check("après un rechargement : la même étape, l'étape faite gardée",
      (await page.$eval(".cours-numero", (e) => e.textContent)) === "Étape 2 sur 8" && (await planItems(page))[0].startsWith("✓ 1.") &&
        (await page.$eval(".cours-plan summary", (e) => e.textContent)).includes("1 étape faite sur 8"));
    // The display mode with the dyslexic readers' font: the font is inside the file too.
    await page.click("#police-lisible");
    const fonts = await page.evaluate(async () => {
      await document.fonts.ready;
      return [...document.fonts].filter((font) => font.family.includes("OpenDyslexic")).map((font) => font.status);
    });
    check("kivo.html : la police OpenDyslexic est dans le fichier", fonts.includes("loaded") && !fonts.includes("error"), fonts.join(" "));
    check("kivo.html : aucune requête hors du fichier, aucune erreur", network.length === 0 && problems.length === 0, [...network, ...problems].join("; "));

    // On a phone the course covers the page: opening an exercise moves it aside.
    const phone = await context.newPage();
    await phone.setViewport({ width: 375, height: 667, isMobile: true, hasTouch: true });
    await load(phone, pathToFileURL(join(dist, "kivo.html")).href);
    await phone.tap("#plus");
    await phone.waitForSelector("#aide", { visible: true });
    await phone.tap("#aide");
    await phone.waitForSelector(".cours-lecon .cours-exercice");
    await phone.tap(".cours-lecon .cours-exercice");
    await phone.waitForFunction(() => !document.getElementById("panneau-exercice").hidden, { timeout: 10000 });
    check("au téléphone : l'exercice d'une étape s'ouvre, le cours s'écarte", await phone.$eval("#panneau-aide", (e) => e.hidden));
    await setEditor(phone, readFileSync(join(root, "examples", "exercices", "solutions", "02_variables.ki"), "utf8"));
    await phone.$eval("#verifier", (b) => b.click());
    await phone.waitForFunction(() => !document.getElementById("panneau-aide").hidden, { timeout: 30000 });
    check("au téléphone : l'étape réussie, le cours revient avec « Étape suivante »",
      (await phone.$eval(".cours-bravo", (e) => e.textContent)).includes("Étape réussie") && (await phone.$eval("#etape-suivante", (b) => b.classList.contains("principal"))));
    await context.close();
  })();

  await (async () => {
    const context = await browser.createBrowserContext();
    const { page, problems, network } = await openOffline(context, pathToFileURL(teacherFile).href);
    await page.waitForSelector(".cours-lecon");
    check("le fichier du professeur s'ouvre sur son cours", (await page.title()).startsWith("Les robots de M. Martin") &&
      (await page.$eval(".cours-titre", (e) => e.textContent)) === "Les robots de M. Martin" && (await planItems(page)).join("|") === "1. Des robots qui parlent|2. La fin du cours");
    await page.click(".cours-lecon .essayer");
    await waitStatus(page, "^Terminé\\.$");
    const tabs = await page.$$eval("#onglets [role=tab]", (t) => t.map((e) => e.textContent));
    check("son exemple tourne avec le module du cours, dans un onglet", (await terminal(page)).includes("Bip bip !") && tabs.includes("robot.kim"), tabs.join(" "));
    const [script] = await page.$$(".cours-lecon .essayer");
    await page.$$eval(".cours-lecon .essayer", (b) => b[1].click());
    await waitStatus(page, "^Terminé\\.$");
    check("un script lié à la leçon s'ouvre et tourne", script !== undefined && (await terminal(page)).includes("Robot numéro 2"));
    await page.click(".cours-lecon .cours-exercice");
    await page.waitForFunction(() => !document.getElementById("panneau-exercice").hidden, { timeout: 10000 });
    const verdict = await verify(page, "ki.console('Bonjour robot')\n");
    await page.waitForFunction(() => document.querySelector(".cours-bravo").textContent.includes("Étape réussie"), { timeout: 5000 });
    check("son exercice se vérifie et l'étape est faite", verdict.startsWith("1 test réussi") && (await planItems(page))[0].startsWith("✓"), verdict);
    check("le fichier du professeur : aucune requête réseau, aucune erreur", network.length === 0 && problems.length === 0, [...network, ...problems].join("; "));

    // A .zip given to the page, then back to the page's own course.
    const archive = join(scratch, "robots.zip");
    // With a picture bigger than a course may be, which the course never reads.
    writeFileSync(archive, zip({ ...teacherCourse, "plan.txt": "Robots en archive\nrobots.md\n", "photos/classe.png": "\0".repeat(5 << 20) }, "robots"));
    await load(page, pathToFileURL(join(dist, "kivo.html")).href);
    await openCourse(page);
    const [, zipInput] = await page.$$(".cours-ouvrir input[type=file]");
    await zipInput.uploadFile(archive);
    await page.waitForFunction(() => document.querySelector(".cours-titre")?.textContent === "Robots en archive", { timeout: 10000 });
    await load(page, pathToFileURL(join(dist, "kivo.html")).href);
    await openCourse(page);
    const kept = await page.$eval(".cours-titre", (e) => e.textContent);
    await page.$eval(".cours-plan", (d) => (d.open = true));
    await page.$eval("#lien-cours", (b) => b.click());
    const noLink = await status(page);
    // The teacher with no tools: the single file writes itself out with the course.
    const saved = join(scratch, "enregistre.html");
    writeFileSync(saved, await page.evaluate(() => window.kivo.course.pageWithCourse()));
    await page.click(".cours-ouvrir button");
    check("un cours en .zip (et une grosse image qu'il ne lit pas) ouvert depuis un fichier, gardé au rechargement, puis le cours de la page",
      kept === "Robots en archive" && (await page.$eval(".cours-titre", (e) => e.textContent)) === "Une première heure avec Kivo", kept);
    check("un cours ouvert depuis un fichier n'a pas de lien, et la page le dit", noLink.startsWith("Ce cours a été ouvert depuis un fichier"), noLink);
    // A kept course that is not one (an older form, an edit by hand) is left aside.
    await page.evaluate(() => localStorage.setItem("kivo.cours.ouvert", JSON.stringify({ title: "Abîmé", steps: [{ file: "a.md" }] })));
    await load(page, pathToFileURL(join(dist, "kivo.html")).href);
    await openCourse(page);
    check("un cours gardé abîmé : le cours de la page, sans erreur",
      (await page.$eval(".cours-titre", (e) => e.textContent)) === "Une première heure avec Kivo" && problems.length === 0, problems.join("; "));
    const again = await openOffline(context, pathToFileURL(saved).href);
    await again.page.waitForSelector(".cours-lecon");
    await again.page.click(".cours-lecon .essayer");
    await waitStatus(again.page, "^Terminé\\.$");
    check("la page enregistrée avec ce cours s'ouvre sur lui, hors ligne, et ses exemples tournent",
      (await again.page.title()).startsWith("Robots en archive") && (await terminal(again.page)).includes("Bip bip !") && again.problems.length === 0 && again.network.length === 0,
      [...again.problems, ...again.network].join("; "));
    await context.close();
  })();

  await (async () => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await load(page, `${site}/?cours=robots/`);
    await page.waitForSelector(".cours-lecon");
    await page.$eval("#lien-cours", (b) => b.click());
    check("servie par un site : ?cours= ouvre le cours d'à côté, et son lien est celui-là",
      (await page.$eval(".cours-titre", (e) => e.textContent)) === "Les robots de M. Martin" && (await page.$eval(".cours-lien", (e) => e.value)) === `${site}/?cours=robots/`,
      await page.$eval(".cours-lien", (e) => e.value));
    await load(page, `${site}/?cours=robots.zip`);
    await page.waitForFunction(() => document.querySelector(".cours-titre")?.textContent === "Robots en archive", { timeout: 10000 }).catch(() => {});
    check("servie par un site : ?cours= ouvre aussi une archive .zip d'à côté", (await page.$eval(".cours-titre", (e) => e.textContent)) === "Robots en archive");
    await load(page, `${site}/?cours=absent/`);
    await waitStatus(page, "^Cours du lien").catch(() => {});
    check("un lien ?cours= vers rien le dit", /^Cours du lien illisible \(absent\/\) : Ce cours n'a pas de plan\.txt/.test(await status(page)), await status(page));
    // Bounded, so that a worker that never installs is a failure that says its state,
    // not a hang until the protocol's timeout; one visit again lets it install anew.
    const controlledWithin = (ms) => page.evaluate(async (ms) => {
      const late = new Promise((done) => setTimeout(() => done(false), ms));
      const ready = navigator.serviceWorker.ready.then(() =>
        Boolean(navigator.serviceWorker.controller) || new Promise((done) => navigator.serviceWorker.addEventListener("controllerchange", () => done(true))));
      return Promise.race([ready, late]);
    }, ms);
    let controlled = await controlledWithin(60000);
    if (!controlled) {
      await load(page, `${site}/?cours=absent/`);
      controlled = await controlledWithin(60000);
    }
    const manifest = await page.$eval('link[rel="manifest"]', (l) => l.href).catch(() => null);
    const worker = controlled ? "" : await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      return registration ? `installing ${Boolean(registration.installing)}, waiting ${Boolean(registration.waiting)}, active ${registration.active?.state}` : "no registration";
    });
    check("servie par un site : le manifeste et le service worker", controlled === true && manifest === `${site}/manifest.webmanifest`, `${manifest} ${worker}`);
    // The course opened again with the page installed is kept for offline visits too.
    await load(page, `${site}/?cours=robots/`);
    await page.waitForSelector(".cours-lecon");
    await page.setOfflineMode(true);
    await load(page, `${site}/?cours=robots/`);
    await page.waitForSelector(".cours-lecon");
    check("hors ligne ensuite : la page et son cours reviennent, un programme tourne",
      (await page.$eval(".cours-titre", (e) => e.textContent)) === "Les robots de M. Martin" &&
        (await page.evaluate(() => window.kivo.run("ki.console('encore là')"))).includes("encore là"));
    const onDisk = await context.newPage();
    await load(onDisk, `${pathToFileURL(join(dist, "index.html")).href}?cours=robots/`);
    check("ouverte depuis le disque : ?cours= dit comment faire", (await status(onDisk)).startsWith("Un lien ?cours= ne s'ouvre que sur une page servie par un site"), await status(onDisk));
    await context.close();
  })();
} finally {
  await chromium.close();
  server.close();
  rmSync(scratch, { recursive: true, force: true });
}
end("cours");
