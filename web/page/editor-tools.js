// What the editor learns from the interpreter's own readers, compiled into the same
// WebAssembly: the checker's findings as lint marks, each command's --aide entry as
// hover help, and completion of the command names, kiv. functions and variables.
import { autocompletion } from "@codemirror/autocomplete";
import { forceLinting, linter, lintGutter } from "@codemirror/lint";
import { hoverTooltip } from "@codemirror/view";

// Past this size a program is not checked as it is typed (it still runs).
const MAX_CHECKED = 200 * 1024;

// The tools worker, started once `compiled` gives the module: questions wait until
// it is ready, answers come by id.
export class Tools {
  constructor(workerUrl, compiled) {
    this.waiting = new Map();
    this.next = 1;
    this.help = new Map();
    this.ready = compiled.then(
      (module) =>
        new Promise((started) => {
          this.worker = new Worker(workerUrl);
          this.worker.onmessage = ({ data }) => {
            if (data.type === "tools-ready") return started();
            const resolve = this.waiting.get(data.id);
            this.waiting.delete(data.id);
            if (resolve) resolve(data.answer);
          };
          this.worker.postMessage({ type: "tools", module });
        }),
    );
  }

  async ask(message) {
    await this.ready;
    return new Promise((resolve) => {
      const id = this.next++;
      this.waiting.set(id, resolve);
      this.worker.postMessage({ ...message, id });
    });
  }

  helpFor(name) {
    if (!this.help.has(name)) this.help.set(name, this.ask({ type: "help", name }));
    return this.help.get(name);
  }
}

// A mend of the checker's, its edits in lines and character columns as its findings; only
// on the text that was checked (typing since then moved the places).
function applyFix(view, fix, checked) {
  const doc = view.state.doc;
  if (doc.toString() !== checked) return;
  const place = (line, column) => (line > doc.lines ? doc.length : offsetAt(doc.line(line), column));
  const changes = fix.edits.map((edit) => {
    const from = place(edit.line, edit.column);
    // `length` characters (code points, a line end one of them) from there.
    let to = from;
    for (let count = 0; count < edit.length && to < doc.length; count++) {
      to += doc.sliceString(to, to + 2).codePointAt(0) > 0xffff ? 2 : 1;
    }
    return { from, to, insert: edit.text };
  });
  view.dispatch({ changes });
}

// The document offset of a 1-based column counted in characters (code points).
function offsetAt(line, column) {
  let offset = 0;
  let count = 1;
  for (const char of line.text) {
    if (count >= column) break;
    offset += char.length;
    count++;
  }
  return line.from + offset;
}

// The longest table name the token at `pos` begins with: "ki.console" in
// "ki.console('a')", "ki.color.console" in "ki.color.console('RED')".
export function commandAt(doc, pos, commandNames) {
  const line = doc.lineAt(pos);
  for (const match of line.text.matchAll(/ki\.[\p{L}\p{N}_.]*/gu)) {
    const from = line.from + match.index;
    if (pos < from || pos > from + match[0].length) continue;
    const name = commandNames.filter((n) => match[0].startsWith(n)).sort((a, b) => b.length - a.length)[0];
    if (name) return { name, from, to: from + name.length };
  }
  return null;
}

function helpBox(text) {
  const dom = document.createElement("div");
  dom.className = "aide-kivo";
  const pre = document.createElement("pre");
  pre.textContent = text;
  dom.append(pre);
  return dom;
}

// The explanations a run printed ("💡 programme.ki:3: ..."), marked in the editor
// beside the checker's findings until the program is edited.
let runNotes = { files: new Map(), texts: new Map() };
export function showRunNotes(view, output, texts) {
  const files = new Map();
  for (const match of output.matchAll(/^💡 (\S+\.kim?):(\d+): (.*)$/gmu)) {
    if (!files.has(match[1])) files.set(match[1], []);
    files.get(match[1]).push({ line: Number(match[2]), message: match[3] });
  }
  runNotes = { files, texts };
  forceLinting(view);
}

// `context()` gives { name, files } for the file shown: its name as a run sees it and
// the files beside it.
export function editorTools(tools, commandNames, context) {
  let outline = { functions: [], variables: [] };
  const noteMarks = (doc, name) => {
    if (runNotes.texts.get(name) !== doc.toString()) return [];
    return (runNotes.files.get(name) ?? [])
      .filter((note) => note.line >= 1 && note.line <= doc.lines)
      .map((note) => {
        const line = doc.line(note.line);
        return { from: line.from, to: Math.max(line.from, line.to), severity: "info", message: `À l'exécution : ${note.message}`, source: "exécution" };
      });
  };
  const check = linter(
    async (view) => {
      const text = view.state.doc.toString();
      if (text.length > MAX_CHECKED) return [];
      const { name, files } = context();
      const answer = await tools.ask({ type: "check", name, text, files });
      if (answer === null) return [];
      const found = JSON.parse(answer);
      outline = found;
      const doc = view.state.doc;
      if (doc.toString() !== text) return [];
      const checked = found.findings
        .filter((finding) => finding.file === name && finding.line >= 1 && finding.line <= doc.lines)
        .map((finding) => {
          const line = doc.line(finding.line);
          const from = offsetAt(line, finding.column);
          const to = Math.max(from + 1, Math.min(offsetAt(line, finding.column + finding.length), line.to));
          return {
            from,
            to: Math.min(to, doc.length),
            severity: finding.severity === "erreur" ? "error" : "warning",
            message: finding.message,
            source: finding.command || undefined,
            actions: (finding.fixes ?? []).map((fix) => ({ name: fix.title, apply: (target) => applyFix(target, fix, text) })),
          };
        });
      return [...checked, ...noteMarks(doc, name)].sort((a, b) => a.from - b.from);
    },
    { delay: 300 },
  );
  const hover = hoverTooltip(async (view, pos) => {
    const command = commandAt(view.state.doc, pos, commandNames);
    if (!command) return null;
    const text = await tools.helpFor(command.name);
    if (!text) return null;
    return { pos: command.from, end: command.to, above: true, create: () => ({ dom: helpBox(text) }) };
  });
  const complete = autocompletion({
    override: [
      (completion) => {
        const word = completion.matchBefore(/[\p{L}\p{N}_.]+/u);
        if (!word && !completion.explicit) return null;
        const from = word ? word.from : completion.pos;
        const typed = word ? word.text : "";
        const options = [
          ...commandNames.map((label) => ({
            label,
            type: "keyword",
            info: async () => {
              const text = await tools.helpFor(label);
              return text ? helpBox(text) : null;
            },
          })),
          ...outline.functions.map((f) => ({ label: f.name, type: "function", detail: "fonction" })),
          ...outline.variables.map((v) => ({ label: v.name, type: "variable", detail: "variable" })),
        ].filter((option) => option.label.startsWith(typed) && option.label !== typed);
        if (options.length === 0) return null;
        return { from, options, validFor: /^[\p{L}\p{N}_.]*$/u };
      },
    ],
  });
  return [check, lintGutter(), hover, complete];
}
