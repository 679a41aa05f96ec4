// The class loop in headless Chromium: a teacher's exercise with a secret test opens
// from its link; Vérifier runs the public test only and says a secret one remains;
// « Lien de l'exercice » carries the pupils' copy (no secret input or output);
// « Rendre » asks the name once, keeps it, and saves a hand-in that the native
// `kivo --corriger` grades as it is (public and secret tests, the pupil's name and
// module); the HTML report of that class opens in Chromium with the network off.
//   node web/test/handin.mjs [path/to/kivo]
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { checks, launchChromium } from "./chromium.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "..", "..");
const kivo = resolve(process.argv[2] ?? join(root, "build", "kivo"));
const fileUrl = pathToFileURL(resolve(here, "..", "dist", "index.html")).href;
const { check, end } = checks();
const scratch = mkdtempSync(join(tmpdir(), "kivo-rendre-"));
const chromium = await launchChromium();

const kex = `Solution : un module qui salue.
=== titre
Saluer par un module
=== test lea
=== entree
Lea
=== sortie
Prénom ? Bonjour Lea !
=== test zoe secret
=== entree
Zoé
=== sortie
Prénom ? Bonjour Zoé !
`;
const program = "ki.lire.module('outils.kim')\nki.input(p, 'Prénom ? ')\nkiv.dire()\n";
const module = "ki.fonction(kiv.dire, 'ki.console('Bonjour' + p + '!')')\n";
// What the module's loading prints is part of the output: the teacher's file says it.
writeFileSync(join(scratch, "outils.kim"), module);
writeFileSync(join(scratch, "travail.ki"), program);
const printed = (input) => execFileSync(kivo, ["--sans-couleur", "--rapide", "travail.ki"], { cwd: scratch, input, encoding: "utf8" });
const teacher = kex.replace("Prénom ? Bonjour Lea !\n", printed("Lea\n")).replace("Prénom ? Bonjour Zoé !\n", printed("Zoé\n"));
writeFileSync(join(scratch, "ex.kex"), teacher);

const text = (page, selector) => page.evaluate((s) => [...document.querySelectorAll(s)].map((n) => n.textContent).join("\n"), selector);
const pack = (page, body) =>
  page.evaluate(async (t) => {
    const stream = new Blob([new TextEncoder().encode(t)]).stream().pipeThrough(new CompressionStream("deflate-raw"));
    const out = new Uint8Array(await new Response(stream).arrayBuffer());
    return btoa(String.fromCharCode(...out)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  }, body);
const unpack = (page, packed) =>
  page.evaluate(async (p) => {
    const bytes = Uint8Array.from(atob(p.replace(/-/g, "+").replace(/_/g, "/")), (c) => c.charCodeAt(0));
    return new Response(new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate-raw"))).text();
  }, packed);
async function load(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.kivo && window.kivo.timings.ready !== null, { timeout: 15000 });
}

try {
  const page = await (await chromium.browser.createBrowserContext()).newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  await load(page, fileUrl);
  await load(page, `${fileUrl}#exercice=${await pack(page, teacher)}`);
  await page.waitForFunction(() => !document.getElementById("panneau-exercice").hidden, { timeout: 10000 });
  const setEditor = (source) =>
    page.evaluate((t) => window.kivo.editor.dispatch({ changes: { from: 0, to: window.kivo.editor.state.doc.length, insert: t } }), source);
  await setEditor(program);
  // The module as a learner adds one: the programs' menu, then its text in its tab.
  page.on("dialog", (dialog) => dialog.accept("outils.kim"));
  await page.click("#menu-programmes summary");
  await page.click("#ajouter-module");
  await setEditor(module);
  await page.evaluate(() => document.querySelector("#onglets button[role=tab]").click());
  await page.click("#verifier");
  await page.waitForFunction(() => /lancera\)$/.test(document.querySelector(".ex-bilan").textContent), { timeout: 30000, polling: 50 });
  const rows = await text(page, ".ex-resultats li");
  const summary = await text(page, ".ex-bilan");
  check("Vérifier lance le test public seul", rows.startsWith("✓ lea") && !rows.includes("zoe"), rows);
  check("le bilan dit combien de tests secrets le professeur lancera", summary === "1 test réussi sur 1 (et 1 test secret, que ton professeur lancera)", summary);

  await page.click("#lien-exercice");
  await page.waitForFunction(() => !document.querySelector("#panneau-exercice input[readonly]").hidden, { timeout: 5000 });
  const link = await page.evaluate(() => document.querySelector("#panneau-exercice input[readonly]").value);
  const carried = await unpack(page, /#exercice=([A-Za-z0-9_-]+)$/.exec(link)[1]);
  const copy = execFileSync(kivo, ["--distribuer", "ex.kex"], { cwd: scratch, encoding: "utf8" });
  check("le lien de l'exercice est la copie des élèves, sans le test secret", carried === copy && !carried.includes("Zoé") && !carried.includes("Solution"), carried);

  // Rendre without a name asks for it; the name is kept for the next time.
  const saved = await page.evaluate(() => {
    window.__rendus = [];
    const original = URL.createObjectURL;
    URL.createObjectURL = (blob) => {
      window.__rendus.push(blob);
      return original(blob);
    };
    document.getElementById("nom-eleve").value = "";
    document.getElementById("rendre").click();
    return window.__rendus.length;
  });
  const focused = await page.evaluate(() => document.activeElement.id);
  check("Rendre sans nom ne rend rien et demande le nom", saved === 0 && focused === "nom-eleve", `${saved} rendu(s), focus sur « ${focused} »`);
  await page.type("#nom-eleve", "Dupont Léa");
  const made = await page.evaluate(async () => {
    document.getElementById("nom-eleve").dispatchEvent(new Event("change"));
    const clicked = new Promise((done) => {
      const original = HTMLAnchorElement.prototype.click;
      HTMLAnchorElement.prototype.click = function () {
        HTMLAnchorElement.prototype.click = original;
        done(this.download);
      };
    });
    document.getElementById("rendre").click();
    const name = await clicked;
    while (window.__rendus.length === 0) await new Promise((r) => setTimeout(r, 20));
    return { name, text: await window.__rendus[0].text() };
  });
  check("le rendu porte le nom de l'élève et de l'exercice", made.name === "Dupont_Lea-Saluer_par_un_module.ki", made.name);
  check("le rendu commence par son en-tête, puis le programme inchangé",
    made.text.startsWith("# Rendu Kivo\n# élève : Dupont Léa\n# exercice : Saluer par un module\n") &&
      made.text.includes("# Vérifier : 1\n# indices vus : 0\n") && made.text.includes(`# fin du rendu\n${program}`), made.text);
  await load(page, fileUrl);
  check("le nom de l'élève est gardé", (await page.evaluate(() => document.getElementById("nom-eleve").value)) === "Dupont Léa");

  // The teacher grades the class: this hand-in with a plain wrong script.
  const classe = join(scratch, "classe");
  mkdirSync(classe);
  writeFileSync(join(classe, made.name), made.text);
  writeFileSync(join(classe, "martin.ki"), "ki.input(p, 'Prénom ? ')\nki.console('Bonjour Lea !')\n");
  let csv = "";
  try {
    csv = execFileSync(kivo, ["--corriger", "ex.kex", "classe", "--csv", "--rapport", "classe.html"], { cwd: scratch, encoding: "utf8" });
  } catch (error) {
    csv = error.stdout;
  }
  check("kivo --corriger note le rendu tel quel, test secret et module compris",
    csv.includes(`classe/${made.name},2,2,,Dupont Léa,1,1,\n`) && csv.includes("classe/martin.ki,0,2,lea,martin,0,0,"), csv);

  // The report, opened with every request refused: it needs nothing from outside.
  const offline = await (await chromium.browser.createBrowserContext()).newPage();
  const requests = [];
  await offline.setRequestInterception(true);
  offline.on("request", (request) => {
    if (!request.url().startsWith("file:")) requests.push(request.url());
    request.url().startsWith("file:") ? request.continue() : request.abort();
  });
  await offline.goto(pathToFileURL(join(scratch, "classe.html")).href);
  const report = await offline.evaluate(() => document.body.innerText);
  check("le rapport s'ouvre hors ligne, sans rien demander au réseau", requests.length === 0 && report.includes("Dupont Léa") && report.includes("zoe (secret)"),
    `${requests.join(", ")} / ${report.slice(0, 200)}`);
  const printable = await offline.pdf({ format: "A4" });
  check("le rapport s'imprime", printable.length > 1000, `${printable.length} octets`);
  check("aucune erreur dans la page", problems.length === 0, problems.join(" | "));
} finally {
  await chromium.close();
  rmSync(scratch, { recursive: true, force: true });
}
end("rendre");
