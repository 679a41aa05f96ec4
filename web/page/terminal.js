// The page's terminal: xterm.js sized to its pane, colours readable on its
// background, rows tall enough for underscores and descenders, and the screen
// reader mode on.
import { Terminal } from "@xterm/xterm";
import { FitAddon } from "@xterm/addon-fit";
import { Unicode11Addon } from "@xterm/addon-unicode11";

// Every colour at least 4.5:1 against the background (WCAG AA); black, the one a
// dark terminal cannot show, is a grey. minimumContrastRatio holds the rule for any
// other pair.
export const THEME = {
  background: "#1e1e1e",
  foreground: "#e5e5e5",
  cursor: "#e5e5e5",
  selectionBackground: "#5a5a8a",
  black: "#8c8c8c",
  red: "#ff6b6b",
  green: "#0dbc79",
  yellow: "#e5e510",
  blue: "#6ea8fe",
  magenta: "#d67bd6",
  cyan: "#11a8cd",
  white: "#e5e5e5",
  brightBlack: "#9e9e9e",
  brightRed: "#ff8787",
  brightGreen: "#23d18b",
  brightYellow: "#f5f543",
  brightBlue: "#8cbcff",
  brightMagenta: "#e39be3",
  brightCyan: "#29b8db",
  brightWhite: "#ffffff",
};

export function createTerminal(pane) {
  Terminal.strings.promptLabel = "Saisie du terminal";
  Terminal.strings.tooMuchOutput = "Trop de sortie pour tout annoncer : lisez le terminal.";
  const terminal = new Terminal({
    convertEol: true,
    cursorBlink: true,
    fontFamily: '"DejaVu Sans Mono", monospace',
    fontSize: 14,
    // 14 px text in rows of 1.0 cuts the underscore off at a pixel ratio of 1.
    lineHeight: 1.25,
    scrollback: 5000,
    theme: THEME,
    minimumContrastRatio: 4.5,
    screenReaderMode: true,
    allowProposedApi: true,
  });
  // Emoji take two cells, as in a terminal of today.
  terminal.loadAddon(new Unicode11Addon());
  terminal.unicode.activeVersion = "11";
  const fit = new FitAddon();
  terminal.loadAddon(fit);
  terminal.open(pane);
  // In screen reader mode xterm.js leaves text that comes without a key press (é from
  // a phone's keyboard or a compose key, a paste by voice) to the screen reader alone:
  // it is typed all the same.
  let pressed = false;
  terminal.textarea.addEventListener("keydown", () => (pressed = false), true);
  terminal.textarea.addEventListener("keypress", () => (pressed = true), true);
  terminal.textarea.addEventListener("input", (event) => {
    if (event.inputType === "insertText" && event.data && !event.isComposing && !pressed) terminal.input(event.data);
    pressed = false;
  });
  // As many rows and columns as the pane holds, whenever it changes size.
  const refit = () => {
    if (pane.clientWidth === 0 || pane.clientHeight === 0) return;
    const size = fit.proposeDimensions();
    if (!size || !Number.isFinite(size.cols) || !Number.isFinite(size.rows)) return;
    const cols = Math.max(20, size.cols);
    const rows = Math.max(4, size.rows);
    if (cols !== terminal.cols || rows !== terminal.rows) terminal.resize(cols, rows);
  };
  new ResizeObserver(refit).observe(pane);
  refit();
  return terminal;
}

export function terminalText(terminal) {
  const buffer = terminal.buffer.active;
  const lines = [];
  for (let i = 0; i < buffer.length; i++) lines.push(buffer.getLine(i).translateToString(true));
  return lines.join("\n").replace(/\n+$/, "");
}

// The line being typed at the terminal, echoed as a terminal would, with history
// (Up/Down) and completion (Tab) for the console.
export class LineEditor {
  constructor(terminal, { complete }) {
    this.terminal = terminal;
    this.complete = complete;
    this.typed = "";
    this.history = [];
    this.at = 0;
  }

  reset() {
    this.typed = "";
    this.at = this.history.length;
  }

  erase() {
    while (this.typed.length > 0) this.backspace();
  }

  replace(text) {
    this.erase();
    this.typed = text;
    this.terminal.write(text);
  }

  // Keeps a line sent, for Up; an empty one or a repeat is not kept.
  remember(line) {
    if (line !== "" && this.history[this.history.length - 1] !== line) this.history.push(line);
    if (this.history.length > 500) this.history.shift();
    this.at = this.history.length;
  }

  up() {
    if (this.at === 0) return;
    if (this.at === this.history.length) this.draft = this.typed;
    this.at--;
    this.replace(this.history[this.at]);
  }

  down() {
    if (this.at >= this.history.length) return;
    this.at++;
    this.replace(this.at === this.history.length ? (this.draft ?? "") : this.history[this.at]);
  }

  backspace() {
    if (this.typed.length === 0) return;
    const chars = Array.from(this.typed);
    const last = chars.pop();
    this.typed = chars.join("");
    this.terminal.write(/\p{Extended_Pictographic}/u.test(last) ? "\b\b  \b\b" : "\b \b");
  }

  insert(text) {
    this.typed += text;
    this.terminal.write(text);
  }

  // Tab: the longest common start of the names that continue the last word; a
  // second Tab with several left lists them, as the native prompt does.
  tab() {
    const word = /[\p{L}\p{N}_.]*$/u.exec(this.typed)[0];
    const choices = this.complete(this.typed, word);
    if (choices.length === 0) return;
    let common = choices[0];
    for (const choice of choices) while (!choice.startsWith(common)) common = common.slice(0, -1);
    if (common.length > word.length) {
      this.insert(common.slice(word.length));
      this.lastTab = null;
    } else if (choices.length > 1) {
      if (this.lastTab === this.typed) {
        this.terminal.write(`\r\n${choices.join("  ")}\r\nkivo> ${this.typed}`);
      }
      this.lastTab = this.typed;
    }
  }
}
