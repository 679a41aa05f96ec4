// "Pas à pas": the page is a thin client of the interpreter's own stepper
// (kivo --pas-a-pas --trace=json-changements). Before a statement the interpreter
// writes a stop object (with every variable) on standard error and waits for one
// line: empty runs the statement, "c" runs on to the next --arret, "q" ends the run.
// After each statement it writes the step (place, text, calls, block state, the
// variables it created or changed). The editor shows the line
// about to run and the breakpoints (a click in the gutter); a panel the variables.
import { RangeSet, StateEffect, StateField } from "@codemirror/state";
import { Decoration, EditorView, GutterMarker, gutter } from "@codemirror/view";

const setCurrentLine = StateEffect.define();
const toggleBreakpoint = StateEffect.define();

class BreakpointMarker extends GutterMarker {
  toDOM() {
    const dot = document.createElement("span");
    dot.className = "cm-arret-point";
    dot.textContent = "●";
    dot.setAttribute("aria-label", "point d'arrêt");
    return dot;
  }
}
const breakpointMarker = new BreakpointMarker();
// The gutter's width, without counting as a breakpoint.
class SpacerMarker extends GutterMarker {
  toDOM() {
    return document.createTextNode("●");
  }
}
const currentLineMark = Decoration.line({ class: "cm-ligne-pas" });

// Line numbers (1-based) of a set of markers placed at line starts.
function linesOf(set, doc) {
  const lines = [];
  for (let cursor = set.iter(); cursor.value !== null; cursor.next()) lines.push(doc.lineAt(cursor.from).number);
  return lines;
}

// The editor's part, given to each file's state: the line about to run and the
// breakpoints of the file shown (`fileName()`), kept per file in `breakpoints`.
export function stepperExtensions(fileName, breakpoints) {
  const current = StateField.define({
    create: () => Decoration.none,
    update(marks, transaction) {
      marks = marks.map(transaction.changes);
      for (const effect of transaction.effects) {
        if (!effect.is(setCurrentLine)) continue;
        const number = effect.value;
        if (number === null || number < 1 || number > transaction.state.doc.lines) marks = Decoration.none;
        else marks = Decoration.set([currentLineMark.range(transaction.state.doc.line(number).from)]);
      }
      return marks;
    },
    provide: (field) => EditorView.decorations.from(field),
  });
  const stops = StateField.define({
    create(state) {
      const lines = (breakpoints.get(fileName()) ?? []).filter((n) => n <= state.doc.lines);
      return RangeSet.of(lines.map((n) => breakpointMarker.range(state.doc.line(n).from)), true);
    },
    update(set, transaction) {
      set = set.map(transaction.changes);
      let toggled = false;
      for (const effect of transaction.effects) {
        if (!effect.is(toggleBreakpoint)) continue;
        toggled = true;
        const from = effect.value;
        let present = false;
        set.between(from, from, () => {
          present = true;
        });
        set = present
          ? set.update({ filter: (start) => start !== from })
          : set.update({ add: [breakpointMarker.range(from)] });
      }
      if (toggled || transaction.docChanged) breakpoints.set(fileName(), linesOf(set, transaction.state.doc));
      return set;
    },
  });
  return [
    current,
    stops,
    gutter({
      class: "cm-arrets",
      markers: (view) => view.state.field(stops),
      initialSpacer: () => new SpacerMarker(),
      domEventHandlers: {
        mousedown(view, line) {
          view.dispatch({ effects: toggleBreakpoint.of(line.from) });
          return true;
        },
      },
    }),
    EditorView.baseTheme({
      ".cm-ligne-pas": { backgroundColor: "#fff3b0 !important", outline: "1px solid #c9a400" },
      ".cm-arrets .cm-gutterElement": { cursor: "pointer", color: "#b3261e", padding: "0 3px" },
    }),
  ];
}

function element(tag, properties = {}, ...children) {
  const node = Object.assign(document.createElement(tag), properties);
  node.append(...children);
  return node;
}

// The button, the panel and the runs. `page` gives what the page owns:
//   editor, startRun(options) → run, stopRun(), isRunning(), program() → {name, source, files},
//   runFiles(program) → files, showFile(name|null), shownFileName(), setStatus(text), rapide(),
//   clock() → the clock a run takes (seconds), or null for the real one.
export function createStepper(page, breakpoints) {
  const button = element("button", { id: "pas-a-pas", type: "button", title: "Exécuter une instruction à la fois" }, "👣 Pas à pas");
  page.anchor.after(button);

  const next = element("button", { type: "button" }, "Suivant ⏎");
  const onward = element("button", { type: "button" }, "Continuer ▶");
  const end = element("button", { type: "button" }, "Arrêter ■");
  const automatic = element("input", { type: "checkbox", id: "pas-auto" });
  const speed = element("input", { type: "range", id: "pas-vitesse", min: "100", max: "2000", step: "100", value: "700" });
  const place = element("p", { className: "pas-lieu" });
  const block = element("p", { className: "pas-bloc" });
  // What the last condition compared and decided, or what a calculation read.
  const decided = element("p", { className: "pas-decision", "aria-live": "polite" });
  const stack = element("ol", { className: "pas-pile", "aria-label": "Fonctions en cours" });
  const table = element("tbody");
  const panel = element(
    "aside",
    { id: "panneau-pas", hidden: true, "aria-label": "Pas à pas" },
    element("h2", {}, "Pas à pas"),
    element("div", { className: "pas-boutons" }, next, onward, end),
    element("label", {}, automatic, " Automatique"),
    element("label", {}, " Vitesse ", speed),
    place,
    block,
    decided,
    stack,
    element(
      "table",
      { className: "pas-variables" },
      element("caption", {}, "Variables"),
      element("thead", {}, element("tr", {}, element("th", { scope: "col" }, "Nom"), element("th", { scope: "col" }, "Valeur"))),
      table,
    ),
    element("p", { className: "pas-aide" }, "Cliquez dans la marge de l'éditeur pour poser un point d'arrêt."),
  );
  page.panelAnchor.after(panel);

  let run = null;
  let waiting = false;
  let shown = {};
  let autoTimer = null;

  function answer(line) {
    if (!run || !waiting) return;
    waiting = false;
    clearTimeout(autoTimer);
    setButtons();
    run.worker.postMessage({ type: "input", bytes: new TextEncoder().encode(`${line}\n`) });
    page.setStatus("Exécution…");
  }
  function setButtons() {
    for (const control of [next, onward, end]) control.disabled = !run || !waiting;
    button.disabled = page.isRunning();
  }

  function showVariables(variables) {
    table.replaceChildren();
    const names = Object.keys(variables);
    if (names.length === 0) table.append(element("tr", {}, element("td", { colSpan: 2 }, "(aucune)")));
    for (const name of names) {
      const changed = shown[name] !== variables[name];
      const row = element("tr", { className: changed ? "change" : "" }, element("th", { scope: "row" }, name), element("td", {}, `'${variables[name]}'`));
      if (changed) row.title = shown[name] === undefined ? "nouvelle variable" : `avant : '${shown[name]}'`;
      table.append(row);
    }
    shown = { ...variables };
  }

  function showStop(step) {
    const current = page.program();
    const inModule = step.file !== current.name && step.file in current.files;
    if (inModule !== (page.shownFileName() !== null) || (inModule && page.shownFileName() !== step.file)) {
      page.showFile(inModule ? step.file : null);
    }
    if (step.file === current.name || inModule) {
      const doc = page.editor.state.doc;
      const number = Math.min(Math.max(1, step.line), doc.lines);
      page.editor.dispatch({ effects: setCurrentLine.of(number), selection: { anchor: doc.line(number).from }, scrollIntoView: true });
    }
    place.textContent = `${step.file}:${step.line} : ${step.function ? `${step.function} › ` : ""}${step.text}`;
    block.textContent = step.skipping ? "Bloc ignoré : la condition était fausse." : "";
    stack.replaceChildren(
      ...step.stack.map((frame) => element("li", {}, `${frame.function}${frame.file ? ` (appelée en ${frame.file}:${frame.line})` : ""}`)),
    );
    showVariables(step.variables);
    waiting = true;
    setButtons();
    page.setStatus(`Pas à pas : ${step.file}:${step.line} va s'exécuter. Suivant, Continuer ou Arrêter.`);
    if (automatic.checked) autoTimer = setTimeout(() => answer(""), Number(speed.value));
  }

  // Between two stops the panel keeps the variables of the last one, so that the
  // next stop marks what the statements in between changed; the whole set, shown once
  // the run is over, is folded from the steps (each holds only what it changed, a
  // stop all of them: --trace=json-changements).
  let all = null;
  function onStep(step) {
    all = step.stop ? { ...step.variables } : Object.assign(all ?? {}, step.variables);
    if (step.stop) showStop(step);
    if (step.decision) decided.textContent = `${step.text} : ${step.decision}`;
    else if (step.reads) decided.textContent = `${step.text} a lu ${Object.entries(step.reads).map(([name, value]) => `${name} = ${value}`).join(", ")}`;
  }

  // Breakpoints of the program as --arret options: its own lines by number, a
  // module's as file:line. Without any, it stops before the first statement.
  function stopOptions(current) {
    const options = [];
    for (const [file, lines] of breakpoints) {
      if (file !== current.name && !(file in current.files)) continue;
      for (const line of lines) options.push("--arret", file === current.name ? String(line) : `${file}:${line}`);
    }
    return options.length > 0 ? options : ["--pas-a-pas"];
  }

  function start() {
    if (page.isRunning()) return;
    const current = page.program();
    shown = {};
    decided.textContent = "";
    panel.hidden = false;
    const args = ["--trace=json-changements", ...stopOptions(current)];
    if (page.rapide()) args.push("--rapide");
    // An exercise's program runs at the clock of its example, as with Exécuter.
    const clock = page.clock();
    if (clock !== null) args.push("--horloge", String(clock));
    run = page.startRun({ args: [...args, current.name], files: page.runFiles(current), horloge: clock ?? undefined, label: `${current.name} (pas à pas)`, onStep });
    waiting = false;
    setButtons();
    all = null;
    run.finished.then(() => {
      if (all) showVariables(all);
      block.textContent = "";
      place.textContent = "Programme terminé.";
      run = null;
      waiting = false;
      clearTimeout(autoTimer);
      page.editor.dispatch({ effects: setCurrentLine.of(null) });
      setButtons();
    });
  }

  button.addEventListener("click", start);
  next.addEventListener("click", () => answer(""));
  onward.addEventListener("click", () => answer("c"));
  end.addEventListener("click", () => answer("q"));
  automatic.addEventListener("change", () => {
    if (automatic.checked && waiting) answer("");
  });
  setButtons();
  return { start, refresh: setButtons, isWaiting: () => waiting };
}
