// "Exercices" in headless Chromium: an exercise opens from the menu as a new program
// (the draft kept) with its instructions beside the editor; "Vérifier" with the
// shipped wrong attempt shows ✗ with the first difference and the next hint at each
// failure, with the solution ✓ for every test, kept after a reload; an "#exercice="
// link opens its exercise (a shipped one with its module file, and a teacher's own,
// whose standard error is not compared), and a damaged one is said so.
//   node web/test/exercises.mjs
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { checks, launchChromium } from "./chromium.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "..", "..");
const fileUrl = pathToFileURL(resolve(here, "..", "dist", "index.html")).href;
const shipped = (folder, name) => readFileSync(join(root, "examples", "exercices", folder, name), "utf8");

const { check, end } = checks();

const scratch = mkdtempSync(join(tmpdir(), "kivo-exercices-"));
const chromium = await launchChromium();
const browser = chromium.browser;

const text = (page, selector) => page.evaluate((s) => [...document.querySelectorAll(s)].map((n) => n.textContent).join("\n"), selector);
const programNames = (page) => page.evaluate(() => [...document.getElementById("programmes").options].map((o) => o.textContent));
const editorText = (page) => page.evaluate(() => window.kivo.editor.state.doc.toString());
const setEditor = (page, source) =>
  page.evaluate((s) => window.kivo.editor.dispatch({ changes: { from: 0, to: window.kivo.editor.state.doc.length, insert: s } }), source);
async function load(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.kivo && window.kivo.timings.ready !== null, { timeout: 15000 });
}
// Clicks Vérifier and waits for the summary of this check.
async function verify(page) {
  await page.click("#verifier");
  await page.waitForFunction(() => / sur \d+$|arrêtée/.test(document.querySelector(".ex-bilan").textContent), { timeout: 30000, polling: 50 });
  return { rows: await text(page, ".ex-resultats li"), summary: await text(page, ".ex-bilan"), hint: await text(page, ".ex-indice") };
}
// A .kex text as a link carries it: deflated, in base64url.
const pack = (page, kex) =>
  page.evaluate(async (t) => {
    const stream = new Blob([new TextEncoder().encode(t)]).stream().pipeThrough(new CompressionStream("deflate-raw"));
    const out = new Uint8Array(await new Response(stream).arrayBuffer());
    return btoa(String.fromCharCode(...out)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  }, kex);
async function choose(page, id) {
  await page.select("#exercices", id);
  await page.waitForFunction(() => !document.getElementById("panneau-exercice").hidden, { timeout: 5000 });
}

try {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1400, height: 900 });
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  await load(page, fileUrl);

  try {
    const options = await page.evaluate(() => [...document.getElementById("exercices").options].map((o) => o.value));
    check("le menu Exercices a les exercices livrés", options.filter((v) => /^\d\d_/.test(v)).length >= 12, options.join(" "));
    const examples = await page.evaluate(() => [...document.getElementById("exemples").options].map((o) => o.value));
    check("les solutions ne sont pas dans le menu des exemples", !examples.some((name) => name.startsWith("exercices/")), examples.join(" "));

    await setEditor(page, "ki.console('mon brouillon')\n");
    await choose(page, "03_saluer");
    check("la consigne est à côté de l'éditeur",
      (await text(page, "#panneau-exercice h2")).includes("Saluer quelqu'un") && (await text(page, ".ex-consigne")).includes("Comment t'appelles-tu ?"));
    const names = await programNames(page);
    check("le code de départ s'ouvre comme un nouveau programme, le brouillon gardé",
      names.includes("03_saluer.ki") && names.includes("bonjour.ki") && (await editorText(page)) === shipped(".", "03_saluer.kex").split("=== depart\n")[1].split("=== ")[0].trimEnd() + "\n",
      `${names.join(", ")} / ${JSON.stringify(await editorText(page))}`);
    await page.evaluate(() => {
      const menu = document.getElementById("programmes");
      menu.value = [...menu.options].find((o) => o.textContent === "bonjour.ki").value;
      menu.dispatchEvent(new Event("change"));
    });
    check("le brouillon n'a pas été écrasé", (await editorText(page)) === "ki.console('mon brouillon')\n", JSON.stringify(await editorText(page)));
    // Chosen again, the exercise takes up the learner's program for it.
    await choose(page, "03_saluer");
    check("choisi de nouveau, l'exercice reprend son programme",
      (await programNames(page)).filter((n) => n.startsWith("03_saluer")).length === 1 && (await editorText(page)).includes("ki.input(prenom"));

    // Starting again is a new program: the work so far stays.
    await setEditor(page, "# mon essai\n");
    await page.click("#repartir");
    check("Repartir du départ : un nouveau programme, l'essai gardé",
      (await programNames(page)).filter((n) => n.startsWith("03_saluer")).length === 2 && (await editorText(page)).includes("ki.input(prenom"),
      (await programNames(page)).join(", "));

    await setEditor(page, shipped("faux", "03_saluer.ki"));
    let result = await verify(page);
    check("Vérifier, faux : ✗ par test avec la première différence",
      result.rows.includes("✗ lea") && result.rows.includes("✗ sami") && result.rows.includes("la ligne 1 diffère") &&
        result.rows.includes("attendu : Comment t'appelles-tu ? Bonjour Lea !") && result.rows.includes("obtenu  : Comment t'appelles-tu ? Bonjour prenom !"),
      JSON.stringify(result.rows));
    const caret = await page.evaluate(() => document.querySelector(".ex-difference").textContent.split("\n")[3]);
    check("Vérifier, faux : le ^ sous le premier caractère qui diffère", caret === `${" ".repeat(10 + "Comment t'appelles-tu ? Bonjour ".length)}^`, JSON.stringify(caret));
    check("Vérifier, faux : le bilan et le premier indice",
      result.summary === "0 test réussi sur 2" && result.hint.startsWith("💡 Indice 1 sur 2 : Dans ki.console"), `${result.summary} / ${result.hint}`);
    result = await verify(page);
    check("un deuxième échec montre l'indice suivant", result.hint.startsWith("💡 Indice 2 sur 2 :"), result.hint);

    await setEditor(page, shipped("solutions", "03_saluer.ki"));
    const started = Date.now();
    result = await verify(page);
    console.log(`chiffres: Vérifier, 2 tests réussis : ${Date.now() - started} ms`);
    check("Vérifier, solution : ✓ pour chaque test et Bravo",
      result.rows === "✓ lea\n✓ sami" && result.summary === "2 tests réussis sur 2" && result.hint.includes("Bravo"), JSON.stringify(result));
    await setEditor(page, shipped("faux", "03_saluer.ki"));
    result = await verify(page);
    check("après une réussite, un échec remontre le premier indice (la réussite reste acquise)",
      result.hint.startsWith("💡 Indice 1 sur 2 :") && !(await page.evaluate(() => document.querySelector(".ex-reussi").hidden)), result.hint);
    await setEditor(page, shipped("solutions", "03_saluer.ki"));
    const terminal = await page.evaluate(() => window.kivo.terminalText());
    check("chaque test passe par le terminal, sous son nom", terminal.includes("──── test sami ────") && terminal.includes("Bonjour Sami !"));

    await page.evaluate(() => window.dispatchEvent(new Event("pagehide")));
    await load(page, fileUrl);
    const option = await page.evaluate(() => [...document.getElementById("exercices").options].find((o) => o.value === "03_saluer").textContent);
    check("après un rechargement : l'exercice réussi est coché dans le menu", option.startsWith("✓ "), option);
    check("après un rechargement : le panneau revient avec le programme de l'exercice",
      !(await page.evaluate(() => document.getElementById("panneau-exercice").hidden)) &&
        (await text(page, "#panneau-exercice h2")).includes("Saluer") && !(await page.evaluate(() => document.querySelector(".ex-reussi").hidden)));

    // A shipped exercise with a module file, through its link.
    await choose(page, "10_module");
    await page.click("#lien-exercice");
    await page.waitForFunction(() => !document.querySelector("#panneau-exercice input").hidden, { timeout: 5000 });
    const link = await page.evaluate(() => document.querySelector("#panneau-exercice input").value);
    check("le lien de l'exercice est un #exercice= compressé", /#exercice=[A-Za-z0-9_-]+$/.test(link) && link.length < 1500, `${link.length} caractères`);
    const other = await (await browser.createBrowserContext()).newPage();
    other.on("pageerror", (error) => problems.push(error.message));
    await load(other, link);
    await other.waitForFunction(() => !document.getElementById("panneau-exercice").hidden, { timeout: 10000 });
    check("un lien #exercice= ouvre l'exercice, son module dans un onglet, et quitte l'adresse",
      (await text(other, "#panneau-exercice h2")).includes("Utiliser un module") && (await text(other, "#onglets")).includes("salutations.kim") &&
        !(await other.evaluate(() => location.hash)));
    await setEditor(other, shipped("solutions", "10_module.ki"));
    result = await verify(other);
    check("Vérifier trouve le fichier fourni à côté du script", result.summary === "1 test réussi sur 1", JSON.stringify(result));

    // A teacher's own exercise: read by the interpreter in the page. The script's
    // explanation goes to standard error, which is not compared.
    const own = "=== titre\nMon exercice\n=== consigne\nAffiche a.\n=== depart\n}\n=== test un\n=== sortie\na\n";
    await other.evaluate((hash) => (location.hash = hash), `exercice=${await pack(other, own)}`);
    await other.waitForFunction(() => document.querySelector("#panneau-exercice h2").textContent.includes("Mon exercice"), { timeout: 10000 });
    await setEditor(other, "}\nki.console('a')\n");
    result = await verify(other);
    // Its explanations name the program as its tab does.
    const tab = await other.evaluate(() => document.getElementById("programmes").selectedOptions[0].textContent);
    check("l'exercice d'un professeur : lu dans la page, l'erreur standard n'est pas comparée, le programme nommé comme son onglet",
      result.rows === "✓ un" && tab.endsWith(".ki") && (await other.evaluate(() => window.kivo.terminalText())).includes(`💡 ${tab}:1:`), `${JSON.stringify(result)} ${tab}`);
    // A teacher's clock: the draws are those of that second, as with kivo --horloge.
    const clocked = "=== titre\nTirage\n=== horloge\n1800000000\n=== test tirage\n=== sortie\nNombre aléatoire: 350\nTexte aléatoire: face\n";
    await other.evaluate(async (hash) => (location.hash = hash), `exercice=${await pack(other, clocked)}`);
    await other.waitForFunction(() => document.querySelector("#panneau-exercice h2").textContent.includes("Tirage"), { timeout: 10000 });
    await setEditor(other, "ki.nombre.random(1, 1000)\nki.random.txt('pile', 'face')\n");
    result = await verify(other);
    check("=== horloge : le test tourne avec --horloge", result.rows === "✓ tirage", JSON.stringify(result));

    // An endless loop that prints: stopped past the output cap, then (the cap lifted)
    // at the time limit; Arrêter ends the check.
    // 1.2 MB that ends at once (often before the first look at the size), then endless.
    await setEditor(other, "ki.for(i, 1, 50000)\nki.console('une ligne pour remplir la sortie')\n");
    result = await verify(other);
    check("une sortie de plus de 1 Mo échoue, même finie", result.rows.includes("le script affiche plus de 1 Mo"), JSON.stringify(result));
    await setEditor(other, "ki.for(i, 1, 2000000000)\nki.console('une ligne pour remplir la sortie')\n");
    result = await verify(other);
    check("une sortie trop grosse arrête le test", result.rows.includes("✗ tirage") && result.rows.includes("le script affiche plus de 1 Mo"), JSON.stringify(result));
    await other.evaluate(() => Object.assign(window.kivo.exercises.limits, { timeMs: 500, outputBytes: 1e12 }));
    result = await verify(other);
    check("un script trop long est arrêté à la limite de temps", result.rows.includes("le script tourne encore après 0,5 s"), JSON.stringify(result));
    await other.evaluate(() => Object.assign(window.kivo.exercises.limits, { timeMs: 60000 }));
    await other.click("#verifier");
    await other.waitForFunction(() => document.getElementById("etat").textContent.startsWith("Vérification : test 1"), { timeout: 5000, polling: 20 });
    await other.click("#arreter");
    await other.waitForFunction(() => document.querySelector(".ex-bilan").textContent === "Vérification arrêtée.", { timeout: 5000 });
    check("Arrêter pendant la vérification l'arrête", !(await other.evaluate(() => document.getElementById("verifier").disabled)));

    // A teacher's file opened from the menu: a malformed one is refused with its line.
    const kexFile = join(scratch, "casse.kex");
    writeFileSync(kexFile, "=== titre\nCassé\n=== sortie\na\n");
    const [chooser] = await Promise.all([other.waitForFileChooser({ timeout: 5000 }), other.select("#exercices", "ouvrir")]);
    await chooser.accept([kexFile]);
    await other.waitForFunction(() => document.getElementById("etat").textContent.startsWith("Exercice illisible"), { timeout: 10000 });
    const refused = await other.evaluate(() => document.getElementById("etat").textContent);
    check("un fichier .kex mal formé ouvert depuis le menu est refusé avec sa ligne", /^Exercice illisible \(casse\.kex:3\) : /.test(refused), refused);

    await other.evaluate(() => (location.hash = "exercice=AAAA"));
    await other.waitForFunction(() => document.getElementById("etat").textContent.includes("abîmé") || document.getElementById("etat").textContent.includes("illisible"), { timeout: 10000 });
    check("un lien abîmé est dit", true);
    // Every shipped exercise in the page as at the terminal: its solution passes, its
    // wrong attempt fails.
    const ids = options.filter((v) => /^\d\d_/.test(v));
    const wrong = [];
    const began = Date.now();
    for (const id of ids) {
      await choose(page, id);
      await setEditor(page, shipped("solutions", `${id}.ki`));
      const right = await verify(page);
      if (!right.hint.includes("Bravo")) wrong.push(`${id} (solution) ${right.rows}`);
      await setEditor(page, shipped("faux", `${id}.ki`));
      const fails = await verify(page);
      if (!fails.rows.includes("✗ ")) wrong.push(`${id} (faux) ${fails.rows}`);
    }
    console.log(`chiffres: ${ids.length} exercices livrés vérifiés deux fois : ${Date.now() - began} ms`);
    check("chaque exercice livré : sa solution passe, sa tentative fausse échoue", wrong.length === 0, wrong.join(" | "));
    check("aucune erreur de page", problems.length === 0, problems.join("; "));
  } catch (error) {
    check("Exercices", false, error.message);
  }
} finally {
  await chromium.close();
  rmSync(scratch, { recursive: true, force: true });
}
end("exercices");
