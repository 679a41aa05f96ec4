// "Pas à pas" in headless Chromium: window.kivo.trace gives the run's steps with their
// places and variables; the button stops before each statement with the line shown
// in the editor and the variables in the panel (the changed ones marked); a
// breakpoint set in the gutter is where Continuer stops next; Arrêter ends the run.
//   node web/test/stepper.mjs
import { checks, launchChromium } from "./chromium.mjs";
import { dirname, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const fileUrl = pathToFileURL(resolve(here, "..", "dist", "index.html")).href;


const { check, end } = checks();

const SCRIPT = [
  "ki.variable x = 7",
  "ki.if(x < 3)",
  "ki.alors {",
  "ki.console('petit')",
  "}",
  "ki.lire.module('m.kim')",
  "kiv.deux()",
  "ki.variable x = 8",
  "ki.console('fin')",
].join("\n");
const MODULE = "ki.fonction(kiv.deux, 'ki.variable y = 2; ki.console(y)')\n";
// In the page: the same without the module.
const UI_SCRIPT = SCRIPT.split("\n").filter((line) => !/module|kiv\./.test(line)).join("\n");

const chromium = await launchChromium();
const { browser } = chromium;

const status = (page) => page.evaluate(() => document.getElementById("etat").textContent);
async function waitStatus(page, fragment) {
  try {
    await page.waitForFunction((f) => document.getElementById("etat").textContent.includes(f), { timeout: 10000, polling: 50 }, fragment);
  } catch {
    throw new Error(`état sans « ${fragment} » : ${await status(page)}`);
  }
}
const currentLine = (page) =>
  page.evaluate(() => {
    const line = document.querySelector(".cm-ligne-pas");
    return line ? line.textContent : null;
  });
const variables = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll(".pas-variables tbody tr")].map((row) => `${row.cells.length > 1 ? row.querySelector("th").textContent + "=" + row.querySelector("td").textContent : row.textContent}${row.classList.contains("change") ? " *" : ""}`),
  );

try {
  const page = await (await browser.createBrowserContext()).newPage();
  await page.setViewport({ width: 1400, height: 900 });
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  await page.goto(fileUrl);
  await page.waitForFunction(() => window.kivo && window.kivo.timings.ready !== null, { timeout: 10000 });

  try {
    const { output, steps } = await page.evaluate((s, m) => window.kivo.trace(s, { files: { "m.kim": m } }), SCRIPT, MODULE);
    const places = steps.map((step) => `${step.file}:${step.line}`);
    check(
      "window.kivo.trace : les places dans l'ordre, le module pour ses instructions",
      places.join(" ") === "programme.ki:1 programme.ki:2 programme.ki:3 programme.ki:5 programme.ki:6 m.kim:1 m.kim:1 programme.ki:7 programme.ki:8 programme.ki:9",
      places.join(" "),
    );
    const body = steps[5];
    check("window.kivo.trace : chaque pas a son texte et toutes les variables après lui",
      body.text === "ki.variable y = 2" && JSON.stringify(body.variables) === '{"x":"7","y":"2"}', JSON.stringify(body));
    check("window.kivo.trace : la sortie du programme", output.includes("\n2\n") && output.includes("\nfin\n") && !output.includes("petit"), JSON.stringify(output.slice(-80)));
  } catch (error) {
    check("window.kivo.trace", false, error.message);
  }

  try {
    await page.evaluate((s) => window.kivo.editor.dispatch({ changes: { from: 0, to: window.kivo.editor.state.doc.length, insert: s } }), UI_SCRIPT);
    await page.click("#pas-a-pas");
    await waitStatus(page, ".ki:1 va s'exécuter");
    check("Pas à pas : le panneau s'ouvre, la ligne 1 est marquée dans l'éditeur",
      !(await page.evaluate(() => document.getElementById("panneau-pas").hidden)) && (await currentLine(page)) === "ki.variable x = 7",
      String(await currentLine(page)));
    await page.click("#panneau-pas .pas-boutons button:nth-child(1)");
    await waitStatus(page, ".ki:2 va s'exécuter");
    const after = await variables(page);
    check("Pas à pas : Suivant exécute la ligne, la variable nouvelle est marquée", after.join("|") === "x='7' *", after.join("|"));
    await page.click("#panneau-pas .pas-boutons button:nth-child(1)");
    await waitStatus(page, ".ki:3 va s'exécuter");
    const decided = await page.evaluate(() => document.querySelector("#panneau-pas .pas-decision").textContent);
    check("Pas à pas : la condition montre ses valeurs et ce qu'elle décide", decided === "ki.if(x < 3) : 7 < 3 : faux → le bloc ki.alors est ignoré, ki.autre s'exécute", decided);
    // A breakpoint on line 6, by a click in the gutter.
    const clicked = await page.evaluate(() => {
      const column = document.querySelector(".cm-gutter.cm-arrets").getBoundingClientRect();
      const target = document.querySelectorAll(".cm-line")[5].getBoundingClientRect();
      return { x: column.left + column.width / 2, y: target.top + target.height / 2 };
    });
    if (clicked) await page.mouse.click(clicked.x, clicked.y);
    check("Pas à pas : un clic dans la marge pose un point d'arrêt", (await page.evaluate(() => document.querySelectorAll(".cm-gutterElement .cm-arret-point").length)) === 1);
    await page.click("#panneau-pas .pas-boutons button:nth-child(2)");
    await waitStatus(page, "Terminé");
    check("Pas à pas : Continuer va jusqu'à la fin sans point d'arrêt de la course en cours", (await currentLine(page)) === null);
    // A new run stops at the breakpoint (line 6), not at line 1.
    await page.click("#pas-a-pas");
    await waitStatus(page, ".ki:6 va s'exécuter");
    const atBreak = await variables(page);
    check("Pas à pas : une nouvelle course s'arrête au point d'arrêt", (await currentLine(page)) === "ki.variable x = 8", String(await currentLine(page)));
    check("Pas à pas : les variables à l'arrêt", atBreak.join("|").startsWith("x='7'"), atBreak.join("|"));
    await page.click("#panneau-pas .pas-boutons button:nth-child(3)");
    await waitStatus(page, "Terminé");
    const text = await page.evaluate(() => window.kivo.terminalText());
    check("Pas à pas : Arrêter termine le programme avant la suite", !/\nfin\s*$/.test(text.replace(/■.*$/s, "")), JSON.stringify(text.slice(-60)));
    check("Pas à pas : aucune erreur de page", problems.length === 0, problems.join("; "));
  } catch (error) {
    check("Pas à pas", false, error.message);
  }
} finally {
  await chromium.close();
}
end("pas à pas");
