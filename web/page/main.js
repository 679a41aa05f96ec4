// The playground page: the learner's programs (kept in this browser), an editor,
// a terminal, and the interpreter running in a Web Worker (built from a Blob so the
// page also works opened from disk).
import { pageAsRead } from "./course-pristine.js";
import "@xterm/xterm/css/xterm.css";
import "./style.css";
import { EditorState } from "@codemirror/state";
import { EditorView, drawSelection, highlightActiveLine, keymap, lineNumbers, showPanel } from "@codemirror/view";
import { defaultKeymap, history, historyKeymap, indentWithTab } from "@codemirror/commands";
import { bracketMatching, defaultHighlightStyle, syntaxHighlighting } from "@codemirror/language";
import { build, wasmBase64, workerSource } from "kivo:engine";
import { commandNames, course, docs, examples, exercises, files as exampleFiles } from "kivo:data";
import { renderMarkdown } from "./help.js";
import { interpreterTexts, kivoLanguage } from "./kivo-language.js";
import { followOtherTab, forgetProgram, loadPrograms, moduleName, modulesNamed, programName, savePrograms, setAsideWords, uniqueName } from "./programs.js";
import { MAX_LINK_LENGTH, decodeShared, encodeShared, linkWarning } from "./share.js";
import { LineEditor, TerminalOutput, createTerminal, terminalText, warmUpParsing } from "./terminal.js";
import { Tools, editorTools, showRunNotes } from "./editor-tools.js";
import { createStepper, stepperExtensions } from "./stepper.js";
import { createExercises } from "./exercises.js";
import { fitScreen } from "./layout.js";
import { createCourse } from "./course-page.js";
import { installOffline } from "./course-offline.js";

const $ = (id) => document.getElementById(id);
const encoder = new TextEncoder();
const AUTOMATION_PROGRAM = "programme.ki";
const byName = new Map(examples.map((example) => [example.name, example]));
const frenchNumber = (n) => n.toLocaleString("fr-FR");

function setStatus(text) {
  $("etat").textContent = text;
}

// --- Programs: the one shown is store.programs[store.current]; `shownFile` is null
// for the program itself, else the name of one of its module files.
const store = loadPrograms({ name: "bonjour.ki", source: byName.get("bonjour.ki")?.text ?? "" });
let shownFile = null;
const program = () => store.programs[store.current];

let saveTimer = null;
let saveProblem = null;
function saveNow() {
  clearTimeout(saveTimer);
  saveTimer = null;
  const problem = savePrograms(store);
  if (problem && problem !== saveProblem) setStatus(problem);
  saveProblem = problem;
  // Another tab's text was kept beside this one's: the list and the tabs say so.
  if (problem) {
    renderPrograms();
    renderTabs();
  }
}
// Typing saves a quarter of a second later; leaving or hiding the page saves at once.
function saveSoon() {
  if (saveTimer === null) saveTimer = setTimeout(saveNow, 250);
}
window.addEventListener("pagehide", saveNow);
document.addEventListener("visibilitychange", () => document.visibilityState === "hidden" && saveNow());

// --- The interpreter, compiled once: each run gets a fresh worker (a spare one is
// started ahead of time); the editor's checker and help live in a worker of their own.
const workerUrl = URL.createObjectURL(new Blob([workerSource], { type: "text/javascript" }));
let wasmModule = null;
let spare = null;
let current = null;
// "Pas à pas" (stepper.js), made once the page's parts exist.
let stepper = null;
const timings = { ready: null, firstOutput: null };
const wasmBytes = Uint8Array.fromBase64 ? Uint8Array.fromBase64(wasmBase64) : Uint8Array.from(atob(wasmBase64), (c) => c.charCodeAt(0));
const compiled = WebAssembly.compile(wasmBytes).then(
  (module) => {
    wasmModule = module;
    spare = readyWorker();
    // After the page's own start (its tools come at 300 ms), unless a run came first.
    setTimeout(() => current === null && !ranOnce && warmUp(module), 1000);
    return module;
  },
  () => setStatus("Ce navigateur ne peut pas exécuter l'interpréteur (WebAssembly indisponible)."),
);
// The editor's tools start once the first run can (a moment after the page is ready).
let startTools;
const tools = new Tools(workerUrl, new Promise((resolve) => (startTools = resolve)));
// The browser compiles the interpreter's hot code well only once it has run a while,
// and every worker shares what it compiled: a throwaway run warms it for the first one.
// A run that starts first ends it: it never competes with the learner's.
let warming = null;
let ranOnce = false;
function warmUp(module, explain = false) {
  // The terminal's parsing too, on this side.
  if (!explain) warmUpParsing(terminal);
  warming = new Worker(workerUrl);
  warming.onmessage = ({ data }) => {
    if (data.type !== "warm") return;
    endWarmUp();
    // A plain run first, as scripts run; then one explained, as "Exécuter" runs.
    if (!explain && current === null && !ranOnce) warmUp(module, true);
  };
  warming.postMessage({ type: "warm", module, explain });
}
function endWarmUp() {
  if (warming) warming.terminate();
  warming = null;
}
function readyWorker() {
  const worker = new Worker(workerUrl);
  // The examples' files are there before any run: a run brings only its own.
  worker.postMessage({ type: "prepare", module: wasmModule, files: exampleFiles });
  return worker;
}

// --- Editor: one view; each file shown gets a state of its own.
// Breakpoints of "Pas à pas", by file name.
const breakpoints = new Map();
const editorExtensions = [
  stepperExtensions(() => shownFile ?? program().name, breakpoints),
  editorTools(tools, commandNames, () => ({
    name: shownFile ?? program().name,
    files: runFiles(program().source, program().files, program().name),
  })),
  lineNumbers(),
  EditorView.lineWrapping,
  history(),
  drawSelection(),
  highlightActiveLine(),
  bracketMatching(),
  kivoLanguage(commandNames),
  interpreterTexts((text, module) => tools.ask({ type: "texts", text, module }), () => (shownFile ?? "").endsWith(".kim")),
  syntaxHighlighting(defaultHighlightStyle),
  keymap.of([indentWithTab, ...defaultKeymap, ...historyKeymap]),
  EditorView.contentAttributes.of({ "aria-label": "Code du programme" }),
  EditorView.updateListener.of((update) => {
    if (!update.docChanged) return;
    const text = update.state.doc.toString();
    if (shownFile === null) program().source = text;
    else program().files[shownFile] = text;
    saveSoon();
  }),
];
const editor = new EditorView({ parent: $("editeur") });
function shownText() {
  return shownFile === null ? program().source : program().files[shownFile] ?? "";
}
// "Exercices" (made below): for the program of an exercise, the clock of its example
// and the files it supplies.
let exercisePage = null;
const exerciseRun = () => exercisePage?.runContext(program()) ?? null;
// A file the exercise supplies is read-only, with a word: Vérifier, as the teacher's
// grading, takes its own text, and so does Exécuter.
function suppliedFile(name) {
  const word = document.createElement("div");
  word.className = "fichier-fourni";
  word.textContent = `🔒 ${name} est fourni par l'exercice : il se lit ici mais ne se modifie pas (Exécuter et Vérifier prennent son texte).`;
  return [EditorState.readOnly.of(true), showPanel.of(() => ({ dom: word, top: true }))];
}
function showFile(name) {
  shownFile = name;
  const supplied = name === null ? undefined : exerciseRun()?.files[name];
  if (supplied !== undefined && program().files[name] !== supplied) {
    program().files[name] = supplied;
    saveSoon();
  }
  const extensions = supplied === undefined ? editorExtensions : [...editorExtensions, suppliedFile(name)];
  editor.setState(EditorState.create({ doc: shownText(), extensions }));
  renderTabs();
}
function renderTabs() {
  const tabs = $("onglets");
  tabs.replaceChildren();
  const tab = (label, name) => {
    const button = document.createElement("button");
    button.setAttribute("role", "tab");
    button.setAttribute("aria-selected", String(shownFile === name));
    button.textContent = label;
    button.addEventListener("click", () => showFile(name));
    tabs.append(button);
  };
  tab(program().name, null);
  for (const name of Object.keys(program().files).sort()) {
    tab(name, name);
    const remove = document.createElement("button");
    remove.className = "retirer";
    remove.textContent = "×";
    remove.setAttribute("aria-label", `Retirer le module ${name}`);
    remove.addEventListener("click", () => {
      if (!confirm(`Retirer le module ${name} de ${program().name} ?`)) return;
      delete program().files[name];
      saveNow();
      showFile(shownFile === name ? null : shownFile);
    });
    tabs.append(remove);
  }
}
function renderPrograms() {
  const menu = $("programmes");
  menu.replaceChildren(...store.programs.map((p, i) => new Option(p.name, String(i), false, i === store.current)));
}
function selectProgram(index) {
  store.current = index;
  saveNow();
  renderPrograms();
  showFile(null);
}
function addProgram(name, source, files = {}) {
  store.programs.push({ name: uniqueName(store, name), source, files });
  selectProgram(store.programs.length - 1);
}
renderPrograms();
showFile(null);
window.addEventListener("storage", (event) => {
  const followed = followOtherTab(store, event);
  if (followed) renderPrograms();
  if (followed === "shown") showFile(shownFile !== null && shownFile in program().files ? shownFile : null);
});
if (store.setAside) setStatus(setAsideWords(store.setAside));

$("programmes").addEventListener("change", (event) => selectProgram(Number(event.target.value)));
const closeMenu = () => $("menu-programmes").removeAttribute("open");
$("nouveau").addEventListener("click", () => {
  closeMenu();
  addProgram("programme.ki", "# Mon programme\nki.console('Bonjour !')\n");
  editor.focus();
});
$("renommer").addEventListener("click", () => {
  closeMenu();
  const wanted = prompt("Nouveau nom du programme :", program().name);
  if (wanted === null) return;
  program().name = uniqueName(store, programName(wanted), store.current);
  saveNow();
  renderPrograms();
  renderTabs();
});
$("supprimer").addEventListener("click", () => {
  closeMenu();
  if (!confirm(`Supprimer ${program().name} de ce navigateur ? (Télécharger le garde sur l'ordinateur.)`)) return;
  forgetProgram(store.programs.splice(store.current, 1)[0]);
  if (store.programs.length === 0) store.programs.push({ name: "programme.ki", source: "", files: {} });
  selectProgram(Math.min(store.current, store.programs.length - 1));
});
$("telecharger").addEventListener("click", () => {
  closeMenu();
  const name = shownFile ?? program().name;
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([shownText()], { type: "text/plain;charset=utf-8" }));
  link.download = name.split("/").pop();
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
});
// A .ki file opens as a new program; a .kim file goes beside the program shown.
$("ouvrir").addEventListener("change", async (event) => {
  closeMenu();
  for (const file of event.target.files) {
    const text = await file.text();
    if (file.name.endsWith(".kim")) {
      program().files[moduleName(file.name)] = text;
      saveNow();
      showFile(moduleName(file.name));
    } else {
      addProgram(file.name, text);
    }
  }
  event.target.value = "";
});
$("ajouter-module").addEventListener("click", () => {
  closeMenu();
  const wanted = prompt("Nom du module (il sera lu par ki.lire.module('nom.kim')) :", "module.kim");
  const name = wanted === null ? null : moduleName(wanted);
  if (name === null) return;
  if (!(name in program().files)) program().files[name] = "# Une définition par ligne, par exemple :\n# ki.fonction(kiv.saluer, 'ki.console('Salut !')')\n";
  saveNow();
  showFile(name);
});

// Examples open as programs of their own (the draft is never written over), with
// the module files they read.
const exampleMenu = $("exemples");
for (const example of examples) {
  exampleMenu.add(new Option(example.native ? `${example.name} (ordinateur seulement)` : example.name, example.name));
}
exampleMenu.addEventListener("change", () => {
  const example = byName.get(exampleMenu.value);
  exampleMenu.value = "";
  if (!example) return;
  const same = store.programs.findIndex((p) => p.name === example.name && p.source === example.text);
  if (same >= 0) selectProgram(same);
  else {
    const files = {};
    for (const name of modulesNamed(example.text)) if (name in exampleFiles) files[name] = exampleFiles[name];
    addProgram(example.name, example.text, files);
  }
  if (example.native) {
    setStatus("Cet exemple charge du C (ki.package.charge, ki.execute.c) : ces lignes ne marchent qu'avec l'interpréteur installé sur l'ordinateur.");
  }
});

// A shared link opens as a new program, then leaves the address, so that a reload
// brings back the learner's own work rather than the link's.
async function openShared() {
  const shared = await decodeShared(location.hash, moduleName);
  if (shared === null) return;
  window.history.replaceState(null, "", location.href.split("#")[0]);
  // A broken link opens nothing: the draft stays as it was.
  if (shared.error) return setStatus(shared.error);
  const same = store.programs.findIndex((p) => p.source === shared.source && JSON.stringify(p.files) === JSON.stringify(shared.files));
  if (same >= 0) selectProgram(same);
  else addProgram("partagé.ki", shared.source, shared.files);
  setStatus(`Programme reçu par un lien : ouvert comme « ${program().name} », votre brouillon est gardé.`);
}
window.addEventListener("hashchange", openShared);

// --- Terminal
const terminal = createTerminal($("terminal"));
const screen = new TerminalOutput(terminal);
const lineEditor = new LineEditor(screen, { complete: consoleChoices });
// "fichier.ki:3" and "module.kim:3" in the terminal are links to that line.
terminal.registerLinkProvider({
  provideLinks(row, callback) {
    const line = terminal.buffer.active.getLine(row - 1);
    if (!line) return callback(undefined);
    // The text with, for each of its UTF-16 units, the cell it is drawn in.
    let text = "";
    const cells = [];
    for (let x = 0; x < line.length; x++) {
      const cell = line.getCell(x);
      if (!cell || cell.getWidth() === 0) continue;
      const chars = cell.getChars() || " ";
      for (let i = 0; i < chars.length; i++) cells.push(x);
      text += chars;
    }
    const links = [];
    for (const match of text.matchAll(/([\p{L}\p{N}_./-]+\.kim?):(\d+)/gu)) {
      const start = cells[match.index];
      const end = cells[match.index + match[0].length - 1];
      links.push({
        range: { start: { x: start + 1, y: row }, end: { x: end + 1, y: row } },
        text: match[0],
        decorations: { underline: true, pointerCursor: true },
        activate: () => showPlace(match[1], Number(match[2])),
      });
    }
    callback(links.length ? links : undefined);
  },
});
const learnt = { variables: new Set(), functions: new Set() };
// Console completion: the table's names, and the variables and kiv. functions set by lines typed.
function consoleChoices(line, word) {
  const names = [...commandNames, ...learnt.functions, ...(/\(/.test(line) ? learnt.variables : [])];
  return [...new Set(names)].filter((name) => name.startsWith(word) && name !== word).sort();
}
function learn(line) {
  for (const match of line.matchAll(/ki\.variable\s+([\p{L}\p{N}_]+)|ki\.input\s*\(\s*([\p{L}\p{N}_]+)/gu)) learnt.variables.add(match[1] ?? match[2]);
  for (const match of line.matchAll(/ki\.fonction\s*\(\s*(kiv[\p{L}\p{N}_.]*)/gu)) learnt.functions.add(match[1]);
}

// --- Runs
const ready = Promise.all([compiled, openShared()]).then(() => {
  if (!wasmModule) return;
  timings.ready = performance.now();
  setTimeout(() => startTools(wasmModule), 300);
  if ($("etat").textContent.startsWith("Chargement")) setStatus("Prêt.");
  setIdle();
});

function setIdle(text) {
  if (text) setStatus(text);
  if (stepper) stepper.refresh();
  $("executer").disabled = false;
  $("console").disabled = false;
  $("arreter").disabled = true;
  $("console").setAttribute("aria-pressed", "false");
}

// `onStep` receives the objects of --trace=json (standard error then carries them);
// with `errorsApart` standard error is shown but is not part of the run's output.
function startRun({ args, files, input, rapide = false, horloge, consoleMode = false, errorsApart = false, label, onStep }) {
  if (current) stopRun();
  endWarmUp();
  ranOnce = true;
  // Each run after the first begins under a line naming it.
  if (screen.used) screen.write(`\r\n\x1b[90m──── ${label} ────\x1b[0m\r\n`);
  // The next spare is made once this run is over, not while it runs.
  const worker = spare ?? readyWorker();
  spare = null;
  // The output's text is decoded as it comes, not all at once at the end.
  const run = { worker, chunks: [], decoded: [], decoder: new TextDecoder(), pauses: [], status: null, consoleMode, started: performance.now(), onStep };
  run.finished = new Promise((resolve) => (run.finish = resolve));
  current = run;
  lineEditor.reset();
  $("executer").disabled = true;
  $("arreter").disabled = false;
  $("pas-a-pas").disabled = true;
  $("console").setAttribute("aria-pressed", String(consoleMode));
  setStatus(consoleMode ? "Console : tapez vos instructions, 'exit' pour quitter." : "Exécution…");
  worker.onmessage = ({ data }) => {
    if (current !== run) return;
    if (data.type === "out") {
      if (timings.firstOutput === null) timings.firstOutput = performance.now();
      run.pauses.push(...data.pauses);
      if (data.bytes.length === 0) return;
      run.chunks.push(data.bytes);
      run.decoded.push(run.decoder.decode(data.bytes, { stream: true }));
      screen.add(data.bytes);
    } else if (data.type === "err") {
      screen.add(data.bytes);
    } else if (data.type === "step") {
      if (run.onStep) run.onStep(data.step);
    } else if (data.type === "waiting") {
      // The stepper's own wait is said by its panel.
      if (run.onStep && stepper && stepper.isWaiting()) return;
      if (!consoleMode) setStatus("⌨ Le programme attend une réponse : tapez-la dans le terminal, puis Entrée.");
      screen.flush();
      terminal.scrollToBottom();
      terminal.focus();
    } else if (data.type === "exit") {
      run.status = data.status;
      run.workerTiming = data.timing;
      endRun(run, data.status === 0 ? "Terminé." : `Terminé (code ${data.status}).`);
    } else if (data.type === "error") {
      screen.write(`\r\n\x1b[31m${data.message}\x1b[0m\r\n`);
      endRun(run, "Erreur de l'interpréteur.");
    }
  };
  // The files go as bytes, handed over rather than copied.
  const bytes = Object.fromEntries(Object.entries(files).map(([name, text]) => [name, utf8(text)]));
  worker.postMessage({
    type: "start",
    module: wasmModule,
    args,
    files: bytes,
    input: input === undefined ? undefined : encoder.encode(input),
    rapide,
    horloge,
    terminal: consoleMode,
    steps: onStep !== undefined,
    errorsApart,
  }, Object.values(bytes).map((b) => b.buffer));
  run.posted = performance.now() - run.started;
  return run;
}
// The run is over once its output is on screen (its last lines drawn, then the
// scrollback written).
function endRun(run, text) {
  run.worker.terminate();
  if (current === run) current = null;
  run.decoded.push(run.decoder.decode());
  // Milliseconds from the start (`at`, the page's clock): the script posted, the worker
  // under way, the interpreter done (there, then as seen here), its last lines drawn.
  const timing = { at: run.started, posted: run.posted, ended: performance.now() - run.started, worker: run.workerTiming };
  if (run.workerTiming) {
    const at = performance.timeOrigin + run.started;
    timing.workerStarted = run.workerTiming.startedAt - at;
    timing.mainEnded = run.workerTiming.mainEndedAt - at;
  }
  window.kivo.lastRun = { status: run.status, pauses: run.pauses, timing };
  screen
    .end(() => {
      timing.drawn = performance.now() - run.started;
      if (current === null) setIdle(text);
    })
    .then(() => {
      const output = run.decoded.join("");
      // The run's explanations marked on their lines, for the program as it was run.
      if (run.texts) showRunNotes(editor, output, run.texts);
      run.finish(output);
      // The next run's worker, once this one's output is on screen.
      setTimeout(() => {
        if (spare === null) spare = readyWorker();
      });
    });
}
function stopRun() {
  if (!current) return;
  const run = current;
  screen.write("\r\n\x1b[33m■ Programme arrêté.\x1b[0m\r\n");
  endRun(run, "Arrêté.");
}

// A text in UTF-8, encoded in one pass into room enough (encode() grows its result as
// it goes: three times slower on a long script); most scripts are nearly all ASCII.
function utf8(text) {
  let bytes = new Uint8Array(text.length + (text.length >> 3) + 16);
  let { read, written } = encoder.encodeInto(text, bytes);
  if (read < text.length) {
    bytes = new Uint8Array(text.length * 3);
    ({ written } = encoder.encodeInto(text, bytes));
  }
  return bytes.subarray(0, written);
}

// The files beside a program: its own (they win over the examples'), the examples'.
function runFiles(source, files, name) {
  return { ...exampleFiles, ...files, [name]: source };
}
function ownFiles(source, files, name) {
  return { ...files, [name]: source };
}
// What a run of the program shown takes: its files, and those an exercise supplies in
// their own text (as Vérifier has them).
function programFiles(shown) {
  return ownFiles(shown.source, { ...shown.files, ...exerciseRun()?.files }, shown.name);
}
// A click on "programme.ki:3" (an explanation, a message) shows that line.
function showPlace(file, lineNumber) {
  if (file in program().files) showFile(file);
  else if (file === program().name || file === AUTOMATION_PROGRAM) showFile(null);
  else return;
  const doc = editor.state.doc;
  const line = doc.line(Math.min(Math.max(1, lineNumber), doc.lines));
  editor.dispatch({ selection: { anchor: line.from, head: line.to }, scrollIntoView: true });
  editor.focus();
}
function executeScript() {
  if (!wasmModule || current) return;
  const shown = program();
  const exercise = exerciseRun();
  const clock = exercise?.horloge ?? null;
  // The explanations (💡 programme.ki:3: ...) come with every error, as at a terminal.
  const run = startRun({
    args: ["--expliquer", ...(clock === null ? [] : ["--horloge", String(clock)]), shown.name],
    files: programFiles(shown),
    rapide: $("rapide").checked,
    horloge: clock ?? undefined,
    label: shown.name,
  });
  run.texts = new Map([[shown.name, shown.source], ...Object.entries(shown.files)]);
  terminal.focus();
}
function startConsole() {
  if (!wasmModule || current) return;
  startRun({ args: [], files: programFiles(program()), consoleMode: true, rapide: $("rapide").checked, label: "console" });
  terminal.focus();
}

// Keys typed in the terminal are echoed and sent line by line, as a terminal would.
terminal.onData((data) => {
  if (!current) return;
  const consoleMode = current.consoleMode;
  if (data === "\x1b[A" || data === "\x1bOA") return consoleMode && lineEditor.up();
  if (data === "\x1b[B" || data === "\x1bOB") return consoleMode && lineEditor.down();
  if (data.startsWith("\x1b")) return;
  for (const char of data) {
    if (!current) return;
    if (char === "\r" || char === "\n") {
      const line = lineEditor.typed;
      screen.write("\r\n");
      if (consoleMode) {
        lineEditor.remember(line);
        learn(line);
      }
      current.worker.postMessage({ type: "input", bytes: encoder.encode(line + "\n") });
      lineEditor.reset();
      if (!consoleMode) setStatus("Exécution…");
    } else if (char === "\x7f" || char === "\b") {
      lineEditor.backspace();
    } else if (char === "\t") {
      if (consoleMode) lineEditor.tab();
    } else if (char === "\x03") {
      // At the console Ctrl+C stops the statement and the session goes on, as natively.
      if (!consoleMode) return stopRun();
      lineEditor.reset();
      current.worker.postMessage({ type: "interrupt" });
    } else if (char === "\x04") {
      if (lineEditor.typed.length === 0) current.worker.postMessage({ type: "eof" });
    } else if (char >= " ") {
      lineEditor.insert(char);
    }
  }
});

// Keyboard: Escape then Tab leaves the terminal (as it leaves the editor);
// Ctrl+C with text selected copies it.
let escapedAt = 0;
terminal.attachCustomKeyEventHandler((event) => {
  if (event.type !== "keydown") return true;
  if (event.key === "Escape") {
    escapedAt = Date.now();
    return true;
  }
  if (event.key === "Tab" && Date.now() - escapedAt < 2000) {
    escapedAt = 0;
    return false;
  }
  if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "c" && terminal.hasSelection()) {
    copyText(terminal.getSelection());
    terminal.clearSelection();
    return false;
  }
  return true;
});
function copyText(text) {
  const done = () => setStatus("Sélection copiée.");
  if (navigator.clipboard) navigator.clipboard.writeText(text).then(done, () => setStatus("Copie refusée par le navigateur : utilisez le menu du clic droit."));
}
// Ctrl+Enter runs from anywhere in the page.
window.addEventListener(
  "keydown",
  (event) => {
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      event.stopPropagation();
      executeScript();
    }
  },
  true,
);

stepper = createStepper(
  {
    anchor: $("executer"),
    panelAnchor: $("terminal"),
    editor,
    startRun,
    isRunning: () => current !== null || !wasmModule,
    program,
    runFiles: programFiles,
    clock: () => exerciseRun()?.horloge ?? null,
    showFile,
    shownFileName: () => shownFile,
    setStatus,
    rapide: () => $("rapide").checked,
  },
  breakpoints,
);

// "Exercices" (exercises.js): a menu, a panel beside the editor, "Vérifier".
exercisePage = createExercises(
  {
    menuAnchor: $("exemples").closest("label"),
    panelAnchor: $("zone-editeur"),
    programMenu: $("programmes"),
    stopButton: $("arreter"),
    tools,
    store,
    program,
    addProgram,
    selectProgram,
    saveNow,
    startRun,
    stopRun,
    isRunning: () => current !== null || !wasmModule,
    setStatus,
    // « Corriger une classe » runs its tests in workers of its own.
    workerUrl,
    compiled: () => wasmModule,
    onVerified: (text, all) => coursePage.verified(text, all),
  },
  exercises,
);

fitScreen({ editor, terminal });

$("executer").addEventListener("click", executeScript);
$("arreter").addEventListener("click", stopRun);
$("effacer").addEventListener("click", () => screen.reset());
$("console").addEventListener("click", startConsole);
$("rapide").checked = localStorage.getItem("kivo.rapide") === "1";
$("rapide").addEventListener("change", () => {
  try {
    localStorage.setItem("kivo.rapide", $("rapide").checked ? "1" : "0");
  } catch {
    // not kept: the switch still applies to this visit
  }
});

// --- Help: the course (course-page.js) and the reference beside the editor;
// "Essayer" opens an example as a program (the same one again if it is already
// there) and runs it.
let helpShown = null;
const coursePage = createCourse(
  {
    tryIt: (code, name, files) => tryIt(code, { heading: "", file: name }, files),
    exercises: exercisePage,
    readExercise: async (text) => JSON.parse((await tools.ask({ type: "exercise", text })) ?? "null"),
    pageAsRead,
    // On a phone the panel covers the exercise's: it steps aside.
    stepAside: () => matchMedia("(max-width: 800px)").matches && toggleHelp(false),
    setStatus,
    shown: () => helpShown === "cours" && !$("panneau-aide").hidden,
    openHelp: () => {
      if ($("panneau-aide").hidden) toggleHelp(true);
      else showHelp("cours");
    },
  },
  course,
);
function showHelp(which) {
  helpShown = which;
  for (const id of ["cours", "reference"]) $(`onglet-${id}`).setAttribute("aria-selected", String(id === which));
  const content = $("contenu-aide");
  if (which === "cours") coursePage.render(content);
  else content.replaceChildren(renderMarkdown(docs.reference, { tryable: (code, place) => place.example, tryIt }));
  content.scrollTop = 0;
}
// `files`: modules beside the example, else the shipped ones it names.
function tryIt(code, place, files = {}) {
  const command = /ki\.[\p{L}\p{N}_.]+/u.exec(place.heading);
  const name = place.file ? place.file.split("/").pop() : `essai-${command ? command[0] : "exemple"}.ki`;
  const same = store.programs.findIndex((p) => p.source === code);
  if (same >= 0) selectProgram(same);
  else {
    const beside = {};
    for (const module of modulesNamed(code)) if (module in files || module in exampleFiles) beside[module] = files[module] ?? exampleFiles[module];
    addProgram(name, code, beside);
  }
  // On a phone the panel covers the terminal: it steps aside for the run.
  if (matchMedia("(max-width: 800px)").matches) toggleHelp(false);
  if (current) stopRun();
  executeScript();
}
function toggleHelp(open = $("panneau-aide").hidden) {
  $("panneau-aide").hidden = !open;
  $("aide").setAttribute("aria-expanded", String(open));
  if (open && helpShown !== "reference") showHelp("cours");
  if (open) $("contenu-aide").focus();
  else $("aide").focus();
}
$("aide").addEventListener("click", () => toggleHelp());
$("fermer-aide").addEventListener("click", () => toggleHelp(false));
$("onglet-cours").addEventListener("click", () => showHelp("cours"));
$("onglet-reference").addEventListener("click", () => showHelp("reference"));
installOffline();

// --- Sharing
$("partager").addEventListener("click", async () => {
  const shared = program();
  const url = `${location.href.split("#")[0]}#${await encodeShared(shared.source, shared.files)}`;
  const field = $("lien");
  if (url.length > MAX_LINK_LENGTH) {
    $("partage").hidden = true;
    setStatus(
      `Programme trop long pour un lien (${frenchNumber(url.length)} caractères, ${frenchNumber(MAX_LINK_LENGTH)} au plus) : ` +
        "téléchargez-le (Mes programmes → Télécharger) et envoyez le fichier.",
    );
    return;
  }
  $("partage").hidden = false;
  field.value = url;
  field.select();
  if (navigator.clipboard) navigator.clipboard.writeText(url).catch(() => {});
  setStatus(linkWarning() ?? `Lien du programme prêt à partager (${frenchNumber(url.length)} caractères) :`);
});

// The automation hook: runs a script with the given keyboard input (end of input
// after it) and resolves to everything it printed.
//   files: module files beside it ({"outils.kim": "..."}); rapide: skip the pauses;
//   horloge: a fixed clock, in seconds since 1970.
// Afterwards lastRun holds the exit status (null when stopped) and the pauses made.
window.kivo = {
  ready,
  // The interpreter's build: "jspi", or "asyncify" in a browser without JSPI.
  build,
  lastRun: null,
  timings,
  terminalText: () => terminalText(terminal),
  editor,
  terminal,
  exercises: exercisePage,
  course: coursePage,
  async run(source, { input = "", rapide = false, horloge, files = {} } = {}) {
    await ready;
    return startRun({
      args: [AUTOMATION_PROGRAM],
      files: ownFiles(String(source), files, AUTOMATION_PROGRAM),
      input: String(input),
      rapide,
      horloge,
      label: AUTOMATION_PROGRAM,
    }).finished;
  },
  // Runs a script with its pauses skipped and resolves to {output, steps}: one step
  // per statement run, {file, line, text, variables} (and the calls under way and the
  // block state), `variables` holding every variable after the statement.
  async trace(source, { input = "", files = {}, horloge } = {}) {
    await ready;
    const steps = [];
    const output = await startRun({
      args: ["--trace=json", "--rapide", AUTOMATION_PROGRAM],
      files: ownFiles(String(source), files, AUTOMATION_PROGRAM),
      input: String(input),
      rapide: true,
      horloge,
      label: `${AUTOMATION_PROGRAM} (trace)`,
      onStep: (step) => steps.push(step),
    }).finished;
    return { output, steps };
  },
};
