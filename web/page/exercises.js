// "Exercices": the shipped exercises (examples/exercices/NN_nom.kex, read at build
// time by the interpreter's own reader) and a teacher's own .kex (opened from a file
// or an "#exercice=" link, read in the tools worker by the same reader). An exercise
// opens as a program of its own with its starter code and files; "Vérifier" runs each
// test as `kivo --exercice` does (a fresh run with --sans-couleur --rapide --sans-c,
// the keyboard lines, the exercise's files beside the script) and the interpreter's
// own comparison gives the first difference. Progress and the failed checks in a row
// (which pick the hint) are kept in localStorage.
import "./exercises.css";
import { linkWarning, packText, unpackLink } from "./share.js";
import { joinBytes } from "./terminal.js";
import { createClassGrading } from "./class-grading.js";

const KEY = "kivo.exercices.v1";
// The pupil's name for « Rendre », asked once and kept (editable in the panel).
const PUPIL_KEY = "kivo.eleve.v1";
// As natively: a test stops after 10 s, or past 1 MiB of output (the tests lower them).
const limits = { timeMs: 10000, outputBytes: 1 << 20 };

function element(tag, properties = {}, ...children) {
  const node = Object.assign(document.createElement(tag), properties);
  node.append(...children);
  return node;
}

// { [key]: { reussi, echecs, programme, exercice? } }: `programme` is the id of the
// learner's program for it; `exercice` (the parsed file and its text) is kept for an
// exercise that came by a link or a file, so that a reload finds it.
function loadProgress() {
  try {
    const saved = JSON.parse(localStorage.getItem(KEY));
    if (saved && typeof saved === "object") return saved;
  } catch {
    // nothing readable: no progress yet
  }
  return {};
}
function saveProgress(progress) {
  try {
    localStorage.setItem(KEY, JSON.stringify(progress));
  } catch {
    // not kept: the page still works for this visit
  }
}

// The tests a pupil's check runs: the secret ones are the teacher's.
const publicTests = (exercise) => exercise.tests.filter((test) => !test.secret);

function readPupil() {
  try {
    return localStorage.getItem(PUPIL_KEY) ?? "";
  } catch {
    return "";
  }
}
function writePupil(name) {
  try {
    localStorage.setItem(PUPIL_KEY, name);
  } catch {
    // not kept: asked again at the next visit
  }
}

// A short key for an exercise that is not shipped: FNV-1a of its text.
function textKey(text) {
  let hash = 0x811c9dc5;
  for (const byte of new TextEncoder().encode(text)) hash = Math.imul(hash ^ byte, 0x01000193) >>> 0;
  return `lien-${hash.toString(36)}`;
}

// `page` gives what the page owns: menuAnchor, panelAnchor, tools (the tools worker),
// store, program(), addProgram(name, source, files), selectProgram(i), saveNow(),
// startRun(options), stopRun(), isRunning(), stopButton, setStatus(text), and
// onVerified(text, allPassed), told after each check (the course follows it).
export function createExercises(page, shipped) {
  let progress = loadProgress();
  // Read again before each change: another tab of the page may have written since.
  function update(key, change) {
    progress = loadProgress();
    progress[key] = change({ ...progress[key] });
    saveProgress(progress);
    return progress[key];
  }
  const byKey = new Map(shipped.map((exercise) => [exercise.id, exercise]));
  const classGrading = createClassGrading(page, limits);
  let shown = null;
  let checking = false;

  // --- The menu, after the examples'.
  const menu = element("select", { id: "exercices" });
  const fileInput = element("input", { type: "file", accept: ".kex,text/plain", hidden: true });
  function renderMenu() {
    menu.replaceChildren(
      new Option("Exercices…", ""),
      ...shipped.map((exercise) => new Option(`${progress[exercise.id]?.reussi ? "✓ " : ""}${exercise.id.slice(0, 2)} · ${exercise.titre}`, exercise.id)),
      new Option("Ouvrir un fichier .kex…", "ouvrir"),
      new Option("Corriger une classe…", "corriger"),
    );
  }
  renderMenu();
  page.menuAnchor.after(element("label", {}, element("span", { className: "etiquette" }, "Exercice"), " ", menu), fileInput);
  menu.addEventListener("change", () => {
    const chosen = menu.value;
    menu.value = "";
    if (chosen === "ouvrir") fileInput.click();
    else if (chosen === "corriger") classGrading.open();
    else if (byKey.has(chosen)) open(byKey.get(chosen), chosen);
  });
  fileInput.addEventListener("change", async () => {
    const file = fileInput.files[0];
    fileInput.value = "";
    // Its bytes, as the terminal's reader gets them: a file that is not UTF-8 is refused, not mended.
    if (file) await openText(new Uint8Array(await file.arrayBuffer()), file.name);
  });

  // --- The panel, beside the editor.
  const title = element("h2");
  const done = element("span", { className: "ex-reussi", hidden: true }, "✓ réussi");
  const instructions = element("div", { className: "ex-consigne" });
  const example = element("details", { className: "ex-exemple" });
  const provided = element("p", { className: "ex-fichiers" });
  const check = element("button", { type: "button", className: "principal", id: "verifier" }, "✔ Vérifier");
  const link = element("button", { type: "button", id: "lien-exercice" }, "Lien de l'exercice");
  const restart = element("button", { type: "button", id: "repartir", title: "Un nouveau programme : l'actuel est gardé" }, "Repartir du départ");
  const close = element("button", { type: "button", className: "ex-fermer", "aria-label": "Fermer l'exercice" }, "×");
  const results = element("ol", { className: "ex-resultats", "aria-live": "polite" });
  const summary = element("p", { className: "ex-bilan" });
  const hint = element("p", { className: "ex-indice", hidden: true });
  const linkField = element("input", { readOnly: true, hidden: true, "aria-label": "Lien de l'exercice" });
  const handIn = element("button", { type: "button", id: "rendre", title: "Enregistre un fichier à donner au professeur" }, "📤 Rendre");
  const pupilField = element("input", { id: "nom-eleve", autocomplete: "name", placeholder: "Prénom Nom", value: readPupil() });
  // Shown when « Rendre » first needs it, then beside each hand-in: the panel's layout
  // is otherwise what it was.
  const pupilRow = element("label", { className: "ex-eleve", hidden: true }, "Ton nom (pour Rendre) : ", pupilField);
  const panel = element(
    "aside",
    { id: "panneau-exercice", hidden: true, "aria-label": "Exercice" },
    element("div", { className: "ex-entete" }, title, done, close),
    instructions,
    provided,
    example,
    element("div", { className: "ex-boutons" }, check, restart, link, handIn),
    linkField,
    // A row of buttons too, so a phone's folded panel still shows the name when asked.
    element("div", { className: "ex-boutons ex-ligne-eleve" }, pupilRow),
    summary,
    hint,
    results,
  );
  page.panelAnchor.before(panel);

  function show(exercise, key) {
    shown = { exercise, key };
    panel.hidden = false;
    title.textContent = `📝 ${exercise.titre}`;
    done.hidden = !progress[key]?.reussi;
    instructions.textContent = exercise.consigne.trimEnd();
    provided.textContent = exercise.fichiers.length
      ? `Fichier${exercise.fichiers.length > 1 ? "s" : ""} fourni${exercise.fichiers.length > 1 ? "s" : ""} (dans les onglets) : ${exercise.fichiers.map((f) => f.nom).join(", ")}`
      : "";
    const tests = publicTests(exercise);
    const first = tests[0];
    example.hidden = !first;
    example.replaceChildren(
      ...(first
        ? [
            element("summary", {}, `Exemple (test ${first.nom})`),
            ...(first.entree ? [element("p", {}, "Au clavier :"), element("pre", {}, first.entree)] : []),
            element("p", {}, "Sortie attendue :"),
            element("pre", {}, first.sortie),
          ]
        : []),
    );
    results.replaceChildren();
    const secrets = exercise.secrets ?? 0;
    summary.textContent =
      `${tests.length} test${tests.length > 1 ? "s" : ""}` +
      (secrets ? ` (et ${secrets} secret${secrets > 1 ? "s" : ""}, lancé${secrets > 1 ? "s" : ""} par le professeur)` : "") +
      " : écrivez votre programme, puis Vérifier.";
    hint.hidden = true;
    linkField.hidden = true;
    check.disabled = false;
  }

  // The exercise opens as a program of its own, the starter code with the exercise's
  // files; the learner's program for it, when there is one, is taken up again.
  // "Repartir du départ" makes a fresh one, the learner's previous program kept.
  function open(exercise, key, fresh = false) {
    if (checking) {
      page.setStatus("Une vérification est en cours : attendez sa fin (ou ■ Arrêter).");
      return;
    }
    const same = page.store.programs.findIndex((p) => p.id !== undefined && p.id === progress[key]?.programme);
    if (same >= 0 && !fresh) page.selectProgram(same);
    else {
      const files = Object.fromEntries(exercise.fichiers.map((f) => [f.nom, f.contenu]));
      // The program gets its id when saved (selected): the progress names it.
      page.addProgram(byKey.has(key) ? `${key}.ki` : "exercice.ki", exercise.depart, files);
      update(key, (record) => ({ ...record, programme: page.program().id }));
    }
    show(exercise, key);
    page.setStatus(`Exercice « ${exercise.titre} » : la consigne est dans le panneau de l'exercice, le code de départ dans « ${page.program().name} ».`);
  }

  // A .kex text from a file or a link: a shipped one is itself, another is read by
  // the interpreter in the tools worker and kept with the progress.
  async function openText(given, origin) {
    const bytes = typeof given === "string" ? undefined : given;
    const text = bytes ? new TextDecoder().decode(bytes) : given;
    const known = shipped.find((exercise) => exercise.text === text);
    if (known) return open(known, known.id);
    const read = JSON.parse((await page.tools.ask(bytes ? { type: "exercise", bytes } : { type: "exercise", text })) ?? "null");
    if (!read || read.erreur) {
      const where = read?.erreur.ligne ? `${origin}:${read.erreur.ligne}` : origin;
      page.setStatus(read ? `Exercice illisible (${where}) : ${read.erreur.message}` : `Exercice illisible (${origin}).`);
      return;
    }
    const key = textKey(text);
    const exercise = { ...read, text };
    update(key, (record) => ({ ...record, exercice: exercise }));
    byKey.set(key, exercise);
    open(exercise, key);
  }

  // "#exercice=" then the .kex text deflated in base64url; the link then leaves the
  // address, so that a reload shows the learner's work.
  async function openLinked() {
    const match = /^#exercice=([A-Za-z0-9_-]+)$/.exec(location.hash);
    if (!match) return;
    window.history.replaceState(null, "", location.href.split("#")[0]);
    const unpacked = await unpackLink(match[1]);
    if (unpacked.error) page.setStatus(`Lien d'exercice : ${unpacked.error}`);
    else await openText(unpacked.text, "lien");
  }
  window.addEventListener("hashchange", openLinked);

  link.addEventListener("click", async () => {
    if (!shown) return;
    // The pupils' copy: the secret tests' input and output never travel in a link.
    const copy = (await page.tools.ask({ type: "distribute", text: shown.exercise.text })) || shown.exercise.text;
    linkField.value = `${location.href.split("#")[0]}#exercice=${await packText(copy)}`;
    linkField.hidden = false;
    linkField.select();
    if (navigator.clipboard) navigator.clipboard.writeText(linkField.value).catch(() => {});
    page.setStatus(linkWarning("le lien de l'exercice") ?? "Lien de l'exercice prêt à partager : il ouvre la consigne et le code de départ.");
  });
  restart.addEventListener("click", () => shown && !checking && open(shown.exercise, shown.key, true));
  close.addEventListener("click", () => {
    panel.hidden = true;
    shown = null;
  });

  // What a run of the learner's program for an exercise takes from it, as Vérifier
  // does: the clock of the example shown (the first public test's) and the files it
  // supplies, with their own text. Null for any other program.
  function runContext(program) {
    const key = Object.keys(progress).find((k) => program.id !== undefined && progress[k].programme === program.id);
    const exercise = key && (byKey.get(key) ?? progress[key].exercice);
    if (!exercise) return null;
    return {
      horloge: publicTests(exercise)[0]?.horloge ?? exercise.tests[0]?.horloge ?? null,
      files: Object.fromEntries(exercise.fichiers.map((f) => [f.nom, f.contenu])),
    };
  }

  // The panel follows the program shown when it belongs to an exercise.
  function follow() {
    const id = page.program().id;
    const key = Object.keys(progress).find((k) => id !== undefined && progress[k].programme === id);
    const exercise = key && (byKey.get(key) ?? progress[key].exercice);
    if (!exercise) return;
    byKey.set(key, exercise);
    if (!checking && (!shown || shown.key !== key)) show(exercise, key);
  }
  page.programMenu.addEventListener("change", follow);
  // Another tab's progress: the menu's ticks follow it.
  window.addEventListener("storage", (event) => {
    if (event.key !== KEY) return;
    progress = loadProgress();
    renderMenu();
  });

  // --- Checking: one fresh run per test, in order.
  let stoppedByLearner = false;
  page.stopButton.addEventListener("click", () => {
    if (checking) stoppedByLearner = true;
  });

  // The program runs under its tab's name, so its explanations say « 💡 nom.ki:3 » as Exécuter's do.
  async function runTest(test, name, source, files, status) {
    // --expliquer: the explanations of an error reach the terminal (standard error,
    // not compared), as for a run of the program.
    const args = ["--expliquer", "--sans-couleur", "--rapide", "--sans-c"];
    if (test.horloge !== null) args.push("--horloge", String(test.horloge));
    const run = page.startRun({
      args: [...args, name],
      files: { ...files, [name]: source },
      input: test.entree,
      rapide: true,
      horloge: test.horloge ?? undefined,
      errorsApart: true,
      label: `test ${test.nom}`,
    });
    page.setStatus(status);
    let reason = null;
    // Past the cap, also when the run ended between two looks.
    const tooLong = () =>
      run.chunks.reduce((sum, chunk) => sum + chunk.length, 0) > limits.outputBytes &&
      `le script affiche plus de ${(limits.outputBytes / (1 << 20)).toLocaleString("fr-FR")} Mo`;
    const watch = setInterval(() => {
      reason = tooLong() || (performance.now() - run.started > limits.timeMs && `le script tourne encore après ${(limits.timeMs / 1000).toLocaleString("fr-FR")} s`) || null;
      if (reason) page.stopRun();
    }, 100);
    await run.finished;
    clearInterval(watch);
    reason ??= tooLong() || null;
    if (reason) return { passed: false, reason };
    if (run.status === null) return { passed: false, reason: "le script a été arrêté" };
    // The bytes printed, compared byte for byte as natively (not text decoded).
    const difference = JSON.parse(await page.tools.ask({ type: "difference", expected: test.sortie, obtained: joinBytes(run.chunks) }));
    return { passed: difference.same, difference };
  }

  function showVerdict(test, verdict) {
    const row = element("li", { className: verdict.passed ? "ok" : "echec" }, element("strong", {}, `${verdict.passed ? "✓" : "✗"} ${test.nom}`));
    if (!verdict.passed) {
      if (test.entree) row.append(element("p", {}, "Au clavier :"), element("pre", { className: "ex-clavier" }, test.entree));
      if (verdict.reason) row.append(element("p", {}, verdict.reason));
      else row.append(element("pre", { className: "ex-difference" }, verdict.difference.text.replace(/^ {4}/gm, "")));
    }
    results.append(row);
  }

  async function verify() {
    if (!shown || checking) return;
    if (page.isRunning()) {
      page.setStatus("Un programme tourne encore : arrêtez-le (■ Arrêter), puis Vérifier.");
      return;
    }
    const { exercise, key } = shown;
    const { name, source } = page.program();
    // The learner's own modules lie beside the script, as in the teacher's grading of
    // the hand-in; the exercise's files keep their text.
    const files = { ...page.program().files, ...Object.fromEntries(exercise.fichiers.map((f) => [f.nom, f.contenu])) };
    checking = true;
    stoppedByLearner = false;
    check.disabled = true;
    results.replaceChildren();
    hint.hidden = true;
    hint.textContent = "";
    summary.textContent = "";
    let passed = 0;
    try {
      const tests = publicTests(exercise);
      for (const [index, test] of tests.entries()) {
        const verdict = await runTest(test, name, source, files, `Vérification : test ${index + 1} sur ${tests.length} (${test.nom})…`);
        if (stoppedByLearner) {
          summary.textContent = "Vérification arrêtée.";
          page.setStatus("Vérification arrêtée.");
          return;
        }
        if (verdict.passed) passed++;
        showVerdict(test, verdict);
      }
    } finally {
      checking = false;
      check.disabled = false;
    }
    // The failed checks in a row (0 after a success) pick the hint: the interpreter
    // writes the summary and the hint or Bravo, as at the terminal.
    const all = passed === publicTests(exercise).length;
    const record = update(key, (kept) => ({ ...kept, echecs: all ? 0 : (kept.echecs ?? 0) + 1, reussi: kept.reussi || all }));
    const ending = (await page.tools.ask({ type: "ending", text: exercise.text, passed, failures: record.echecs })) ?? "";
    const [line, ...rest] = ending.trimEnd().split("\n");
    // What a hand-in tells the teacher: the presses, the last result, the hints seen.
    const seen = Number(/Indice (\d+) sur/.exec(rest.join("\n"))?.[1] ?? 0);
    update(key, (kept) => ({ ...kept, verifications: (kept.verifications ?? 0) + 1, dernier: line, indices: Math.max(kept.indices ?? 0, seen) }));
    summary.textContent = line;
    hint.textContent = rest.join("\n");
    hint.hidden = rest.length === 0;
    done.hidden = !record.reussi;
    renderMenu();
    page.setStatus(`Vérification : ${line}.`);
    if (page.onVerified) page.onVerified(exercise.text, all);
  }
  check.addEventListener("click", verify);

  // --- « Rendre »: one file per pupil and exercise, made by the interpreter's writer.
  pupilField.addEventListener("change", () => writePupil(pupilField.value.trim()));
  async function makeHandIn() {
    if (!shown) return null;
    const pupil = pupilField.value.trim();
    pupilRow.hidden = false;
    if (!pupil) {
      pupilField.focus();
      page.setStatus("Écris ton nom (Prénom Nom) à côté de « Ton nom », puis Rendre.");
      return null;
    }
    writePupil(pupil);
    const { exercise, key } = shown;
    const program = page.program();
    const given = new Set(exercise.fichiers.map((f) => f.nom));
    const encoder = new TextEncoder();
    const modules = Object.entries(program.files ?? {})
      .filter(([name]) => !given.has(name))
      .map(([name, text]) => `${name}\n${encoder.encode(text).length}\n${text}`)
      .join("");
    const record = progress[key] ?? {};
    const date = new Date();
    const two = (n) => String(n).padStart(2, "0");
    const answer = await page.tools.ask({
      type: "handin",
      text: exercise.text,
      key: byKey.has(key) && shipped.some((e) => e.id === key) ? key : exercise.titre,
      pupil,
      program: program.source,
      modules,
      date: `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())} ${two(date.getHours())}:${two(date.getMinutes())}`,
      lastCheck: record.dernier ?? "",
      checks: record.verifications ?? 0,
      hints: record.indices ?? 0,
    });
    return answer ? JSON.parse(answer) : null;
  }
  handIn.addEventListener("click", async () => {
    const made = await makeHandIn();
    if (!made) return;
    const url = URL.createObjectURL(new Blob([made.texte], { type: "text/plain;charset=utf-8" }));
    const save = element("a", { href: url, download: made.nom });
    document.body.append(save);
    save.click();
    save.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
    page.setStatus(`Rendu enregistré : ${made.nom} (à donner à ton professeur).`);
  });

  follow();
  const linked = openLinked();
  // For the course: an exercise opened by its text, and whether it was passed.
  const keyOf = (text) => shipped.find((exercise) => exercise.text === text)?.id ?? textKey(text);
  const passed = (text) => Boolean(progress[keyOf(text)]?.reussi);
  return { verify, makeHandIn, classe: classGrading, ready: linked, limits, isChecking: () => checking, open: openText, passed, runContext };
}
