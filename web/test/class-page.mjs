// « Corriger une classe » in headless Chromium: the same class graded by the page
// and by the native `kivo --corriger` gives the same table, CSV (both forms) and HTML
// report, byte for byte once the explanations' pointers to the help are in the same
// words, and the page makes no network request while it grades.
//   node web/test/class-page.mjs [path/to/kivo]
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { checks, launchChromium } from "./chromium.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "..", "..");
const kivo = resolve(process.argv[2] ?? join(root, "build", "kivo"));
const fileUrl = pathToFileURL(resolve(here, "..", "dist", "index.html")).href;
const { check, end } = checks();
const scratch = mkdtempSync(join(tmpdir(), "kivo-classe-"));
const chromium = await launchChromium();

// A class: right, wrong, identical but for spaces, Latin-1, a .ki.txt, a hand-in for
// another exercise, a file that is no script, a folder per pupil, a .zip export.
const kex = `=== titre
Saluer
=== indice
ki.console('Bonjour' + p + '!')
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
writeFileSync(join(scratch, "ex.kex"), kex);
const right = "ki.input(p, 'Prénom ? ')\nki.console('Bonjour' + p + '!')\n";
const put = (path, bytes) => {
  mkdirSync(dirname(join(scratch, path)), { recursive: true });
  writeFileSync(join(scratch, path), bytes);
};
put("classe/Dupont Léa/saluer.ki", right);
put("classe/Durand/saluer.ki", "ki.input(p, 'Prénom ? ')   \n\nki.console('Bonjour' + p + '!')\n");
put("classe/Martin/saluer.ki.txt", "ki.input(p, 'Prénom ? ')\nki.console('Bonjour Lea !')\n");
put("classe/latin.ki", Buffer.from([0x23, 0xe9, 0x0a, ...Buffer.from("ki.console(q)\n")]));
put("classe/boucle.ki", "ki.input(p, 'Prénom ? ')\nki.while(1 == 1)\nki.console('encore')\n");
put("classe/notes.docx", "notes");
// An export of the school's platform: deflated, with an entry that leaves the archive,
// a link, a hidden folder and a file that is no script.
execFileSync("python3", ["-c", `
import zipfile
with zipfile.ZipFile("export.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("Devoir 3/Petit Jean/saluer.ki", ${JSON.stringify(right)})
    z.writestr("Devoir 3/Roux/saluer.ki", "ki.console('Bonjour')\\n")
    z.writestr("Devoir 3/../../evade.ki", "ki.console('dehors')\\n")
    z.writestr("Devoir 3/notes.txt", "notes")
    z.writestr("Devoir 3/__MACOSX/._saluer.ki", "x")
    link = zipfile.ZipInfo("Devoir 3/lien.ki")
    link.create_system = 3
    link.external_attr = 0o120777 << 16
    z.writestr(link, "/etc/passwd")
`], { cwd: join(scratch, "classe") });
put("classe/Petit-autre.ki", `# Rendu Kivo\n# élève : Petit Noé\n# exercice : Autre\n# empreinte : 0000000000000000\n# fin du rendu\n${right}`);

const native = (...args) => {
  try {
    return execFileSync(kivo, ["--corriger", "ex.kex", "classe", ...args], { cwd: scratch, encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
  } catch (error) {
    return error.stdout;
  }
};
execFileSync("sh", ["-c", `"${kivo}" --corriger ex.kex classe --limite 10 --rapport classe.html >/dev/null 2>&1 || true`], { cwd: scratch });
const expected = { tableau: native("--details"), csv: native("--csv"), tableur: native("--tableur"), html: readFileSync(join(scratch, "classe.html"), "utf8") };

const files = {};
const walk = (folder) => {
  for (const name of readdirSync(folder)) {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) walk(path);
    else files[relative(scratch, path)] = [...readFileSync(path)];
  }
};
walk(join(scratch, "classe"));

try {
  const page = await (await chromium.browser.createBrowserContext()).newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  await page.goto(fileUrl);
  await page.waitForFunction(() => window.kivo && window.kivo.timings.ready !== null, { timeout: 15000 });
  // From here on, every request that is not the page's own file is refused and counted.
  const requests = [];
  await page.setRequestInterception(true);
  page.on("request", (request) => {
    const local = /^(file|blob|data):/.test(request.url());
    if (!local) requests.push(request.url());
    local ? request.continue() : request.abort();
  });
  await page.select("#exercices", "corriger");
  check("le panneau Corriger une classe s'ouvre depuis le menu", !(await page.evaluate(() => document.getElementById("panneau-classe").hidden)));
  const started = Date.now();
  const got = await page.evaluate(async (text, given) => {
    const bytes = Object.fromEntries(Object.entries(given).map(([path, list]) => [path, new Uint8Array(list)]));
    return window.kivo.exercises.classe.grade(text, bytes);
  }, kex, files);
  console.log(`chiffres: la page corrige ${Object.keys(files).length} fichiers en ${Date.now() - started} ms`);
  // The runs' explanations point to a command's entry in the words of where they ran
  // (the page's Référence tab, the terminal's kivo --aide): said back in the terminal's.
  const terminalWords = (text) =>
    text.replace(/la fiche (ki[\w.]*) \(onglet Référence, ou survol du nom\)/g, "kivo --aide $1").replace(/l'onglet Référence/g, "kivo --aide");
  for (const form of ["tableau", "csv", "tableur", "html"]) {
    got[form] = terminalWords(got[form]);
    check(`la page écrit le même ${form} que kivo --corriger`, got[form] === expected[form], `page:\n${JSON.stringify(got[form]).slice(0, 3000)}\nkivo:\n${JSON.stringify(expected[form]).slice(0, 3000)}`);
  }
  // The same through the panel: the exercise and two copies chosen as files.
  await (await page.$("#classe-exercice")).uploadFile(join(scratch, "ex.kex"));
  await (await page.$("#classe-fichiers")).uploadFile(join(scratch, "classe/Martin/saluer.ki.txt"), join(scratch, "classe/latin.ki"));
  await page.waitForFunction(() => !document.getElementById("classe-corriger").disabled, { timeout: 5000 });
  await page.click("#classe-corriger");
  await page.waitForFunction(() => document.querySelector(".classe-etat").textContent === "Correction terminée.", { timeout: 30000 });
  const shown = await page.evaluate(() => document.querySelector(".classe-tableau").textContent);
  check("le panneau montre le tableau de la classe et ses exports",
    shown.startsWith("📝 Saluer : 2 copies, 2 tests\nlatin.ki       0/2  premier échec : lea\nsaluer.ki.txt  1/2  premier échec : zoe\n") &&
      (await page.evaluate(() => document.querySelectorAll(".classe-exports button").length)) === 3, shown);
  check("aucune requête réseau pendant la correction", requests.length === 0, requests.join(", "));
  check("aucune erreur dans la page", problems.length === 0, problems.join(" | "));
} finally {
  await chromium.close();
  rmSync(scratch, { recursive: true, force: true });
}
end("corriger");
