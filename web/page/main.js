// The playground page: an editor, a terminal, and the interpreter running in a
// Web Worker (built from a Blob so the page also works opened from disk).
import "@xterm/xterm/css/xterm.css";
import "./style.css";
import { Terminal } from "@xterm/xterm";
import { Unicode11Addon } from "@xterm/addon-unicode11";
import { EditorState } from "@codemirror/state";
import { EditorView, drawSelection, highlightActiveLine, keymap, lineNumbers } from "@codemirror/view";
import { defaultKeymap, history, historyKeymap, indentWithTab } from "@codemirror/commands";
import { bracketMatching, defaultHighlightStyle, syntaxHighlighting } from "@codemirror/language";
import wasmBytes from "kivo:wasm";
import workerSource from "kivo:worker";
import { commandNames, examples, files } from "kivo:data";
import { kivoLanguage } from "./kivo-language.js";

const $ = (id) => document.getElementById(id);
const encoder = new TextEncoder();
const PROGRAM = "programme.ki";

// --- Sharing: the script travels in the URL fragment, as UTF-8 in base64url.
function encodeShared(source) {
  let binary = "";
  for (const byte of encoder.encode(source)) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}
function decodeShared(text) {
  const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
  return new TextDecoder().decode(Uint8Array.from(binary, (c) => c.charCodeAt(0)));
}
function sharedSource() {
  const match = /^#code=([A-Za-z0-9_-]*)/.exec(location.hash);
  if (!match) return null;
  try {
    return decodeShared(match[1]);
  } catch {
    return null;
  }
}

// --- Editor
const byName = new Map(examples.map((example) => [example.name, example.text]));
const editor = new EditorView({
  parent: $("editeur"),
  state: EditorState.create({
    doc: sharedSource() ?? byName.get("bonjour.ki") ?? "",
    extensions: [
      lineNumbers(),
      EditorView.lineWrapping,
      history(),
      drawSelection(),
      highlightActiveLine(),
      bracketMatching(),
      kivoLanguage(commandNames),
      syntaxHighlighting(defaultHighlightStyle),
      keymap.of([{ key: "Mod-Enter", run: () => (executeScript(), true) }, indentWithTab, ...defaultKeymap, ...historyKeymap]),
    ],
  }),
});
function setSource(text) {
  editor.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: text } });
}
const menu = $("exemples");
for (const example of examples) menu.add(new Option(example.name, example.name));
menu.addEventListener("change", () => {
  if (byName.has(menu.value)) setSource(byName.get(menu.value));
});
window.addEventListener("hashchange", () => {
  const source = sharedSource();
  if (source !== null) setSource(source);
});

// --- Terminal
const terminal = new Terminal({
  convertEol: true,
  cols: 80,
  rows: 32,
  cursorBlink: true,
  fontFamily: '"DejaVu Sans Mono", monospace',
  fontSize: 14,
  scrollback: 5000,
  theme: { background: "#1e1e1e" },
  allowProposedApi: true,
});
// Emoji take two cells, as in a terminal of today.
terminal.loadAddon(new Unicode11Addon());
terminal.unicode.activeVersion = "11";
terminal.open($("terminal"));
// As many columns as the pane holds (at least 40), measured with the terminal's font.
function fitColumns() {
  const probe = document.createElement("span");
  probe.style.cssText = `font: ${terminal.options.fontSize}px ${terminal.options.fontFamily}; position: absolute; visibility: hidden; white-space: pre`;
  probe.textContent = "0".repeat(50);
  document.body.append(probe);
  const cell = probe.getBoundingClientRect().width / 50;
  probe.remove();
  const pane = $("terminal");
  const width = pane.clientWidth - 24;
  if (cell > 0) terminal.resize(Math.max(40, Math.floor(width / cell)), terminal.rows);
}
fitColumns();
window.addEventListener("resize", fitColumns);
function terminalText() {
  const buffer = terminal.buffer.active;
  const lines = [];
  for (let i = 0; i < buffer.length; i++) lines.push(buffer.getLine(i).translateToString(true));
  return lines.join("\n").replace(/\n+$/, "");
}

// --- Runs: each in a fresh worker; a spare one is started ahead of time.
const workerUrl = URL.createObjectURL(new Blob([workerSource], { type: "text/javascript" }));
let wasmModule = null;
let spare = null;
let current = null;
let typed = "";
const timings = { ready: null, firstOutput: null };
const ready = WebAssembly.compile(wasmBytes).then((module) => {
  wasmModule = module;
  spare = new Worker(workerUrl);
  timings.ready = performance.now();
  setIdle("Prêt.");
}, () => setStatus("Ce navigateur ne peut pas exécuter l'interpréteur (WebAssembly indisponible)."));

function setStatus(text) {
  $("etat").textContent = text;
}
function setIdle(text) {
  setStatus(text);
  $("executer").disabled = false;
  $("console").disabled = false;
  $("arreter").disabled = true;
  $("console").setAttribute("aria-pressed", "false");
}

function startRun({ args, source, input, rapide = false, horloge, consoleMode = false }) {
  if (current) stopRun();
  const worker = spare ?? new Worker(workerUrl);
  spare = new Worker(workerUrl);
  const run = { worker, chunks: [], pauses: [], status: null, consoleMode };
  run.finished = new Promise((resolve) => (run.finish = resolve));
  current = run;
  typed = "";
  $("executer").disabled = true;
  $("arreter").disabled = false;
  $("console").setAttribute("aria-pressed", String(consoleMode));
  setStatus(consoleMode ? "Console : tapez vos instructions, 'exit' pour quitter." : "Exécution…");
  worker.onmessage = ({ data }) => {
    if (current !== run) return;
    if (data.type === "out") {
      if (timings.firstOutput === null) timings.firstOutput = performance.now();
      run.chunks.push(data.bytes);
      terminal.write(data.bytes);
    } else if (data.type === "pause") {
      run.pauses.push(data.microseconds);
    } else if (data.type === "waiting") {
      if (!consoleMode) setStatus("⌨ Le programme attend une réponse : tapez-la dans le terminal, puis Entrée.");
      terminal.focus();
    } else if (data.type === "exit") {
      run.status = data.status;
      endRun(run, data.status === 0 ? "Terminé." : `Terminé (code ${data.status}).`);
    } else if (data.type === "error") {
      terminal.write(`\r\n\x1b[31m${data.message}\x1b[0m\r\n`);
      endRun(run, "Erreur de l'interpréteur.");
    }
  };
  worker.postMessage({
    type: "start",
    module: wasmModule,
    args,
    files: source === undefined ? files : { ...files, [PROGRAM]: source },
    input: input === undefined ? undefined : encoder.encode(input),
    rapide,
    horloge,
  });
  return run;
}
function endRun(run, text) {
  run.worker.terminate();
  if (current === run) {
    current = null;
    setIdle(text);
  }
  const total = run.chunks.reduce((sum, chunk) => sum + chunk.length, 0);
  const all = new Uint8Array(total);
  let at = 0;
  for (const chunk of run.chunks) {
    all.set(chunk, at);
    at += chunk.length;
  }
  window.kivo.lastRun = { status: run.status, pauses: run.pauses };
  run.finish(new TextDecoder().decode(all));
}
function stopRun() {
  if (!current) return;
  const run = current;
  terminal.write("\r\n\x1b[33m■ Programme arrêté.\x1b[0m\r\n");
  endRun(run, "Arrêté.");
}

function executeScript() {
  if (!wasmModule || current) return;
  startRun({ args: [PROGRAM], source: editor.state.doc.toString() });
  terminal.focus();
}

// Keys typed in the terminal are echoed and sent line by line, as a terminal would.
terminal.onData((data) => {
  if (!current) return;
  if (data.startsWith("\x1b")) return;
  for (const char of data) {
    if (char === "\r" || char === "\n") {
      terminal.write("\r\n");
      current.worker.postMessage({ type: "input", bytes: encoder.encode(typed + "\n") });
      typed = "";
      if (!current.consoleMode) setStatus("Exécution…");
    } else if (char === "\x7f" || char === "\b") {
      if (typed.length === 0) continue;
      const chars = Array.from(typed);
      const last = chars.pop();
      typed = chars.join("");
      terminal.write(/\p{Extended_Pictographic}/u.test(last) ? "\b\b  \b\b" : "\b \b");
    } else if (char === "\x03") {
      stopRun();
      return;
    } else if (char === "\x04") {
      if (typed.length === 0) current.worker.postMessage({ type: "eof" });
    } else if (char >= " ") {
      typed += char;
      terminal.write(char);
    }
  }
});

$("executer").addEventListener("click", executeScript);
$("arreter").addEventListener("click", stopRun);
$("effacer").addEventListener("click", () => terminal.reset());
$("console").addEventListener("click", () => {
  if (!wasmModule || current) return;
  startRun({ args: [], consoleMode: true });
  terminal.focus();
});
$("partager").addEventListener("click", () => {
  const url = `${location.href.split("#")[0]}#code=${encodeShared(editor.state.doc.toString())}`;
  window.history.replaceState(null, "", url);
  const field = $("lien");
  field.hidden = false;
  field.value = url;
  field.select();
  if (navigator.clipboard) navigator.clipboard.writeText(url).catch(() => {});
  setStatus("Lien du script prêt à partager :");
});

// The automation hook: runs a script with the given keyboard input (end of input
// after it) and resolves to everything it printed.
//   rapide: skip the pauses; horloge: a fixed clock, in seconds since 1970.
// Afterwards lastRun holds the exit status (null when stopped) and the pauses made.
window.kivo = {
  ready,
  lastRun: null,
  timings,
  terminalText,
  async run(source, { input = "", rapide = false, horloge } = {}) {
    await ready;
    return startRun({ args: [PROGRAM], source: String(source), input: String(input), rapide, horloge }).finished;
  },
};
