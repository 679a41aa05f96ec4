// Kivo colouring for the editor: comments are whole lines beginning with '#',
// functions begin with "kiv". Command names come from the command table at build
// time (through the editors' generator), so a name the dispatcher does not know
// shows as an error, as in the other editors. Texts are where the interpreter itself
// reads them (kivo_page_texts, asked of the tools worker): an apostrophe inside a text
// ('Je m'appelle Tom') does not end it, because the interpreter cuts a line at its
// row's separators, not at each quote.
import { StreamLanguage } from "@codemirror/language";
import { RangeSetBuilder } from "@codemirror/state";
import { Decoration, ViewPlugin } from "@codemirror/view";

const NAME = /^ki\.[\p{L}\p{N}_.]*/u;
// Past this size the texts are not asked for as the program is typed (as for the checker).
const MAX_READ = 200 * 1024;

export function kivoLanguage(commandNames) {
  const known = new Set(commandNames);
  return StreamLanguage.define({
    name: "kivo",
    token(stream) {
      if (stream.sol() && stream.match(/^\s*#.*/)) return "comment";
      if (stream.eatSpace()) return null;
      if (stream.match(/^kiv(?=[\p{L}\p{N}_.])[\p{L}\p{N}_.]*/u)) return "def";
      const name = stream.match(NAME);
      if (name) return known.has(name[0].replace(/\.+$/, "")) ? "keyword" : "invalid";
      if (stream.match(/^\d+/)) return "number";
      if (stream.match(/^[{}]/)) return "brace";
      if (stream.match(/^[()]/)) return "paren";
      if (stream.match(/^(>=|<=|==|!=|[-+*/%=<>])/)) return "operator";
      stream.match(/^[\p{L}\p{N}_]+/u) || stream.next();
      return "variableName";
    },
    languageData: { commentTokens: { line: "#" } },
  });
}

const textMark = Decoration.mark({ class: "cm-kivo-texte" });

// The interpreter's texts marked in the editor. `read(text, module)` resolves to the
// [[line, from, to]...] of kivo_page_texts; a module (.kim) is read as the loader
// reads it. Until an answer comes, the marks move with the edits.
export function interpreterTexts(read, isModule) {
  return ViewPlugin.fromClass(
    class {
      constructor(view) {
        this.view = view;
        this.decorations = Decoration.none;
        this.asked = 0;
        this.ask();
      }
      update(update) {
        if (!update.docChanged) return;
        this.decorations = this.decorations.map(update.changes);
        clearTimeout(this.timer);
        this.timer = setTimeout(() => this.ask(), 60);
      }
      async ask() {
        const doc = this.view.state.doc;
        if (doc.length > MAX_READ) return;
        const asked = ++this.asked;
        const answer = await read(doc.toString(), isModule());
        if (asked !== this.asked || this.view.state.doc !== doc || !answer) return;
        const builder = new RangeSetBuilder();
        for (const [line, from, to] of JSON.parse(answer)) {
          if (line >= doc.lines) continue;
          const start = doc.line(line + 1).from;
          builder.add(start + from, start + to, textMark);
        }
        this.decorations = builder.finish();
        this.view.dispatch({});
      }
      destroy() {
        clearTimeout(this.timer);
        this.asked = -1;
      }
    },
    { decorations: (plugin) => plugin.decorations },
  );
}
